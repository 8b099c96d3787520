#pragma once

#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/ModalRunner.h"
#include "Platform/WindowController.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTextEdit;
class ImageButton;
class UrlLabel;

// Posted with no object on the default centre each time an alert closes.
inline constexpr const char* AlterWindowClosedNotification = "AlterWindowClosedNotification";

// The tool's own alert: a message, an informative text, collapsible details with a toggle, up to
// two buttons and a support link. One shared instance serves the process; the class runners fill
// it and show it as an application-modal panel or as a sheet (without a parent: in a modal
// session). The window's height follows the message's lines, the details and the link, growing
// or shrinking at the bottom.
//
// The shared alert is never refilled while it is shown: an alert asked for meanwhile waits until
// the shown one closes and then shows. Main thread only.
class InfoAlertController : public WindowController {
    Q_OBJECT
  public:
    // The button tags: the default button 1, the alternate button 0.
    static constexpr qint64 kDefaultButtonTag = 1;
    static constexpr qint64 kAlternateButtonTag = 0;

    // The shared instance, made with its window on first use.
    static InfoAlertController* sharedAlertController();

    // Shows the alert application-modally; answers the tag of the button that closed it.
    // `supportURL` nullopt keeps the link's current URL. Null or empty titles hide their button
    // or the link.
    static qint64 runAlertPanel(const QString& message, const QString& informativeText,
                                const QString& detailInfoText, const QString& detailButtonTitle,
                                const QString& defaultButtonTitle,
                                const QString& alternateButtonTitle,
                                const QString& supportButtonTitle,
                                const std::optional<QString>& supportURL);
    // Shows the alert as a sheet on `parentWindow` (null: in a modal session) and returns at once
    // with returnCode() as it stands, i.e. the previous alert's code. `closed`, when given, is
    // queued on the main queue once a button has closed this alert (its sheet already ended), so
    // that the caller can go on only after the user has answered.
    static qint64 runAlertSheet(const QString& message, const QString& informativeText,
                                const QString& detailInfoText, const QString& detailButtonTitle,
                                const QString& defaultButtonTitle,
                                const QString& alternateButtonTitle,
                                const QString& supportButtonTitle, QWidget* parentWindow,
                                const std::optional<QString>& supportURL,
                                std::function<void()> closed = {});

    InfoAlertController();
    ~InfoAlertController() override;

    // Begins the sheet on `window`, or a modal session when it is null.
    void beginSheetForWindow(QWidget* window);
    // Fits the window's height to the message text.
    void layoutByMsg();
    // Fills the window with the eight texts.
    void setAlertPanelMessage(const QString& message, const QString& informativeText,
                              const QString& detailInfoText, const QString& detailButtonTitle,
                              const QString& defaultButtonTitle,
                              const QString& alternateButtonTitle,
                              const QString& supportButtonTitle,
                              const std::optional<QString>& supportURL);
    // The details toggle's action.
    void showDetails(QAbstractButton* sender);
    void setShowDetails(bool show);
    void setShowSupportLink(bool show);
    // The action of both buttons: stores the tag, ends the sheet, run or session, closes the
    // window and posts AlterWindowClosedNotification.
    void returnAction(QAbstractButton* sender);

    qint64 returnCode() const { return nReturnCode_; }
    void setReturnCode(qint64 code) { nReturnCode_ = code; }

    // Whether an alert is up (from its runner until a button closes it).
    bool isAlertShown() const { return shown_; }
    // The open modal session (0 when none).
    ModalRunner::ModalSession modalSession() const { return _modalsession; }

    // Outlets, built with the window.
    QPointer<QLabel> txtInformative_;
    QPointer<QLabel> txtMessage_;
    QPointer<QLabel> txtShowDetails_;
    QPointer<QLabel> imgvInfoTypeIcon_;
    QPointer<QScrollArea> scrvDetailsContainer_;
    QPointer<QTextEdit> textvDetails_;
    QPointer<UrlLabel> urlSupportLink_;
    QPointer<ImageButton> btnShowDetails_;
    QPointer<ImageButton> btnFirst_;
    QPointer<ImageButton> btnSecond_;

  protected:
    QWidget* makeWindow() override;
    void awakeFromNib() override;
    bool windowShouldClose() override;

  private:
    struct Request;
    void fill(const Request& request);
    void showNextWaiting();
    void placeViews(QWidget* window);
    static int windowHeightFor(int messageHeight, bool link, bool details);

    qint64 nReturnCode_ = 0;
    ModalRunner::ModalSession _modalsession = 0;
    bool shown_ = false;
    bool isSheet_ = false;
    int messageHeight_ = 0;
    bool linkShown_ = true;
    bool detailsShown_ = false;
    std::deque<std::function<void()>> waiting_;
    // The shown alert's `closed` (runAlertSheet), handed on when a button closes it.
    std::function<void()> closed_;
};

// The message-height arithmetic of layoutByMsg: the height of lines of the given measured sizes
// (width, height) in a field `fieldWidth` wide. A line wider than the field counts
// trunc(w) / trunc(W) lines, plus one when that division leaves a remainder. A field narrower
// than one point counts every line once.
double infoAlertTextHeight(const std::vector<std::pair<double, double>>& lineSizes,
                           double fieldWidth);
