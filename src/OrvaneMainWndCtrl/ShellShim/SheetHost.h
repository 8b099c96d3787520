/*
 * Declares static dialog entry points and setters that swap in runners for them. The open-panel
 * runner receives the completion callback and is responsible for calling it with a result code and
 * the chosen paths; setting an empty runner brings back the default dialogs.
 */
#pragma once
// TEMPORARY until the shell services land; replaced by Platform/SheetHost.h.
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
class SheetHost {
  public:
    using OpenPanelRunner = std::function<void(QWidget*, const QStringList&,
                                               std::function<void(int, const QStringList&)>)>;
    using AlertRunner =
        std::function<void(QWidget*, const QString&, const QString&, const QImage&)>;
    static void beginOpenPanel(QWidget* parent, const QStringList& extensions,
                               std::function<void(int, const QStringList&)> done);
    static void runStandardAlert(QWidget* parent, const QString& title, const QString& message,
                                 const QImage& icon);
    static void setOpenPanelRunner(OpenPanelRunner runner);
    static void setAlertRunner(AlertRunner runner);
};
