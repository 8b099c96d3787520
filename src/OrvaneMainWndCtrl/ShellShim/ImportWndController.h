/*
 * Declares an import window controller whose window is built on demand and held through a guarded
 * pointer, with public modal-parent and Cancel button slots and a log of progress calls.
 */
#pragma once
// TEMPORARY until the shell windows land; replaced by ImportProgress/ImportWndController.h.
#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
class ImportWndController {
  public:
    explicit ImportWndController(const QString& nibName);
    ~ImportWndController();
    void loadWindow();
    void loadFilesStart(const QVariantMap& progress);
    void loadFilesEnd(const QStringList& failedFiles, bool needExtraTip);
    QPointer<QWidget> _modalForWindow;
    QPointer<QAbstractButton> _cancelButton;
    QStringList seen;  // tests
  private:
    QPointer<QWidget> window_;
};
