#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

// Window-modal dialogs ("sheets") attached to a parent window. Beginning a sheet never blocks: the
// sheet shows over the top of its parent, the parent takes no input while it is attached, and
// ending it calls its end handler with the return code. One sheet at a time per parent.
//
// Besides any window of our own, two standard sheets: an open-file panel and an alert. Both can
// also run application-modally without a parent. The process has one instance (the Qt one unless
// tests replace it). Main thread only.
class SheetHost {
  public:
    // The platform's alert button codes: the first button answers 1000, the second 1001, ...
    static constexpr int kAlertFirstButtonReturn = 1000;
    // The open panel's codes: OK 1, Cancel 0.
    static constexpr int kOKButton = 1;
    static constexpr int kCancelButton = 0;

    using EndHandler = std::function<void(int returnCode)>;

    struct OpenPanelOptions {
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        bool allowsMultipleSelection = false;
        bool canCreateDirectories = false;
        // Extensions without the dot, matched case-insensitively; empty allows every file.
        QStringList allowedFileTypes;
        QString directory;
        // The panel's title; empty: the application's name.
        QString title;
    };
    // The panel's response (kOKButton or kCancelButton) and the chosen paths (empty on cancel).
    using OpenPanelHandler = std::function<void(int response, const QStringList& paths)>;

    enum class AlertStyle { Warning, Informational, Critical };
    struct AlertOptions {
        AlertStyle style = AlertStyle::Warning;
        QString messageText;
        QString informativeText;
        // Button titles, first (default) first; none gives one "OK" button.
        QStringList buttons;
        // Shown in place of the style's icon when not null.
        QImage icon;
        // The alert window's title; empty: the application's name.
        QString title;
        // The frame (screen coordinates) to centre the alert on; null: the host's choice.
        QRect centreOn;
        // Called with the alert's window once it is shown (before a modal run blocks), for an
        // owner that changes it while it runs (setAlertInformativeText).
        std::function<void(QWidget* alert)> onShow;
    };

    virtual ~SheetHost() = default;

    // Attaches `sheet` to `parent` and shows it window-modal. False (nothing shown, the handler
    // never called) when either is null or the parent has a sheet already.
    virtual bool beginSheet(QWidget* sheet, QWidget* parent, EndHandler handler = {}) = 0;
    // Detaches `sheet` and calls its end handler with `returnCode`. The sheet stays shown until
    // its owner hides it. A sheet that is not attached: nothing happens.
    virtual void endSheet(QWidget* sheet, int returnCode = 0) = 0;
    // The sheet attached to `parent` (null when none), and whether there is one.
    virtual QWidget* attachedSheet(QWidget* parent) const = 0;
    bool hasAttachedSheet(QWidget* parent) const { return attachedSheet(parent) != nullptr; }
    // The window `sheet` is attached to (null when it is not attached).
    virtual QWidget* sheetParent(QWidget* sheet) const = 0;

    // The open panel as a sheet on `parent`; the handler receives the response and the paths
    // that pass the filter. Answers the panel while it is up (null once it has ended). With a
    // null parent the panel runs application-modally (ModalRunner) and the handler is called
    // before this returns. A parent with a sheet already: the handler gets kCancelButton.
    virtual QWidget* beginOpenPanel(QWidget* parent, const OpenPanelOptions& options,
                                    OpenPanelHandler handler) = 0;
    // The alert as a sheet on `parent`; the handler receives kAlertFirstButtonReturn + the index
    // of the pressed button. Answers the alert's window while it is up. With a null parent it
    // runs application-modally first.
    virtual QWidget* beginAlert(QWidget* parent, const AlertOptions& options,
                                EndHandler handler) = 0;
    // The alert application-modally; answers kAlertFirstButtonReturn + the pressed button's
    // index, or the code its run was ended with by someone else (an abort: kAbortResponse).
    virtual int runAlert(const AlertOptions& options) = 0;
    // Changes the informative text of an alert that is shown (the `alert` given to onShow).
    virtual void setAlertInformativeText(QWidget* alert, const QString& text) = 0;

    // The process's instance; setCurrent(nullptr) restores the Qt one.
    static SheetHost& current();
    static void setCurrent(std::shared_ptr<SheetHost> host);

    // Whether `path` passes an extension filter (empty filter: every path).
    static bool matchesFileTypes(const QString& path, const QStringList& allowedFileTypes);
};
