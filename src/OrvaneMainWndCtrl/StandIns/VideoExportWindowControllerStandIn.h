#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <optional>

#include "Platform/WindowController.h"

// Stands in for the export settings window until the real one lands: output name and folder,
// format, resolution and frame rate, OK and Cancel. OK stops the application's modal run with
// -1000; Cancel and closing abort it (-1001). Main thread.
class VideoExportWindowControllerStandIn : public WindowController {
    Q_OBJECT
  public:
    enum VideoConvertMode { kDrovikConvertMode = 0, kMergeConvertMode = 1, kVekConvertMode = 2 };

    explicit VideoExportWindowControllerStandIn(const QString& windowNibName);
    ~VideoExportWindowControllerStandIn() override;

    // Rebuilds the frame-rate pop-up for the chosen size.
    void loadFrameRatePopButtonMenu();
    // The output base name: the name field trimmed ("My Video" when empty), or the first
    // "name-N" for which no file exists in the folder with the format's extension.
    QString getExportFileName() const;
    // "WxH" -> that size; "Same as Source" -> the source size (1080 x 720 unset); else 0 x 0.
    QSizeF getResolutionStringToSize(const QString& value) const;
    // "N fps" -> N; "Same as Source" -> the source rate (30 unset); else 30.
    double getFrameRateStringToDouble(const QString& value) const;

    // OK and Cancel (or closing): the user's choices are read from the controls, and the modal
    // run ends once.
    void clickOK();
    void clickCancel();

    QPointer<QLineEdit> fileNameTextFiled;
    VideoConvertMode _videoConvertMode = kDrovikConvertMode;
    std::optional<QSizeF> _sourceResolution;
    std::optional<double> _sourceFramerate;
    std::optional<QString> outPutSaveFolderPath;
    std::optional<QString> _formatStringValue;
    std::optional<QString> _resolutionStringValue;
    std::optional<QString> _framerateStringValue;
    QString _doSameThing = QStringLiteral("Do Nothing");

    // The controls (tests choose through them).
    QPointer<QLineEdit> folderField;
    QPointer<QComboBox> formatPopUp;
    QPointer<QComboBox> resolutionPopUp;
    QPointer<QComboBox> frameRatePopUp;

  protected:
    QWidget* makeWindow() override;
    void awakeFromNib() override;
    // The close button counts as Cancel.
    bool windowShouldClose() override;

  private:
    void readChoices();
    void end(int code);

    bool answered_ = false;  // the modal run is ended once
};
