/*
 * Implements the process-wide alert: sharedAlertController builds one instance with its window,
 * and runAlertPanel and runAlertSheet pack their texts into a Request that is filled at once or
 * queued in waiting_ while shown_ is set. fill recentres the window, collapses the details and
 * hands the texts to setAlertPanelMessage, which grows or shrinks the window at the bottom through
 * layoutByMsg and setShowSupportLink, with placeViews placing every row after each resize.
 * returnAction is the only way out: it ends the sheet, modal run or session, clears shown_, then
 * queues the sheet caller's `closed` and the next waiting request on the main queue.
 */
#include "InfoAlertWnd/InfoAlertController.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <cmath>
#include <mutex>

#include "Platform/AlertKeys.h"
#include "Platform/Bundle.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SheetHost.h"
#include "Tools/ControlArtwork.h"
#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/ShellArtwork.h"
#include "Tools/UrlLabel.h"

namespace {

// The window's layout, top down (Qt coordinates). The window's height is the sum of the fixed
// rows and the three variable heights (message, support link, details), so that a change of
// one of them moves the window's bottom edge by exactly that much.
constexpr int kWindowWidth = 480;
constexpr int kMargin = 20;
constexpr int kIconSize = 64;
// With the values above, the text column starts at x = 20 + 64 + 16 = 100 and is 480 - 100 - 20 =
// 360 wide.
constexpr int kTextX = kMargin + kIconSize + 16;
constexpr int kTextWidth = kWindowWidth - kTextX - kMargin;
constexpr int kGap = 8;
constexpr int kInformativeHeight = 32;
constexpr int kLinkHeight = 20;
constexpr int kToggleRowHeight = 22;
constexpr int kDetailsHeight = 110;
constexpr int kButtonsRowHeight = 24;
constexpr int kButtonWidth = 96;
constexpr int kMessageFontPx = 13;
constexpr int kInformativeFontPx = 11;
// The message field's height in the built window: two lines of the message font.
constexpr int kInitialMessageLines = 2;

// When the tool's Info.plist names no support page.
const char* const kDefaultSupportURL = "https://www.vantrel.com/support/";

// Set by sharedAlertController and cleared by the destructor when it still points to the destroyed
// instance, so a later call builds a fresh one.
InfoAlertController* g_shared = nullptr;
std::mutex g_sharedLock;  // "GetAlertController"

}  // namespace

// The runners' arguments copied into one value, so that a show queued in waiting_ still has its
// texts after the runner has returned.
struct InfoAlertController::Request {
    QString message, informativeText, detailInfoText, detailButtonTitle, defaultButtonTitle,
        alternateButtonTitle, supportButtonTitle;
    std::optional<QString> supportURL;
};

double infoAlertTextHeight(const std::vector<std::pair<double, double>>& lineSizes,
                           double fieldWidth) {
    double total = 0;
    // A field under one point wide would divide by zero: every line then counts once.
    const qint32 whole = fieldWidth >= 1 ? qint32(fieldWidth) : 0;
    for (const auto& [w, h] : lineSizes) {
        // Lines no wider than the field, and every line when the field is too narrow, add their
        // own height once.
        if (whole > 0 && w > fieldWidth) {
            const qint32 lineWhole = qint32(w);
            const qint32 q = lineWhole / whole;
            total += q * h;
            if (lineWhole % whole != 0)
                total += h;
        } else {
            total += h;
        }
    }
    return total;
}

// The lock covers only the check and the creation; the window is loaded before the instance is
// handed out, so its outlets exist for every caller.
InfoAlertController* InfoAlertController::sharedAlertController() {
    std::lock_guard lock(g_sharedLock);
    if (!g_shared) {
        g_shared = new InfoAlertController();
        g_shared->loadWindow();
    }
    return g_shared;
}

InfoAlertController::InfoAlertController() : WindowController("InfoAlert") {}

// Clears the shared pointer without taking the lock.
InfoAlertController::~InfoAlertController() {
    if (g_shared == this)
        g_shared = nullptr;
}

// Blocks the caller until a button closes the alert and returns the tag stored by returnAction.
qint64 InfoAlertController::runAlertPanel(const QString& message, const QString& informativeText,
                                          const QString& detailInfoText,
                                          const QString& detailButtonTitle,
                                          const QString& defaultButtonTitle,
                                          const QString& alternateButtonTitle,
                                          const QString& supportButtonTitle,
                                          const std::optional<QString>& supportURL) {
    InfoAlertController* alert = sharedAlertController();
    if (alert->shown_ || !alert->waiting_.empty()) {
        // The shown alert is never refilled: wait for it, and for those asked for before, to
        // close.
        QEventLoop wait;
        // The waiting callback runs only from showNextWaiting; exec is entered only if it has not
        // already run, and its quit lets this frame go on to fill the alert.
        bool turn = false;
        alert->waiting_.push_back([&] {
            // Taken at once, so that nothing asked for before this run resumes can show first.
            alert->shown_ = true;
            turn = true;
            wait.quit();
        });
        if (!turn)
            wait.exec();
    }
    Request r{message,
              informativeText,
              detailInfoText,
              detailButtonTitle,
              defaultButtonTitle,
              alternateButtonTitle,
              supportButtonTitle,
              supportURL};
    // Set here as well for the path that did not wait; isSheet_ false makes returnAction stop the
    // modal run instead of ending a sheet.
    alert->shown_ = true;
    alert->isSheet_ = false;
    alert->fill(r);
    // Returns once returnAction calls stopModalWithCode for this window.
    ModalRunner::current().runModalForWindow(alert->window());
    return alert->nReturnCode_;
}

// Does not wait for an answer: the tag of this alert is only known when `closed` runs, and the
// caller reads it then through returnCode().
qint64 InfoAlertController::runAlertSheet(
    const QString& message, const QString& informativeText, const QString& detailInfoText,
    const QString& detailButtonTitle, const QString& defaultButtonTitle,
    const QString& alternateButtonTitle, const QString& supportButtonTitle, QWidget* parentWindow,
    const std::optional<QString>& supportURL, std::function<void()> closed) {
    InfoAlertController* alert = sharedAlertController();
    Request r{message,
              informativeText,
              detailInfoText,
              detailButtonTitle,
              defaultButtonTitle,
              alternateButtonTitle,
              supportButtonTitle,
              supportURL};
    // Tracks the parent so that a request that waits in the queue sees whether the window was
    // destroyed meanwhile.
    QPointer<QWidget> parent(parentWindow);
    auto show = [alert, r, parent, hadParent = parentWindow != nullptr,
                 closed = std::move(closed)] {
        alert->shown_ = true;
        alert->closed_ = closed;
        alert->fill(r);
        // A parent that went away meanwhile: the alert still shows, in a session.
        alert->beginSheetForWindow(hadParent && parent ? parent.data() : nullptr);
    };
    // Read before anything is shown, because this call returns before the user answers.
    const qint64 previous = alert->nReturnCode_;
    // Requests are queued first in, first out, behind any earlier ones, so alerts show in the
    // order they were asked for.
    if (alert->shown_ || !alert->waiting_.empty())
        alert->waiting_.push_back(show);
    else
        show();
    return previous;
}

// Shared by both runners; expects the window to be built, and does nothing otherwise.
void InfoAlertController::fill(const Request& r) {
    QWidget* w = window();
    if (!w)
        return;
    // Centred on the screen at its current size; the filling then moves only the bottom edge.
    if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        w->move(area.x() + (area.width() - w->width()) / 2,
                area.y() + (area.height() - w->height()) / 2);
    }
    // Each alert starts with its details collapsed, so the message's height change is applied to a
    // window without the details row.
    setShowDetails(false);
    setAlertPanelMessage(r.message, r.informativeText, r.detailInfoText, r.detailButtonTitle,
                         r.defaultButtonTitle, r.alternateButtonTitle, r.supportButtonTitle,
                         r.supportURL);
}

QWidget* InfoAlertController::makeWindow() {
    ControlArtwork::registerImages();
    ShellArtwork::registerImages();
    // No title of its own: the window system shows the application's name.
    auto* w = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fillWithSheetGrey(w);

    // Both fonts derive from the application font at fixed pixel sizes, so the layout constants
    // hold whatever the platform's default size.
    QFont messageFont = QApplication::font();
    messageFont.setPixelSize(kMessageFontPx);
    messageFont.setBold(true);
    QFont smallFont = QApplication::font();
    smallFont.setPixelSize(kInformativeFontPx);

    imgvInfoTypeIcon_ = new QLabel(w);
    imgvInfoTypeIcon_->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
    imgvInfoTypeIcon_->setScaledContents(true);
    imgvInfoTypeIcon_->setPixmap(ImageStore::pixmapNamed("vvicon"));

    // The height of one line of "X" in the bold message font, rounded up, times two; for example a
    // 16-pixel line gives a 32-pixel field.
    const int messageHeight =
        qCeil(QFontMetricsF(messageFont).size(Qt::TextSingleLine, "X").height()) *
        kInitialMessageLines;
    txtMessage_ = new QLabel(w);
    txtMessage_->setFont(messageFont);
    txtMessage_->setWordWrap(true);
    txtMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtMessage_->setGeometry(kTextX, kMargin, kTextWidth, messageHeight);

    txtInformative_ = new QLabel(w);
    txtInformative_->setFont(smallFont);
    txtInformative_->setWordWrap(true);
    txtInformative_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    urlSupportLink_ = new UrlLabel(w);
    urlSupportLink_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The checked state is the details' shown state; setShowDetails keeps them in step.
    btnShowDetails_ = new ImageButton(w);
    btnShowDetails_->setCheckable(true);
    btnShowDetails_->setImage(ImageStore::named("table_shrink"));
    btnShowDetails_->setAlternateImage(ImageStore::named("table_expand"));
    txtShowDetails_ = new QLabel(w);
    txtShowDetails_->setFont(smallFont);

    // No wrapping, so long lines such as file paths scroll sideways inside the area instead of
    // breaking.
    scrvDetailsContainer_ = new QScrollArea(w);
    scrvDetailsContainer_->setWidgetResizable(true);
    textvDetails_ = new QTextEdit();
    textvDetails_->setReadOnly(true);
    textvDetails_->setFont(smallFont);
    textvDetails_->setLineWrapMode(QTextEdit::NoWrap);
    scrvDetailsContainer_->setWidget(textvDetails_);
    // Hidden to match detailsShown_ false below; setShowDetails only resizes on a change of that
    // flag.
    scrvDetailsContainer_->setHidden(true);

    btnFirst_ = new ImageButton(w);
    btnSecond_ = new ImageButton(w);
    // The keys of every alert: Return the default button, Escape the last one shown (OK when it
    // is the only answer).
    AlertKeys::install(w, [first = btnFirst_, second = btnSecond_] {
        return QList<QAbstractButton*>{first.data(), second.data()};
    });
    // Sized before the images are made, because the three-part images are stretched to the
    // button's size.
    for (ImageButton* b : {btnFirst_.data(), btnSecond_.data()}) {
        b->resize(kButtonWidth, kButtonsRowHeight);
        b->setTitleFont(smallFont);
        b->setAlternateTitleFont(smallFont);
        b->setTitleColor(QColor(51, 51, 51));
        b->setAlternateTitleColor(QColor(51, 51, 51));
        // When a stretchable image cannot be made, the button keeps whatever image it had.
        if (auto img = stretchableImageForThreePart(ImageStore::named("common_wh_button_nor"),
                                                    QSizeF(b->size()), true, 1))
            b->setImage(*img);
        if (auto img = stretchableImageForThreePart(ImageStore::named("common_wh_button_down"),
                                                    QSizeF(b->size()), true, 1))
            b->setAlternateImage(*img);
    }

    // These flags must match the views as built (link visible, details hidden), because the show
    // setters add or remove a row's height only when the flag changes.
    messageHeight_ = messageHeight;
    linkShown_ = true;
    detailsShown_ = false;
    // With a 32-pixel message this gives 20 + 32 + 8 + 32 + 8 + 20 + 22 + 8 + 24 + 20 = 194.
    w->resize(kWindowWidth, windowHeightFor(messageHeight_, linkShown_, detailsShown_));
    placeViews(w);
    return w;
}

// The link and details rows count only when shown, matching what setShowSupportLink and
// setShowDetails add or remove.
int InfoAlertController::windowHeightFor(int messageHeight, bool link, bool details) {
    return kMargin + messageHeight + kGap + kInformativeHeight + kGap + (link ? kLinkHeight : 0) +
           kToggleRowHeight + (details ? kDetailsHeight : 0) + kGap + kButtonsRowHeight + kMargin;
}

// Rows are laid out top down from messageHeight_ and linkShown_, while the buttons are anchored to
// the window's current bottom, so this must run after every resize.
void InfoAlertController::placeViews(QWidget* w) {
    int y = kMargin + messageHeight_ + kGap;
    txtInformative_->setGeometry(kTextX, y, kTextWidth, kInformativeHeight);
    y += kInformativeHeight + kGap;
    // The link sits below the icon and may use the window's whole width.
    urlSupportLink_->setGeometry(kMargin, y, kWindowWidth - 2 * kMargin, kLinkHeight);
    if (linkShown_)
        y += kLinkHeight;
    // The 13-pixel toggle is centred in the 22-pixel row: (22 - 13) / 2 = 4 pixels down.
    btnShowDetails_->setGeometry(kMargin, y + (kToggleRowHeight - 13) / 2, 13, 13);
    txtShowDetails_->setGeometry(kMargin + 19, y, kWindowWidth - 2 * kMargin - 19,
                                 kToggleRowHeight);
    y += kToggleRowHeight;
    // Placed even while hidden, so showing it needs only the resize and this call.
    scrvDetailsContainer_->setGeometry(kMargin, y, kWindowWidth - 2 * kMargin, kDetailsHeight);
    const int buttonsY = w->height() - kMargin - kButtonsRowHeight;
    // The default button at the right, the alternate one left of it; a hidden default button
    // leaves its place to the alternate one.
    int x = kWindowWidth - kMargin - kButtonWidth;
    // In the 480-wide window the default button sits at x = 364 and the alternate one at 364 - 108
    // = 256; with the default hidden the alternate takes x = 364.
    if (!btnFirst_->isHidden()) {
        btnFirst_->move(x, buttonsY);
        x -= kButtonWidth + 12;
    }
    btnSecond_->move(x, buttonsY);
}

// The tags are stored as a property on each button and read back by returnAction as the answer.
void InfoAlertController::awakeFromNib() {
    btnFirst_->setProperty("tag", kDefaultButtonTag);
    btnSecond_->setProperty("tag", kAlternateButtonTag);
    connect(btnFirst_, &QAbstractButton::clicked, this, [this] { returnAction(btnFirst_); });
    connect(btnSecond_, &QAbstractButton::clicked, this, [this] { returnAction(btnSecond_); });
    connect(btnShowDetails_, &QAbstractButton::clicked, this,
            [this] { showDetails(btnShowDetails_); });
    const QVariant support = Bundle::mainBundle().objectForInfoDictionaryKey("SupportURL");
    // Only a string value is used; any other type, or an empty string, falls back to
    // kDefaultSupportURL.
    const QString url = support.metaType().id() == QMetaType::QString ? support.toString() : "";
    urlSupportLink_->setUrl(QUrl(url.isEmpty() ? QString::fromLatin1(kDefaultSupportURL) : url));
}

bool InfoAlertController::windowShouldClose() {
    // An alert is answered with one of its buttons; those close it themselves.
    return !shown_;
}

// isSheet_ is reset first, so it is true only when SheetHost accepted the sheet.
void InfoAlertController::beginSheetForWindow(QWidget* parent) {
    QWidget* w = window();
    if (!w)
        return;
    isSheet_ = false;
    if (parent && SheetHost::current().beginSheet(w, parent, {})) {
        isSheet_ = true;
        return;
    }
    // No parent (or one that already has a sheet): a modal session.
    _modalsession = ModalRunner::current().beginModalSession(w);
}

// Measures each line between '\n' characters with the label's font, rounds each height up, and
// changes the message field and the window by the same difference d. Example: a 32-high field and
// three 16-high lines that fit give t = 48, so d = 16 and the window grows by 16 at the bottom.
void InfoAlertController::layoutByMsg() {
    QWidget* w = window();
    if (!w || !txtMessage_)
        return;
    const QString text = txtMessage_->text();
    const QFont font = txtMessage_->font();
    const QFontMetricsF metrics(font);
    std::vector<std::pair<double, double>> sizes;
    for (const QString& line : text.split('\n')) {
        const QSizeF s = metrics.size(Qt::TextSingleLine, line);
        sizes.emplace_back(s.width(), std::ceil(s.height()));
    }
    const QRect frame = txtMessage_->geometry();
    const double t = infoAlertTextHeight(sizes, frame.width());
    const int d = qRound(t) - frame.height();
    messageHeight_ = frame.height() + d;
    w->resize(w->width(), w->height() + d);
    txtMessage_->setGeometry(frame.x(), frame.y(), frame.width(), messageHeight_);
    placeViews(w);
}

// The message is set and laid out first so that the placeViews at the end uses its new height; the
// buttons' hidden state is set before that call because placeViews reads it.
void InfoAlertController::setAlertPanelMessage(
    const QString& message, const QString& informativeText, const QString& detailInfoText,
    const QString& detailButtonTitle, const QString& defaultButtonTitle,
    const QString& alternateButtonTitle, const QString& supportButtonTitle,
    const std::optional<QString>& supportURL) {
    QWidget* w = window();
    if (!w)
        return;
    txtMessage_->setText(message);
    layoutByMsg();
    txtInformative_->setText(informativeText);
    txtShowDetails_->setText(detailButtonTitle);
    textvDetails_->setPlainText(detailInfoText);
    btnFirst_->setHidden(defaultButtonTitle.isEmpty());
    btnFirst_->setTitle(defaultButtonTitle);
    btnFirst_->setAlternateTitle(defaultButtonTitle);
    btnSecond_->setHidden(alternateButtonTitle.isEmpty());
    btnSecond_->setTitle(alternateButtonTitle);
    btnSecond_->setAlternateTitle(alternateButtonTitle);
    if (supportButtonTitle.isEmpty()) {
        setShowSupportLink(false);
    } else {
        setShowSupportLink(true);
        urlSupportLink_->setStringValue(supportButtonTitle);
    }
    // A URL given here stays on the link for later alerts that pass nullopt.
    if (supportURL)
        urlSupportLink_->setUrl(QUrl(*supportURL));
    placeViews(w);
}

void InfoAlertController::showDetails(QAbstractButton* sender) {
    setShowDetails(sender && sender->isChecked());
}

// The window is resized only when the shown state changes, so repeated calls never add the
// details' height twice; the toggle is checked either way to match.
void InfoAlertController::setShowDetails(bool show) {
    QWidget* w = window();
    if (!w)
        return;
    if (show != detailsShown_) {
        const int c = kDetailsHeight;
        detailsShown_ = show;
        scrvDetailsContainer_->setHidden(!show);
        w->resize(w->width(), w->height() + (show ? c : -c));
        placeViews(w);
    }
    btnShowDetails_->setChecked(show);
}

// Returns early on no change, for the same reason: the link's height must be added or removed only
// once.
void InfoAlertController::setShowSupportLink(bool show) {
    QWidget* w = window();
    if (!w || show == linkShown_)
        return;
    const int c = kLinkHeight;
    linkShown_ = show;
    urlSupportLink_->setHidden(!show);
    w->resize(w->width(), w->height() + (show ? c : -c));
    placeViews(w);
}

// Ends the sheet, the modal run or the session begun for this alert, then hides the window.
void InfoAlertController::returnAction(QAbstractButton* sender) {
    QWidget* w = window();
    if (!w || !sender)
        return;
    const qint64 tag = sender->property("tag").toLongLong();
    nReturnCode_ = tag;
    if (isSheet_) {
        SheetHost::current().endSheet(w, int(tag));
    } else if (ModalRunner::current().modalWindow() == w) {
        // Only this alert's own run or session: never another window's.
        ModalRunner::current().stopModalWithCode(int(tag));
    }
    // A session exists only when beginSheetForWindow fell back to one, and it is ended here
    // whichever branch ran above.
    if (_modalsession != 0) {
        ModalRunner::current().endModalSession(_modalsession);
        _modalsession = 0;
    }
    isSheet_ = false;
    // Cleared before anything is queued, so that showNextWaiting, which refuses while an alert is
    // shown, can run the next request.
    shown_ = false;
    orderOut();
    NotificationCenter::defaultCenter().postNotification(AlterWindowClosedNotification);
    // Queued: what the caller goes on with may run a modal loop, never inside this button's click.
    if (std::function<void()> closed = std::exchange(closed_, {}))
        MainQueue::async(std::move(closed));
    if (!waiting_.empty()) {
        // The next alert shows once this one's caller has gone on.
        MainQueue::async([this] { showNextWaiting(); });
    }
}

// Runs one waiting request: either a panel caller's callback, which marks the alert shown and
// resumes its loop, or a sheet's show. The guard skips the call when an alert was shown in the
// meantime.
void InfoAlertController::showNextWaiting() {
    if (shown_ || waiting_.empty())
        return;
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
}
