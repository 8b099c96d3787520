// The main window's structure and set-up: the window, its areas and buttons, the creation of
// every child controller in a fixed order, page switching and the player rectangle.
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#include "ImportProgress/ImportWndController.h"
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/NRTimelinePlayer.h"
#include "Modal/OVTimelineConverter.h"
#include "Modal/OrvaneSettingEx.h"
#include "Modal/OrvaneSupportFileTypes.h"
#include "OrvaneMainWndCtrl/BoxView.h"
#include "OrvaneMainWndCtrl/MainWndGeometry.h"
#include "OrvaneMainWndCtrl/OVEditViewCtrl.h"
#include "OrvaneMainWndCtrl/OVWindow.h"

#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/NotificationCenter.h"
#include "Platform/YUpGeometry.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/ShellArtwork.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"

// The category for the page-switch log lines below.
Q_LOGGING_CATEGORY(lcMainWnd, "orvane.mainwindow")

namespace {

// The window as the design lays it out (its nib is ours to choose).
// The play area is 832 points wide, so that the player rectangle, and with it the clip's render
// size, starts at 832 x 468: a width that is a multiple of 16, which playback from the engine's
// preview copy needs today.
constexpr int kWindowWidth = 1172;
// Default size: the play area is 1172 - 340 = 832 wide and 780 - 40 - 190 = 550 high.
constexpr int kWindowHeight = 780;
constexpr int kToolStripHeight = 40;
constexpr int kEditAreaWidth = 340;
constexpr int kFilmStripHeight = 190;
constexpr int kPageButtonHeight = 28;
constexpr int kButtonHeight = 24;
constexpr int kButtonFontSize = 11;

// The teal fills the tool strip and the edit area. The lighter shade is the alternate title colour
// for Import and Clear.
const QColor kTeal(63, 154, 160);
const QColor kAlternateTitle(84, 177, 184);

// The title is the same in both states, so checking or pressing a button never changes its text.
void setTitles(ImageButton* button, const QString& title) {
    button->setTitle(title);
    button->setAlternateTitle(title);
}

}  // namespace

// The converter holds its import delegate weakly and reports progress on its import queue: this
// adapter is what it holds, so that the window itself is never owned (or destroyed) off the main
// thread. The owner detaches it before it goes.
class OrvaneMainWndCtrl::ImportReports : public LosslessCopyFileImportDelegate {
  public:
    explicit ImportReports(OrvaneMainWndCtrl* owner) : owner_(owner) {}
    // Because fileImportProgress keeps the lock during its call, detach waits for a running report
    // to finish. After detach returns, no report reaches the owner.
    void detach() {
        std::lock_guard<std::mutex> lock(mutex_);
        owner_ = nullptr;
    }
    void fileImportProgress(const QVariantMap& progress) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owner_)
            owner_->fileImportProgress(progress);
    }
    void fileImportFinishedWithObjects(
        const std::vector<std::shared_ptr<NRTimelineObject>>& objects,
        const QStringList& failedFiles, bool needExtraTipMessage) override {
        OrvaneMainWndCtrl* owner = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The owner is copied under the lock, and the call runs after the lock is released.
            owner = owner_;
        }
        // The end report comes on the main thread, where the owner is detached: no race.
        if (owner)
            owner->fileImportFinishedWithObjects(objects, failedFiles, needExtraTipMessage);
    }

  private:
    std::mutex mutex_;
    OrvaneMainWndCtrl* owner_;
};

OrvaneMainWndCtrl::OrvaneMainWndCtrl(const QString& windowNibName)
    : WindowController(windowNibName), importReports_(std::make_shared<ImportReports>(this)) {}

OrvaneMainWndCtrl::~OrvaneMainWndCtrl() {
    // Detaching and removing observers come first, so no import report or notification reaches a
    // controller that is partly torn down.
    importReports_->detach();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_taskPreManager)
        _taskPreManager->setDelegate(nullptr);
    // The converter and timeline object go before the parts that show them.
    _convertObj.reset();
    _timelineOject.reset();
    // The parts hold this controller as a plain pointer: unhook them before anything goes.
    if (_playCtrl)
        _playCtrl->setDelegate(nullptr);
    if (_filmStripCtrl)
        _filmStripCtrl->delegate = nullptr;
    if (_speedViewCtr)
        _speedViewCtr->setDelegate(nullptr);
    _pretreatMentCtl.reset();
    _importProgressWndCtr.reset();
    // The panels go before the film strip, edit and play controllers, and the task manager goes
    // last.
    exportWindowController.reset();
    _speedViewCtr.reset();
    _repairViewCtr.reset();
    if (_tuningColorController)
        _tuningColorController->delegate = nullptr;
    _tuningColorController.reset();
    _filmStripCtrl.reset();
    _editCtrl.reset();
    _playCtrl.reset();
    _taskPreManager.reset();
    framePoster_.reset();
}

QString OrvaneMainWndCtrl::windowTitle() const {
    // Both accessors do nothing before makeWindow has made the window.
    return window_ ? window_->windowTitle() : QString();
}

void OrvaneMainWndCtrl::setWindowTitle(const QString& title) {
    if (window_)
        window_->setWindowTitle(title);
}

// What the nib holds: the window, its four areas, the buttons and the box.
QWidget* OrvaneMainWndCtrl::makeWindow() {
    // The images are registered before any button in this file asks ImageStore for its artwork.
    ShellArtwork::registerImages();
    window_ = new OVWindow;
    window_->setObjectName(windowNibName());
    window_->resize(kWindowWidth, kWindowHeight);
    auto* content = new QLBackgroundView;
    window_->setCentralWidget(content);
    contentView_ = content;
    // The content view's resizes reach eventFilter, which re-runs layOutWindow.
    content->installEventFilter(this);

    _toolButtonView = new QLBackgroundView(content);
    _playBaseView = new QLBackgroundView(content);
    _editBaseView = new QLBackgroundView(content);
    _filmStripBaseView = new QLBackgroundView(content);
    _playBaseView->setObjectName(QStringLiteral("playBaseView"));
    _filmStripBaseView->setObjectName(QStringLiteral("filmStripBaseView"));
    _editBaseView->setObjectName(QStringLiteral("editBaseView"));

    _importBtn = new ImageButton(_toolButtonView);
    // Import and Clear are centred in the strip at y = (40 - 24) / 2 = 8. awakeFromNib later
    // resizes Import and moves Clear.
    _importBtn->setGeometry(12, (kToolStripHeight - kButtonHeight) / 2, 60, kButtonHeight);
    _clearBtn = new ImageButton(_toolButtonView);
    _clearBtn->setGeometry(80, (kToolStripHeight - kButtonHeight) / 2, 60, kButtonHeight);
    _exportBtn = new ImageButton(_toolButtonView);
    // Only the size is set here. layOutWindow places the Export button against the right edge.
    _exportBtn->resize(96, 30);
    connect(_importBtn, &QAbstractButton::clicked, this, [this] { addFiles(); });
    connect(_clearBtn, &QAbstractButton::clicked, this, [this] { clearFiles(); });
    connect(_exportBtn, &QAbstractButton::clicked, this, [this] { clickExport(); });

    pageFixButton = new ImageButton(_editBaseView);
    pageSpeedButton = new ImageButton(_editBaseView);
    pageColorButton = new ImageButton(_editBaseView);
    // The page buttons are checkable, so showPage can mark exactly one as on.
    for (ImageButton* page : {pageFixButton.data(), pageSpeedButton.data(), pageColorButton.data()})
        page->setCheckable(true);
    connect(pageFixButton, &QAbstractButton::clicked, this, [this] { clickRepairVideo(); });
    connect(pageSpeedButton, &QAbstractButton::clicked, this, [this] { clickSpeedTuning(); });
    connect(pageColorButton, &QAbstractButton::clicked, this, [this] { clickColorTuning(); });
    _boxView = new BoxView(_editBaseView);

    framePoster_ = std::make_unique<ViewFramePoster>();
    // All three areas post frame changes, but playyerReletedViewFrameChanged acts only on the play
    // area.
    for (QWidget* area :
         {static_cast<QWidget*>(_playBaseView), static_cast<QWidget*>(_editBaseView),
          static_cast<QWidget*>(_filmStripBaseView)})
        framePoster_->watch(area);
    // The first layout runs here, so the areas have geometry before awakeFromNib sizes the player
    // from them.
    layOutWindow();
    return window_;
}

// The areas follow the window's size: tool strip on top, filmstrip at the bottom, the edit area
// on the right and the play area in what remains.
void OrvaneMainWndCtrl::layOutWindow() {
    if (!contentView_)
        return;
    const int W = contentView_->width();
    const int H = contentView_->height();
    // At 780 high the middle band is 550; a window shorter than 230 gives 0 instead of a negative
    // height.
    const int middle = qMax(0, H - kToolStripHeight - kFilmStripHeight);
    _toolButtonView->setGeometry(0, 0, W, kToolStripHeight);
    _playBaseView->setGeometry(0, kToolStripHeight, qMax(0, W - kEditAreaWidth), middle);
    _editBaseView->setGeometry(W - kEditAreaWidth, kToolStripHeight, kEditAreaWidth, middle);
    _filmStripBaseView->setGeometry(0, H - kFilmStripHeight, W, kFilmStripHeight);
    // Export sits 12 from the right edge and is centred vertically: at 1172 wide, x = 1064 and y =
    // (40 - 30) / 2 = 5.
    _exportBtn->move(W - 12 - _exportBtn->width(), (kToolStripHeight - _exportBtn->height()) / 2);

    // (340 - 24) / 3 truncates to 105, so the buttons start at x = 12, 117 and 222 and end at 327.
    const int pageWidth = (kEditAreaWidth - 24) / 3;
    int x = 12;
    for (ImageButton* page :
         {pageFixButton.data(), pageSpeedButton.data(), pageColorButton.data()}) {
        page->setGeometry(x, 8, pageWidth, kPageButtonHeight);
        x += pageWidth;
    }
    // The box starts 6 below the page buttons (y = 42) and is 328 wide. At a middle height of 550
    // it is 502 high.
    _boxView->setGeometry(6, 8 + kPageButtonHeight + 6, kEditAreaWidth - 12,
                          qMax(0, middle - kPageButtonHeight - 20));
    // The edit and film strip views are resized to fill their areas; their positions stay at (0,
    // 0).
    if (_editCtrl && _editCtrl->view())
        _editCtrl->view()->resize(_editBaseView->size());
    if (_filmStripCtrl && _filmStripCtrl->view())
        _filmStripCtrl->view()->resize(_filmStripBaseView->size());
}

bool OrvaneMainWndCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentView_ && event->type() == QEvent::Resize)
        layOutWindow();
    return WindowController::eventFilter(watched, event);
}

void OrvaneMainWndCtrl::awakeFromNib() {
    // 1-2. Centred on the whole main screen; no state is restored (OVWindow keeps none).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The window is centred on the screen's full geometry, task bars included, using its frame
        // size including decorations.
        const QPointF origin =
            MainWndGeometry::centredOrigin(screen->geometry(), window_->frameGeometry().size());
        window_->move(origin.toPoint());
    }
    // 3-5. Colours and title.
    _playBaseView->setBackgroundColor(QColor(237, 237, 237));
    if (contentView_)
        contentView_->setBackgroundColor(QColor(236, 236, 236));
    setWindowTitle(L10n::tr("Vantrel Orvane Tool"));

    // 6-10. Import, Clear and Export; Clear sits 1 point right of Import, 10 points narrower
    // than its title needs.
    setTitles(_importBtn, QStringLiteral("%1 %2").arg(QStringLiteral("+"), L10n::tr("Import")));
    setButtonColor(_importBtn, Qt::black, kAlternateTitle, kButtonFontSize);
    setTitles(_clearBtn, L10n::tr("Clear"));
    setButtonColor(_clearBtn, Qt::black, kAlternateTitle, kButtonFontSize);
    if (_exportBtn) {
        setTitles(_exportBtn, L10n::tr("Export"));
        _exportBtn->setImage(ImageStore::named(QStringLiteral("export_nor")));
        _exportBtn->setAlternateImage(ImageStore::named(QStringLiteral("export_down")));
        setButtonColor(_exportBtn, Qt::white, Qt::white, kButtonFontSize);
        // Export starts disabled, and the menu's Export item follows it, since validation reads
        // this button.
        _exportBtn->setEnabled(false);
    }
    resizeControlWithAttributedString(_importBtn, _importBtn->title(), _importBtn->titleFont());
    _clearBtn->move(MainWndGeometry::clearButtonOrigin(_importBtn->geometry()).toPoint());
    resizeControlWithAttributedString(_clearBtn, _clearBtn->title(), _clearBtn->titleFont());
    _clearBtn->resize(_clearBtn->width() - 10, _clearBtn->height());
    // Clear also starts disabled.
    _clearBtn->setEnabled(false);

    // 11-13. The page buttons; Fix starts on.
    struct Page {
        ImageButton* button;
        const char* title;
        const char* image;
    };
    for (const Page& page :
         {Page{pageFixButton, "Fix", "page_fix"}, Page{pageSpeedButton, "Speed", "page_speed"},
          Page{pageColorButton, "Color", "page_color"}}) {
        setTitles(page.button, L10n::tr(page.title));
        // Each page takes "<image>_nor" for its normal image and "<image>_down" for its alternate.
        page.button->setImage(ImageStore::named(QString::fromLatin1(page.image) + "_nor"));
        page.button->setAlternateImage(
            ImageStore::named(QString::fromLatin1(page.image) + "_down"));
        setButtonColor(page.button, Qt::white, Qt::black, kButtonFontSize);
    }
    // Checking Fix here matches what clickRepairVideo does below.
    pageFixButton->setChecked(true);

    // 14. Tool strip.
    _toolButtonView->setBackgroundColor(kTeal);

    // 15. The child controllers, in this order.
    addPlayer();
    initFilmstripViewCtroller();
    initEditViewCtroller();
    initTuningColorController();
    initRepairViewController();
    initSpeedViewController();

    // 16-17. Decoder settings, then the repair panel in the box.
    OrvaneSettingEx::setUseSystemDecode(true);
    // This needs _repairViewCtr from the calls above; without it, the box would be given no view.
    clickRepairVideo();

    // 18. The converter, with this controller's adapter as its import delegate.
    _convertObj = std::make_unique<OVTimelineConverter>();
    _convertObj->setImportDelegate(importReports_);

    // 19. Observers, never removed while the controller lives.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The observers are tied to this controller, and the destructor removes them.
    center.addObserver(this, NRTimelineEditParamWillChangeNotification, nullptr,
                       [this](const Notification& n) { editParamWillChange(n); });
    center.addObserver(this, NRTimelineEditParamChangedNotification, nullptr,
                       [this](const Notification& n) { editParamChanged(n); });
    center.addObserver(this, ViewFrameDidChangeNotification, nullptr,
                       [this](const Notification& n) { playyerReletedViewFrameChanged(n); });
}

void OrvaneMainWndCtrl::addPlayer() {
    _playCtrl = std::make_unique<OVPlayViewCtrl>(QStringLiteral("OVPlayViewCtrl"));
    // view() is called before the player is set up, so the controller's view exists when
    // initPlayerObject runs.
    QWidget* view = _playCtrl->view();
    _playCtrl->setBeforPlayIsNeedPreTreatment(true);
    _playCtrl->initPlayerObject(NRTimelinePlayer::create(), false);
    _playCtrl->setDelegate(this);
    // Without a play area, the controller and player still exist, but the view stays unparented
    // and is not sized.
    if (!_playBaseView)
        return;
    view->setParent(_playBaseView);
    view->show();
    if (QWidget* row = _playCtrl->playControlView()) {
        row->setParent(_playBaseView);
        // The row is placed before the player frame is computed, because calculatePlayerFrame
        // reads the row's height.
        placeControlRow();
        row->show();
    }
    // The y-up rectangle is converted with the play area's height before the controller receives
    // it.
    _playCtrl->setPlayerFrame(YUpGeometry::toQt(calculatePlayerFrame(), _playBaseView->height()));
}

// The control row lies along the bottom of the play area, as wide as the area.
void OrvaneMainWndCtrl::placeControlRow() {
    QWidget* row = _playCtrl ? _playCtrl->playControlView() : nullptr;
    if (!row || !_playBaseView)
        return;
    // In y-up coordinates y = 0 is the area's bottom, so the row runs along the bottom edge across
    // the full width.
    const QRectF rowFrame(0, 0, _playBaseView->width(), row->height());
    row->setGeometry(YUpGeometry::toQt(rowFrame, _playBaseView->height()).toRect());
    _playCtrl->adjustPlayerControlButtonPosition();
}

void OrvaneMainWndCtrl::initFilmstripViewCtroller() {
    if (_filmStripBaseView)
        _filmStripBaseView->setBackgroundColor(QColor(235, 235, 235));
    _filmStripCtrl = std::make_unique<FilmStripViewCtrl>(QStringLiteral("FilmStripViewCtrl"));
    // The film strip's view is created here, and the settings below apply to that view and its
    // ruler.
    QWidget* view = _filmStripCtrl->view();  // builds the strip and the ruler set below
    if (_filmStripBaseView) {
        view->setParent(_filmStripBaseView);
        view->setGeometry(QRect(QPoint(0, 0), _filmStripBaseView->size()));
        view->show();
    }
    // The settings are made before refreshView, so the first redraw uses them.
    _filmStripCtrl->setAutoFitTimescale(false);
    _filmStripCtrl->delegate = this;
    _filmStripCtrl->setFilmStripMarginDist(17, 17, 4, 10);
    if (FilmStripView* film = _filmStripCtrl->filmView()) {
        film->trimMarkDrawType = TrimMarkDrawType::InSideDraw;
        film->trimMarkDrawSideWidth = 10;
        film->fillTrimAlpha = false;
    }
    // 95 x 53 is close to 16:9.
    _filmStripCtrl->filmViewThumbSize = QSizeF(95, 53);
    _filmStripCtrl->refreshView();
    if (TimeScaleView* ruler = _filmStripCtrl->timescaleView())
        ruler->supportFileTypes = g_orvaneSupportFileTypes();
}

void OrvaneMainWndCtrl::initEditViewCtroller() {
    _editCtrl = std::make_unique<OVEditViewCtrl>(QStringLiteral("OVEditViewCtrl"));
    _editCtrl->loadView();
    if (!_editBaseView)
        return;
    QWidget* view = _editCtrl->view();
    view->setParent(_editBaseView);
    view->setGeometry(QRect(QPoint(0, 0), _editBaseView->size()));
    view->show();
    view->lower();  // beneath the page buttons and the box
    // The teal set here replaces the background the edit area had before.
    _editBaseView->setBackgroundColor(kTeal);
}

void OrvaneMainWndCtrl::initTuningColorController() {
    _tuningColorController =
        std::make_unique<TuningColorController>(QStringLiteral("TuningColorController"));
    _tuningColorController->loadView();
    // Only the tuning colour panel takes this controller as its delegate at creation; the repair
    // panel does not.
    _tuningColorController->delegate = this;
}

void OrvaneMainWndCtrl::initRepairViewController() {
    _repairViewCtr = std::make_unique<RepairViewController>(QStringLiteral("RepairView"));
    _repairViewCtr->loadView();
}

void OrvaneMainWndCtrl::initSpeedViewController() {
    _speedViewCtr = std::make_unique<SpeedViewController>(QStringLiteral("SpeedView"));
    _speedViewCtr->loadView();
    _speedViewCtr->setDelegate(this);
}

void OrvaneMainWndCtrl::showPage(ImageButton* chosen, QWidget* panelView) {
    // Only the chosen button ends up checked, and a null button is skipped. A null panel view
    // leaves the box empty after hiding the old view.
    for (ImageButton* page : {pageFixButton.data(), pageSpeedButton.data(), pageColorButton.data()})
        if (page)
            page->setChecked(page == chosen);
    if (_boxView)
        _boxView->setContentView(panelView);
}

void OrvaneMainWndCtrl::clickRepairVideo() {
    qCInfo(lcMainWnd, "clickRepairVideo");
    showPage(pageFixButton, _repairViewCtr ? _repairViewCtr->view() : nullptr);
}

void OrvaneMainWndCtrl::clickSpeedTuning() {
    qCInfo(lcMainWnd, "clickSpeedTuning");
    showPage(pageSpeedButton, _speedViewCtr ? _speedViewCtr->view() : nullptr);
}

void OrvaneMainWndCtrl::clickColorTuning() {
    qCInfo(lcMainWnd, "clickColorTuning");
    showPage(pageColorButton, _tuningColorController ? _tuningColorController->view() : nullptr);
}

QRectF OrvaneMainWndCtrl::calculatePlayerFrame() const {
    if (!_playBaseView)
        return QRectF();
    const qreal rowHeight =
        _playCtrl && _playCtrl->playControlView() ? _playCtrl->playControlView()->height() : 0;
    return MainWndGeometry::playerFrame(QSizeF(_playBaseView->size()), rowHeight);
}

void OrvaneMainWndCtrl::playyerReletedViewFrameChanged(const Notification& notification) {
    // The edit and film strip areas post the same notification, and those are ignored here.
    if (!_playBaseView || notification.sender != static_cast<QObject*>(_playBaseView.data()))
        return;
    const QRectF rect = calculatePlayerFrame();
    placeControlRow();
    if (_playCtrl)
        _playCtrl->setPlayerFrame(YUpGeometry::toQt(rect, _playBaseView->height()));
    // The clip renders at the player rectangle's size, so resizing the play area changes the
    // render size too.
    if (_timelineOject)
        _timelineOject->setRenderSize(rect.size());
}
