#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include "Modal/LosslessCopyConverterDelegate.h"
#include "OrvaneMainWndCtrl/StandIns/VideoExportWindowControllerStandIn.h"
#include "Platform/WindowController.h"

class NRBaseConverter;

// Stands in for the export progress window until the real one lands: the percentage and Cancel.
// The converter's export delegate; its window closes itself when the export ends (finished or
// failed) or is cancelled, which ends the application's modal run. Main thread.
class ExportProgressWindowControllerStandIn : public WindowController,
                                              public LosslessCopyConverterDelegate {
    Q_OBJECT
  public:
    explicit ExportProgressWindowControllerStandIn(const QString& windowNibName);
    ~ExportProgressWindowControllerStandIn() override;

    void converterProgressChanged(int percent) override;
    void converterFinished() override;
    void converterFailed() override;
    // Stops the converter (which removes the partial output) and closes.
    void clickCancel();

    QString progressText() const;
    // How the export ended: "", "finished", "failed" or "cancelled".
    QString outcome() const { return outcome_; }

    NRBaseConverter* _losslessCopyConverter = nullptr;
    QString _outputFilePath;
    QString _outputFileName;
    QString doSameThing = QStringLiteral("Do Nothing");
    VideoExportWindowControllerStandIn::VideoConvertMode videoConvertMode =
        VideoExportWindowControllerStandIn::kDrovikConvertMode;

  protected:
    QWidget* makeWindow() override;
    // The close button counts as Cancel.
    bool windowShouldClose() override;

  private:
    void end(const QString& outcome);

    QPointer<QLabel> percentLabel_;
    QPointer<QProgressBar> bar_;
    QString outcome_;
};
