/*
 * Builds and drives the pre-render progress window: makeWindow lays out fixed-size widgets,
 * awakeFromNib centres the window and sets its first texts, setProgress updates the bar and
 * percentage, and showWindowInModal blocks in the modal run. Cancel paths end in
 * windowShouldClose, which sets _isCancel before anything else so later progress reports and
 * repeat closes do nothing. endModal ends the run without marking a cancel or telling the
 * delegate.
 */
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/ShellArtwork.h"

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 140;
constexpr int kMargin = 20;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;

// The window: Escape asks it to close, as its title-bar button does.
class PreTreatmentWindow : public QWidget {
  public:
    PreTreatmentWindow() : QWidget(nullptr, Qt::Dialog) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

PreTreatmentWndCtl::PreTreatmentWndCtl(const QString& windowNibName)
    : WindowController(windowNibName) {}

PreTreatmentWndCtl::~PreTreatmentWndCtl() = default;

// Integer halves of the size differences; e.g. a parent at (100, 100) sized 800×600 and a 440×140
// window give (280, 330). A window larger than the parent gets an origin above and left of it.
QPoint PreTreatmentWndCtl::centredOrigin(const QRect& parentFrame, const QSize& windowSize) {
    return QPoint(parentFrame.x() + (parentFrame.width() - windowSize.width()) / 2,
                  parentFrame.y() + (parentFrame.height() - windowSize.height()) / 2);
}

QWidget* PreTreatmentWndCtl::makeWindow() {
    ShellArtwork::registerImages();
    auto* w = new PreTreatmentWindow();
    w->resize(kWidth, kHeight);
    fillWithSheetGrey(w);
    QFont font = QApplication::font();
    font.setPixelSize(12);

    _tipLabel = new QLabel(w);
    _tipLabel->setFont(font);
    _tipLabel->setWordWrap(true);
    _tipLabel->setGeometry(kMargin, 16, kWidth - 2 * kMargin, 34);

    _progressIndicator = new QProgressBar(w);
    _progressIndicator->setRange(0, 100);
    _progressIndicator->setTextVisible(false);
    // Bar width 440 − 40 − 60 = 340 ends at x 360, leaving room for the 56-wide percentage label
    // placed at x 364.
    _progressIndicator->setGeometry(kMargin, 60, kWidth - 2 * kMargin - 60, 12);

    _progressLabel = new QLabel(w);
    _progressLabel->setFont(font);
    _progressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _progressLabel->setGeometry(kWidth - kMargin - 56, 56, 56, 20);

    _cancelButton = new ImageButton(w);
    // Bottom-right corner: x 332, y 100, so 16 pixels above the bottom edge.
    _cancelButton->setGeometry(kWidth - kMargin - kButtonWidth, kHeight - 16 - kButtonHeight,
                               kButtonWidth, kButtonHeight);
    const QSizeF size(_cancelButton->size());
    // Each state's image is stretched to the button's size; when stretching yields nothing, that
    // image is simply not set.
    if (auto img =
            stretchableImageForThreePart(ImageStore::named("common_wh_button_nor"), size, true, 1))
        _cancelButton->setImage(*img);
    if (auto img =
            stretchableImageForThreePart(ImageStore::named("common_wh_button_down"), size, true, 1))
        _cancelButton->setAlternateImage(*img);
    setButtonColor(_cancelButton, QColor(51, 51, 51), QColor(51, 51, 51), 12);
    // Goes through performClose, so the button takes the window's close path rather than telling
    // the delegate itself.
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { cancelPreTreatment(); });
    return w;
}

void PreTreatmentWndCtl::awakeFromNib() {
    QWidget* w = window();
    // A null parent frame leaves the window where the window system puts it.
    if (w && !_parentWindowFrame.isNull())
        w->move(centredOrigin(_parentWindowFrame, w->size()));
    // No title of its own: a blank one would show as an empty title bar and task-bar entry, so
    // the window system shows the application's name instead.
    setProgress(0);
    if (_tipLabel) {
        _tipLabel->setText(
            L10n::tr("Creating preview renders is necessary for smooth playback, please wait..."));
    }
    if (_progressLabel)
        _progressLabel->setText("0%");
    if (_progressIndicator)
        _progressIndicator->setValue(0);
    if (_cancelButton) {
        _cancelButton->setTitle(L10n::tr("Cancel"));
        _cancelButton->setAlternateTitle(L10n::tr("Cancel"));
    }
}

void PreTreatmentWndCtl::setProgress(double percent) {
    if (_isCancel)
        return;
    // Stored as given, without clamping.
    _progress = percent;
    // The bar gets a rounded value clamped to 0–100 while the label shows one decimal unclamped:
    // 42.66 gives bar 43 and "42.7%", 120 gives bar 100 and "120.0%".
    if (_progressIndicator)
        _progressIndicator->setValue(qBound(0, qRound(percent), 100));
    if (_progressLabel)
        _progressLabel->setText(QString::asprintf("%.1f%%", percent));
}

void PreTreatmentWndCtl::showWindowInModal() {
    // Cleared first so a controller shown again after a cancel accepts progress again.
    _isCancel = false;
    if (QWidget* w = window())
        ModalRunner::current().runModalForWindow(w);
}

void PreTreatmentWndCtl::endModal() {
    // Hides without setting _isCancel or telling the delegate, unlike a close.
    orderOut();
    // Only this window's own run: never another window's.
    if (isWindowLoaded() && ModalRunner::current().modalWindow() == window())
        ModalRunner::current().abortModal();
}

void PreTreatmentWndCtl::cancelPreTreatment() {
    performClose();
}

bool PreTreatmentWndCtl::windowShouldClose() {
    // A second close of an already cancelled window tells nobody again.
    if (_isCancel)
        return true;
    // Set before the delegate is called, so progress reports or a close made from inside the
    // delegate's cancel are ignored.
    _isCancel = true;
    if (_progressLabel)
        _progressLabel->setText("0%");
    if (_progressIndicator)
        _progressIndicator->setValue(0);
    if (_delegate)
        _delegate->cancelPreTreatment();
    orderOut();
    // Aborts only when this window's run is the current one.
    if (ModalRunner::current().modalWindow() == window())
        ModalRunner::current().abortModal();
    // The close always goes ahead.
    return true;
}
