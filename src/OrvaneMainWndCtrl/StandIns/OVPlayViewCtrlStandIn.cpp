/*
 * Builds a black player area and a separate control row holding a play button and a time label,
 * binds a player object to them, and passes the player's reports on to its own delegate. Any
 * method that needs the view builds it on first use. initPlayerObject then places the player in
 * the inner background widget and registers this controller as its delegate. Setting a clip resets
 * the time label, hands the clip and its rounded frame rate to the player, and refreshes the
 * button. Clicking play pauses a playing player; otherwise it asks the delegate to start
 * pretreatment when that flag is set, or starts playback.
 */
#include "OrvaneMainWndCtrl/StandIns/OVPlayViewCtrlStandIn.h"

#include <QLabel>

#include "Modal/NRMediaObject.h"
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"
#include "Platform/ImageStore.h"
#include "Platform/YUpGeometry.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/ShellArtwork.h"

namespace {
constexpr int kControlRowHeight = 40;
constexpr int kPlayButtonSide = 32;
}  // namespace

OVPlayViewCtrlStandIn::OVPlayViewCtrlStandIn(const QString& nibName) : nibName_(nibName) {}

OVPlayViewCtrlStandIn::~OVPlayViewCtrlStandIn() {
    // Queued reports keep the player alive; none may reach this controller once it is gone.
    if (_player && _player->delegate() == this)
        _player->setDelegate(nullptr);
    // The control row is built without a parent, so it is not a child of view_ and has to be
    // deleted on its own.
    delete _playControlView.data();
    delete view_.data();
}

void OVPlayViewCtrlStandIn::loadView() {
    if (view_)
        return;
    StandInCallLog::record(QStringLiteral("Player.loadView()"));
    // Registers the images before updatePlayerButtonImage looks them up by name.
    ShellArtwork::registerImages();
    auto* view = new QLBackgroundView;
    view->setObjectName(nibName_);
    view->setBackgroundColor(QColor(0, 0, 0));
    playerBkgView_ = new QWidget(view);
    view_ = view;

    auto* row = new QLBackgroundView;
    row->setObjectName(QStringLiteral("playControlView"));
    row->setBackgroundColor(QColor(237, 237, 237));
    row->resize(400, kControlRowHeight);
    playButton_ = new ImageButton(row);
    playButton_->resize(kPlayButtonSide, kPlayButtonSide);
    QObject::connect(playButton_, &QAbstractButton::clicked, row, [this] { clickPlay(); });
    timeLabel_ = new QLabel(QStringLiteral("00:00:00:00"), row);
    timeLabel_->resize(120, kControlRowHeight);
    _playControlView = row;
    updatePlayerButtonImage();
}

QWidget* OVPlayViewCtrlStandIn::view() {
    loadView();
    return view_;
}

void OVPlayViewCtrlStandIn::initPlayerObject(std::shared_ptr<NRBasePlayer> player,
                                             bool isMediaPlayer) {
    StandInCallLog::record(QStringLiteral("Player.initPlayerObject(%1)").arg(isMediaPlayer));
    loadView();
    _player = std::move(player);
    // A null player is still stored; every later call checks _player before using it.
    if (!_player)
        return;
    _player->setShowOrignMediaProgress(!isMediaPlayer);
    // The player gets the background widget's size at this moment, and setPlayerFrame resizes it
    // later.
    _player->addPlayer(QRectF(QPointF(0, 0), playerBkgView_->size()), playerBkgView_);
    _player->setDelegate(this);
}

void OVPlayViewCtrlStandIn::setPlayerFrame(const QRectF& rect) {
    StandInCallLog::record(QStringLiteral("Player.setPlayerFrame(%1, %2, %3, %4)")
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height()));
    loadView();
    // The rect uses y-up coordinates and is converted against the parent's height; with no parent,
    // view_ keeps its geometry but the background and player are still resized.
    if (QWidget* parent = view_->parentWidget())
        view_->setGeometry(YUpGeometry::toQt(rect, parent->height()).toRect());
    playerBkgView_->setGeometry(0, 0, int(rect.width()), int(rect.height()));
    if (_player) {
        _player->setFrame(QRectF(0, 0, rect.width(), rect.height()));
        _player->seek(_player->progress());
        _player->update();
    }
    if (_playControlView) {
        if (QWidget* parent = _playControlView->parentWidget())
            _playControlView->setGeometry(0, parent->height() - kControlRowHeight, parent->width(),
                                          kControlRowHeight);
        const int w = _playControlView->width();
        // e.g. a 400 px row puts the 32 px button at (184, 4).
        playButton_->move((w - kPlayButtonSide) / 2, (kControlRowHeight - kPlayButtonSide) / 2);
        timeLabel_->move(12, 0);
    }
}

void OVPlayViewCtrlStandIn::setPlayerMediaResource(const std::shared_ptr<NRMediaObject>& obj) {
    StandInCallLog::record(QStringLiteral("Player.setPlayerMediaResource(%1)")
                               .arg(obj ? QStringLiteral("clip") : QStringLiteral("none")));
    // Clearing first detaches the old clip and resets the time label, even when obj is null.
    clearPlyerResource();
    _mediaObj = obj;
    if (_player) {
        _player->setPlayMediaObject(obj);
        _player->update();
    }
    if (obj) {
        // Adding 0.05 before truncating rounds up only rates within 0.05 of the next integer:
        // 29.97 gives 30, 23.976 gives 24, 29.94 gives 29.
        frameRate_ = static_cast<int32_t>(obj->frameRate() + 0.05);
        if (_player)
            _player->setFrameRate(frameRate_);
    }
    updatePlayerButtonImage();
}

void OVPlayViewCtrlStandIn::clearPlyerResource() {
    _mediaObj.reset();
    if (_player) {
        _player->setPlayMediaObject(nullptr);
        _player->update();
    }
    updatePlayerButtonImage();
    if (timeLabel_)
        timeLabel_->setText(QStringLiteral("00:00:00:00"));
}

void OVPlayViewCtrlStandIn::updatePlayerButtonImage() {
    if (!playButton_)
        return;
    // The button shows pause only while playing, and it is disabled while no clip is set.
    const bool playing = _player && _player->playerStatus() == NRPlayerStatusPlaying;
    playButton_->setImage(ImageStore::named(playing ? "pause_normal" : "play_normal"));
    playButton_->setAlternateImage(ImageStore::named(playing ? "pause_down" : "play_down"));
    playButton_->setEnabled(_mediaObj != nullptr);
}

void OVPlayViewCtrlStandIn::startPlay() {
    StandInCallLog::record(QStringLiteral("Player.startPlay()"));
    if (_player) {
        // A paused player resumes from its position; any other status starts play.
        if (_player->playerStatus() == NRPlayerStatusPaused)
            _player->resume();
        else
            _player->play();
    }
    updatePlayerButtonImage();
    if (_delegate)
        _delegate->playerStartOrPauseStatusChange();
}

void OVPlayViewCtrlStandIn::startLeftRightTwoMode() {
    StandInCallLog::record(QStringLiteral("Player.startLeftRightTwoMode()"));
}

void OVPlayViewCtrlStandIn::endLeftRightTwoMode() {
    StandInCallLog::record(QStringLiteral("Player.endLeftRightTwoMode()"));
}

void OVPlayViewCtrlStandIn::clickPlay() {
    // Clicks do nothing until both a player and a clip are set.
    if (!_player || !_mediaObj)
        return;
    if (_player->playerStatus() == NRPlayerStatusPlaying) {
        _player->pause();
        updatePlayerButtonImage();
        if (_delegate)
            _delegate->playerStartOrPauseStatusChange();
        return;
    }
    if (_beforPlayIsNeedPreTreatment) {
        if (_delegate)
            _delegate->startPreTreatment();
        return;
    }
    startPlay();
}

void OVPlayViewCtrlStandIn::playerProgressChanged(double position, const QString& stringTime) {
    if (timeLabel_)
        timeLabel_->setText(stringTime);
    // The delegate is not told about progress while the player is stopped.
    if (_player && _player->playerStatus() != NRPlayerStatusStopped && _delegate)
        _delegate->playerProgressIsChanged(position);
}

void OVPlayViewCtrlStandIn::playerStoped(bool wasPlaying) {
    // Rewinds to the first frame only if the player was playing when it stopped.
    if (wasPlaying && _player)
        _player->stopToFirstFrame();
    updatePlayerButtonImage();
    if (_delegate)
        _delegate->playerStopped();
}

QString OVPlayViewCtrlStandIn::timeText() const {
    return timeLabel_ ? timeLabel_->text() : QString();
}
