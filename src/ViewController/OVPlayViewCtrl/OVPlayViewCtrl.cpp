/*
 * Builds the preview's widgets lazily through view(), which calls loadView and then awakeFromNib.
 * It binds one engine player and becomes that player's delegate, then loads and clears clips
 * through it. Control-row clicks drive the player, refresh the play button's image and tooltip,
 * and tell the owner's delegate. The player's progress and stop reports come back through
 * playerProgressChanged and playerStoped and update the time label and frame-step enablement.
 * OVPlayViewLayout supplies the arithmetic: the whole frame rate, whether stepping is possible,
 * and where the captions go.
 */
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"

#include <QFont>
#include <QPalette>
#include <algorithm>

#include "Modal/FrameTimeText.h"
#include "Modal/NRMediaObject.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewLayout.h"

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 400;
// Both sizes are square. (40 − 28) / 2 = 6 and (40 − 24) / 2 = 8 centre them vertically in the
// row.
constexpr int kPlaySize = 28;
constexpr int kStepSize = 24;
constexpr int kButtonGap = 9;  // between neighbouring buttons of the control row
constexpr int kTimeLabelX = 12;
constexpr int kTimeLabelWidth = 110;
constexpr int kTimeFontSize = 13;
constexpr int kCaptionWidth = 64;
constexpr int kCaptionHeight = 20;
constexpr int kCaptionFontSize = 12;
const QColor kTimeColor(103, 103, 103);
const QColor kCaptionBackground(0, 0, 0, 140);
// Shown when the view is set up, when a player is bound and when a clip is cleared.
const QString kZeroTime = QStringLiteral("00:00:00:00");

// The label fills its 64×20 holder. setAutoFillBackground is what makes the translucent Window
// colour paint.
QLabel* makeCaption(QWidget* holder) {
    auto* label = new QLabel(holder);
    label->setGeometry(0, 0, kCaptionWidth, kCaptionHeight);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(kCaptionFontSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, kCaptionBackground);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

// A null button is skipped. The alternate image is the one shown while the button is held down.
void setImages(ImageButton* button, const char* normal, const char* down) {
    if (!button)
        return;
    button->setImage(ImageStore::named(QString::fromLatin1(normal)));
    button->setAlternateImage(ImageStore::named(QString::fromLatin1(down)));
}

}  // namespace

OVPlayViewCtrl::OVPlayViewCtrl(const QString&, QObject* parent) : QObject(parent) {}

OVPlayViewCtrl::~OVPlayViewCtrl() {
    // The player is detached only if its delegate is still this controller, so a player handed to
    // another delegate is left alone.
    if (_player && _player->delegate() == this)
        _player->setDelegate(nullptr);
    // An unparented view is deleted here; a parented one belongs to its parent.
    if (view_ && !view_->parent())
        delete view_;
    // The control row may have been moved to the owner's view; it is the owner's then.
}

QWidget* OVPlayViewCtrl::view() {
    if (!view_) {
        // loadView creates the widgets that awakeFromNib then configures, so this order is
        // required.
        loadView();
        awakeFromNib();
    }
    return view_;
}

// ---- Build ----

void OVPlayViewCtrl::loadView() {
    view_ = new QWidget;
    view_->setObjectName(nibName());
    view_->resize(kDefaultWidth, kDefaultHeight);
    // Made without a parent; awakeFromNib reparents it into view_ and lowers it under the control
    // row. The captions are its children.
    _playerView = new PlayerBkgView;
    _playControlView = new QWidget(view_);
    // The row sits at the bottom: y = 400 − 40 = 360.
    _playControlView->setGeometry(0, kDefaultHeight - kControlRowHeight, kDefaultWidth,
                                  kControlRowHeight);
    _playBtn = new ImageButton(_playControlView);
    _backFrameBtn = new PlayActionButton(_playControlView);
    _nextFrameBtn = new PlayActionButton(_playControlView);
    _skStartBtn = new ImageButton(_playControlView);
    _skEndBtn = new ImageButton(_playControlView);
    _playerTimeTxtField = new QLabel(_playControlView);

    const int playY = (kControlRowHeight - kPlaySize) / 2;
    const int stepY = (kControlRowHeight - kStepSize) / 2;
    // Every button starts at x 0; adjustPlayerControlButtonPosition sets the real x values.
    _playBtn->setGeometry(0, playY, kPlaySize, kPlaySize);
    for (ImageButton* b :
         {static_cast<ImageButton*>(_backFrameBtn.data()),
          static_cast<ImageButton*>(_nextFrameBtn.data()), _skStartBtn.data(), _skEndBtn.data()})
        b->setGeometry(0, stepY, kStepSize, kStepSize);
    _backFrameBtn->setShortcut(QKeySequence(Qt::Key_Left));
    _nextFrameBtn->setShortcut(QKeySequence(Qt::Key_Right));
    _playerTimeTxtField->setGeometry(kTimeLabelX, 0, kTimeLabelWidth, kControlRowHeight);
    _playerTimeTxtField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    _leftColorTipView = new QWidget(_playerView);
    _leftColorTipView->resize(kCaptionWidth, kCaptionHeight);
    _leftColorTipField = makeCaption(_leftColorTipView);
    _rightColorTipView = new QWidget(_playerView);
    _rightColorTipView->resize(kCaptionWidth, kCaptionHeight);
    _rightColorTipField = makeCaption(_rightColorTipView);

    connect(_playBtn, &QAbstractButton::clicked, this, [this] { playClick(); });
    connect(_backFrameBtn, &QAbstractButton::clicked, this, [this] { backFrameClick(); });
    connect(_nextFrameBtn, &QAbstractButton::clicked, this, [this] { nextFrameClick(); });
    // The in- and out-point buttons call whatever action setSkStartBtnTarget or setSkEndBtnTarget
    // stored; with none stored, a click does nothing.
    connect(_skStartBtn, &QAbstractButton::clicked, this, [this] {
        if (skStartAction_)
            skStartAction_();
    });
    connect(_skEndBtn, &QAbstractButton::clicked, this, [this] {
        if (skEndAction_)
            skEndAction_();
    });
}

void OVPlayViewCtrl::awakeFromNib() {
    initUI();
    // The background must join view_ before it is sized to it. lower() keeps it under the control
    // row, its sibling.
    _playerView->setParent(view_);
    _playerView->setGeometry(0, 0, view_->width(), view_->height());
    _playerView->lower();
    _playerView->show();
    _skStartBtn->hide();
    _skEndBtn->hide();
    _backFrameBtn->setToolTip(L10n::tr("Previous Frame"));
    _nextFrameBtn->setToolTip(L10n::tr("Next Frame"));
    _playBtn->setToolTip(L10n::tr("Play"));
    _skStartBtn->setToolTip(L10n::tr("Set in point"));
    _skEndBtn->setToolTip(L10n::tr("Set out point"));
    _leftColorTipView->hide();
    _rightColorTipView->hide();
    // No clip is loaded yet, so this shows zero time and leaves the play and step buttons
    // disabled.
    showPlayerCurrentProgressTime(kZeroTime);
    updatePlayerButtonState();
    updatePlayerButtonImage();
    adjustPlayerControlButtonPosition();
}

void OVPlayViewCtrl::initUI() {
    setImages(_nextFrameBtn, "nextFrame_normal", "nextFrame_down");
    setImages(_backFrameBtn, "preFrame_normal", "preFrame_down");
    setImages(_skStartBtn, "trim_start_normal", "trim_start_down");
    setImages(_skEndBtn, "trim_end_normal", "trim_end_down");
}

// ---- Binding and clips ----

void OVPlayViewCtrl::setFramerate(int64_t rate) {
    // The player receives the rate truncated to int32.
    _framerate = rate;
    if (_player)
        _player->setFrameRate(int32_t(rate));
}

void OVPlayViewCtrl::initPlayerObject(std::shared_ptr<NRBasePlayer> player, bool isMediaPlayer) {
    // Builds the view if needed, because _playerView and the captions are used below.
    view();
    if (_player && _player->delegate() == this)
        _player->setDelegate(nullptr);
    _player = std::move(player);
    if (_player) {
        _player->setShowOrignMediaProgress(!isMediaPlayer);
        _player->addPlayer(QRectF(_playerView->rect()), _playerView);
        _player->setDelegate(this);
    }
    // The captions lie above the engine's picture.
    _leftColorTipView->raise();
    _rightColorTipView->raise();
    _leftColorTipField->setText(L10n::tr("Before"));
    _rightColorTipField->setText(L10n::tr("After"));
    // The captions stay hidden until startLeftRightTwoMode shows them.
    endLeftRightTwoMode();
    showPlayerCurrentProgressTime(kZeroTime);
    adjustPlayerControlButtonPosition();
    updatePlayerButtonState();
    updatePlayerButtonImage();
}

void OVPlayViewCtrl::setPlayerMediaResource(std::shared_ptr<NRMediaObject> mediaObj) {
    // Clearing first resets the buttons, image and time label before the new clip is loaded.
    clearPlyerResource();
    loadClip(std::move(mediaObj));
}

void OVPlayViewCtrl::setPlayerResource(const std::optional<QVariantMap>& dictionary) {
    clearPlyerResource();
    loadClip(NRMediaObject::initWithFileInfo(dictionary));
}

void OVPlayViewCtrl::loadClip(std::shared_ptr<NRMediaObject> mediaObj) {
    _mediaObj = std::move(mediaObj);
    if (_player) {
        _player->setPlayMediaObject(_mediaObj);
        _player->update();
    }
    if (_mediaObj)
        setFramerate(OVPlayViewLayout::wholeFrameRate(_mediaObj->frameRate()));
    updatePlayerButtonState();
}

void OVPlayViewCtrl::clearPlyerResource() {
    _mediaObj.reset();
    if (_player) {
        _player->setPlayMediaObject(nullptr);
        _player->update();
    }
    updatePlayerButtonState();
    updatePlayerButtonImage();
    showPlayerCurrentProgressTime(kZeroTime);
}

void OVPlayViewCtrl::setPlayerFrame(const QRectF& rect) {
    view();
    view_->setGeometry(rect.toRect());
    _playerView->setGeometry(0, 0, view_->width(), view_->height());
    if (_player) {
        // The player's frame is in the view's local coordinates, so it starts at 0, 0.
        _player->setFrame(QRectF(0, 0, rect.width(), rect.height()));
        // Redraws the current frame at the new size.
        _player->seek(_player->progress());
        _player->update();
    }
    adjustPlayerControlButtonPosition();
}

// ---- Actions ----

void OVPlayViewCtrl::playClick() {
    if (currentPlayerStatus() == NRPlayerStatusPlaying) {
        _player->pause();
        if (_playBtn)
            _playBtn->setToolTip(L10n::tr("Play"));
        updatePlayerButtonImage();
        if (_delegate)
            _delegate->playerStartOrPauseStatusChange();
        return;
    }
    // With pre-treatment on, nothing is played here; only the owner's startPreTreatment is called.
    if (!_beforPlayIsNeedPreTreatment) {
        startPlay();
        return;
    }
    if (_delegate)
        _delegate->startPreTreatment();
}

void OVPlayViewCtrl::startPlay() {
    if (!_player)
        return;
    // A paused player resumes from its position; any other state starts play().
    if (_player->playerStatus() == NRPlayerStatusPaused)
        _player->resume();
    else
        _player->play();
    if (_playBtn)
        _playBtn->setToolTip(L10n::tr("Pause"));
    updatePlayerButtonImage();
    if (_delegate)
        _delegate->playerStartOrPauseStatusChange();
}

void OVPlayViewCtrl::backFrameClick() {
    if (!_player)
        return;
    // After a step the tooltip is set to "Play" whatever the state was before.
    _player->backward();
    updatePlayerButtonImage();
    if (_playBtn)
        _playBtn->setToolTip(L10n::tr("Play"));
}

void OVPlayViewCtrl::nextFrameClick() {
    if (!_player)
        return;
    _player->forward();
    updatePlayerButtonImage();
    if (_playBtn)
        _playBtn->setToolTip(L10n::tr("Play"));
}

void OVPlayViewCtrl::pausePlayer() {
    if (currentPlayerStatus() != NRPlayerStatusPlaying)
        return;
    _player->pause();
    updatePlayerButtonImage();
}

void OVPlayViewCtrl::updatePlayer() {
    if (_mediaObj && _player)
        _player->update();
}

void OVPlayViewCtrl::playerIsRealPause() {
    if (_player)
        _player->waitRealPause();
}

void OVPlayViewCtrl::seekPlayer(double currentTime) {
    if (_player)
        _player->seek(currentTime);
}

int32_t OVPlayViewCtrl::currentPlayerStatus() const {
    // With no player, the status is 0.
    return _player ? int32_t(_player->playerStatus()) : 0;
}

double OVPlayViewCtrl::currentPlayingDuration() const {
    return _player ? _player->length() : 0;
}

double OVPlayViewCtrl::playerCurrentProgress() const {
    return _player ? _player->progress() : 0;
}

// ---- Controls ----

void OVPlayViewCtrl::updatePlayerButtonState() {
    if (!_playBtn)
        return;
    // With no clip, play and both step buttons are disabled. The in- and out-point buttons are
    // left as they are.
    if (!_mediaObj) {
        _playBtn->setEnabled(false);
        _backFrameBtn->setEnabled(false);
        _nextFrameBtn->setEnabled(false);
        return;
    }
    _playBtn->setEnabled(true);
    // The player's length and position are both in source frames: a speed mark that shortens
    // the rendered clip leaves the last source frames reachable.
    const double length = _player ? _player->length() : 0;
    const double progress = playerCurrentProgress();
    _nextFrameBtn->setEnabled(OVPlayViewLayout::nextFrameEnabled(length, progress));
    _backFrameBtn->setEnabled(OVPlayViewLayout::previousFrameEnabled(progress));
}

void OVPlayViewCtrl::updatePlayerButtonImage() {
    if (currentPlayerStatus() == NRPlayerStatusPlaying)
        setImages(_playBtn, "pause_normal", "pause_down");
    else
        setImages(_playBtn, "play_normal", "play_down");
}

void OVPlayViewCtrl::adjustPlayerControlButtonPosition() {
    if (!_playControlView)
        return;
    const int rowWidth = _playControlView->width();
    auto moveX = [](QWidget* w, int x) { w->move(x, w->y()); };
    // With a 640-wide row: play at 306, back at 306 − 9 − 24 = 273, next at 343, in-point at 240,
    // out-point at 376. The in- and out-point buttons are placed after the step buttons because
    // they use the step buttons' new x.
    const int playX = (rowWidth - _playBtn->width()) / 2;
    moveX(_playBtn, playX);
    moveX(_backFrameBtn, playX - kButtonGap - _backFrameBtn->width());
    moveX(_nextFrameBtn, playX + _playBtn->width() + kButtonGap);
    moveX(_skStartBtn, _backFrameBtn->x() - kButtonGap - _skStartBtn->width());
    moveX(_skEndBtn, _nextFrameBtn->x() + _nextFrameBtn->width() + kButtonGap);
}

void OVPlayViewCtrl::startLeftRightTwoMode() {
    if (!_playerView)
        return;
    _leftColorTipView->show();
    _rightColorTipView->show();
    const QSizeF viewSize = _playerView->size();
    // The delegate's render size is used if it gives one; otherwise the view's size.
    const QSizeF renderSize =
        (_delegate ? _delegate->getPlaySourceRenderSize() : std::nullopt).value_or(viewSize);
    const OVPlayViewLayout::CaptionOrigins origins =
        OVPlayViewLayout::captionOrigins(renderSize, viewSize, _leftColorTipField->width());
    // The origins are y-up bottoms; widgets are placed by their top.
    auto place = [&](QWidget* holder, const QPointF& origin) {
        // For example, view height 400, origin y 10 and holder height 20 put the holder's top at
        // 370.
        holder->move(int(origin.x()), int(viewSize.height() - origin.y() - holder->height()));
        holder->raise();
    };
    place(_leftColorTipView, origins.before);
    place(_rightColorTipView, origins.after);
}

void OVPlayViewCtrl::endLeftRightTwoMode() {
    if (_leftColorTipView)
        _leftColorTipView->hide();
    if (_rightColorTipView)
        _rightColorTipView->hide();
}

void OVPlayViewCtrl::showPlayerCurrentProgressTime(const QString& text) {
    if (!_playerTimeTxtField)
        return;
    QFont font = _playerTimeTxtField->font();
    // Font and colour are reapplied on every call, along with the text.
    font.setPixelSize(kTimeFontSize);
    _playerTimeTxtField->setFont(font);
    QPalette palette = _playerTimeTxtField->palette();
    palette.setColor(QPalette::WindowText, kTimeColor);
    _playerTimeTxtField->setPalette(palette);
    _playerTimeTxtField->setText(text);
}

QString OVPlayViewCtrl::stringWithTime(double time) const {
    // The clip's own rate: the whole rate would count past the last frame of a second at 59.94.
    const double clipRate = _mediaObj ? double(_mediaObj->frameRate()) : 0.0;
    // With no clip, or a clip rate of 0 or less, this falls back to _framerate, which starts at
    // 25.
    return frameTimeTextOfTime(time, clipRate > 0 ? clipRate : double(_framerate));
}

void OVPlayViewCtrl::setNeedShowSkStartAndEndButton(bool show) {
    if (_skStartBtn)
        _skStartBtn->setVisible(show);
    if (_skEndBtn)
        _skEndBtn->setVisible(show);
}

void OVPlayViewCtrl::setSkButtonEnable(bool skStEnable, bool skEndEnable) {
    if (_skStartBtn)
        _skStartBtn->setEnabled(skStEnable);
    if (_skEndBtn)
        _skEndBtn->setEnabled(skEndEnable);
}

void OVPlayViewCtrl::setSkStartBtnTarget(std::function<void()> action) {
    // The action is stored only if the button exists, so one set before view() is built is
    // dropped.
    if (_skStartBtn)
        skStartAction_ = std::move(action);
}

void OVPlayViewCtrl::setSkEndBtnTarget(std::function<void()> action) {
    if (_skEndBtn)
        skEndAction_ = std::move(action);
}

// ---- Player reports ----

void OVPlayViewCtrl::playerProgressChanged(double progress, const QString& stringTime) {
    // Reports that arrive while stopped are ignored, so a stop doesn't overwrite the label.
    if (currentPlayerStatus() == NRPlayerStatusStopped)
        return;
    updatePlayerButtonState();
    showPlayerCurrentProgressTime(stringTime);
    if (_delegate)
        _delegate->playerProgressIsChanged(progress);
}

void OVPlayViewCtrl::playerStoped(bool wasPlaying) {
    // Playback ran to the end: back to the first frame, paused.
    if (wasPlaying && _player)
        _player->stopToFirstFrame();
    // The buttons are refreshed after every stop, whether or not it was playing.
    updatePlayerButtonImage();
    updatePlayerButtonState();
    if (_delegate)
        _delegate->playerStopped();
}
