/*
 * Controls the sheet shown while files import: a wrapping label naming the current file, a
 * spinning indicator and a Cancel button. loadFilesStart and loadFilesEnd post their work to the
 * main queue and guard it with a QPointer, so a controller destroyed in the meantime is skipped.
 * The first complete progress notice attaches the sheet to _modalForWindow. The end notice
 * detaches it and, when files failed, shows an alert listing their paths with a support link read
 * from an enclosing editor bundle. The `ended` callback is run directly on every end path except
 * that alert, which is handed the callback instead.
 */
#include "ImportProgress/ImportWndController.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>

#include "InfoAlertWnd/InfoAlertController.h"
#include "Modal/LosslessCopyFileImportDelegate.h"
#include "Platform/Bundle.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/MainQueue.h"
#include "Platform/SheetHost.h"
#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/ShellArtwork.h"

namespace {

// The sheet's layout (its own choice): the text above, the indicator left of Cancel below.
constexpr int kWidth = 420;
constexpr int kHeight = 120;
constexpr int kMargin = 20;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;
constexpr int kFontPx = 12;

}  // namespace

ImportWndController::ImportWndController(const QString& windowNibName)
    : WindowController(windowNibName) {}

ImportWndController::~ImportWndController() = default;

QWidget* ImportWndController::makeWindow() {
    ShellArtwork::registerImages();
    // CustomizeWindowHint with no other hints turns off the default title-bar hints.
    auto* w = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint);
    w->resize(kWidth, kHeight);
    fillWithSheetGrey(w);
    QFont font = QApplication::font();
    font.setPixelSize(kFontPx);

    _loadingFileLabel = new QLabel(w);
    _loadingFileLabel->setFont(font);
    _loadingFileLabel->setWordWrap(true);
    _loadingFileLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label sits 16 px from the top, is 380 px wide (420 - 2×20) and 52 px high, which leaves
    // room for wrapped paths.
    _loadingFileLabel->setGeometry(kMargin, 16, kWidth - 2 * kMargin, 52);

    _loadingPrg = new QProgressBar(w);
    _loadingPrg->setRange(0, 0);  // indeterminate: it spins
    _loadingPrg->setTextVisible(false);
    // y = 120 - 16 - 24 + 7 = 87 and height 10, so the bar's centre (92) lines up with the
    // button's (80 to 104). The width is 420 - 60 - 88 = 272, so the bar ends at x 292, 20 px
    // before the button at x 312.
    _loadingPrg->setGeometry(kMargin, kHeight - 16 - kButtonHeight + 7,
                             kWidth - 3 * kMargin - kButtonWidth, 10);
    // The indicator stays hidden until showSheetWnd.
    _loadingPrg->hide();

    _cancelButton = new ImageButton(w);
    _cancelButton->setGeometry(kWidth - kMargin - kButtonWidth, kHeight - 16 - kButtonHeight,
                               kButtonWidth, kButtonHeight);
    return w;
}

void ImportWndController::awakeFromNib() {
    // _cancelButton is null until makeWindow has run.
    if (_cancelButton) {
        const QSizeF size(_cancelButton->size());
        // Each image is stretched in three parts to the button's current size; when no image comes
        // back, the button keeps what it had.
        if (auto img = stretchableImageForThreePart(ImageStore::named("common_wh_button_nor"), size,
                                                    true, 1))
            _cancelButton->setImage(*img);
        if (auto img = stretchableImageForThreePart(ImageStore::named("common_wh_button_down"),
                                                    size, true, 1))
            _cancelButton->setAlternateImage(*img);
        setButtonColor(_cancelButton, QColor(51, 51, 51), QColor(51, 51, 51), 12);
        _cancelButton->setTitle(L10n::tr("Cancel"));
        _cancelButton->setAlternateTitle(L10n::tr("Cancel"));
        // The stored action is looked up at click time, so setCancelLoadTarget may be called
        // before or after this.
        connect(_cancelButton, &QAbstractButton::clicked, this, [this] {
            if (cancelAction_)
                cancelAction_();
        });
    }
}

void ImportWndController::setCancelLoadTarget(std::function<void()> action) {
    cancelAction_ = std::move(action);
}

// With index 2, count 5 and "/a.mov", this gives "Loading files(2/5):\n/a.mov" (translated).
QString ImportWndController::progressText(const QString& path, int index, int count) {
    return QString::asprintf("%s(%d/%d):\n%s", qUtf8Printable(L10n::tr("Loading files")), index,
                             count, qUtf8Printable(path));
}

// Every path, including the last, is followed by CRLF; an empty list gives "".
QString ImportWndController::failedFilesDetails(const QStringList& failedFiles) {
    QString details;
    for (const QString& path : failedFiles)
        details += path + "\r\n";
    return details;
}

std::optional<QString> ImportWndController::editorSupportURL() {
    QDir dir(Bundle::mainBundle().bundlePath());
    // The search goes three levels above this bundle; if any step cannot go up, there is no URL.
    for (int i = 0; i < 3; ++i) {
        if (!dir.cdUp())
            return std::nullopt;
    }
    if (!QFileInfo(dir.absolutePath() + "/Contents/Info.plist").isFile())
        return std::nullopt;
    const Bundle editor(dir.absolutePath());
    const QVariant v = editor.localizedInfoDictionary().value("SupportURL");
    // Only a string value is accepted; anything else gives no URL.
    if (v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void ImportWndController::loadFilesStart(const QVariantMap& progress) {
    QPointer<ImportWndController> self(this);
    MainQueue::async([self, progress] {
        if (self)
            self->progressStep(progress);
    });
}

void ImportWndController::loadFilesEnd(const QStringList& failedFiles, bool needExtraTip,
                                       std::function<void()> ended) {
    (void)needExtraTip;
    QPointer<ImportWndController> self(this);
    // ended still runs when the controller is already gone, so the caller is always told.
    MainQueue::async([self, failedFiles, ended = std::move(ended)] {
        if (self)
            self->endStep(failedFiles, ended);
        else if (ended)
            ended();
    });
}

void ImportWndController::showSheetWnd() {
    QWidget* w = window();
    // The sheet counts as running when it is already parented to the window, or when beginSheet
    // succeeds.
    if (_modalForWindow && w) {
        if (SheetHost::current().sheetParent(w) == _modalForWindow ||
            SheetHost::current().beginSheet(w, _modalForWindow, {}))
            _isRunModalNow = true;
    }
    if (_loadingFileLabel)
        _loadingFileLabel->setText(_loadTitle ? *_loadTitle : L10n::tr("Loading file..."));
    if (_loadingPrg)
        _loadingPrg->show();
}

void ImportWndController::progressStep(const QVariantMap& progress) {
    // A map missing any of the three keys is ignored entirely, and the sheet is not shown.
    if (!progress.contains(ImportCurrentMediaFileKey) ||
        !progress.contains(ImportCurrentMediaFileIndexKey) ||
        !progress.contains(ImportMediaFileCountKey))
        return;
    if (!_isRunModalNow)
        showSheetWnd();
    const QString path = progress.value(ImportCurrentMediaFileKey).toString();
    const int index = progress.value(ImportCurrentMediaFileIndexKey).toInt();
    const int count = progress.value(ImportMediaFileCountKey).toInt();
    // The text is kept so that a later showSheetWnd shows it again.
    _loadTitle = progressText(path, index, count);
    if (_loadingFileLabel)
        _loadingFileLabel->setText(*_loadTitle);
}

void ImportWndController::endStep(const QStringList& failedFiles, std::function<void()> ended) {
    // Without a parent window no sheet was shown, so the failed list is ignored and only ended
    // runs.
    if (!_modalForWindow) {
        if (ended)
            ended();
        return;
    }
    if (_loadingPrg)
        _loadingPrg->hide();
    if (QWidget* w = window()) {
        SheetHost::current().endSheet(w, 0);
        w->hide();
    }
    // Resetting this lets the next import show the sheet again.
    _isRunModalNow = false;
    // With no failures, ended runs at once and no alert is shown.
    if (failedFiles.isEmpty()) {
        if (ended)
            ended();
        return;
    }
    // Outside the editor's bundle there is no support page: the alert then keeps its own link.
    InfoAlertController::runAlertSheet(
        _importFailedTipString.value_or(QString()), QString(""), failedFilesDetails(failedFiles),
        L10n::tr("Show details"), L10n::tr("OK"), QString(""),
        L10n::tr("For more information, please click here to contact our support team."),
        _modalForWindow, editorSupportURL(), std::move(ended));
}
