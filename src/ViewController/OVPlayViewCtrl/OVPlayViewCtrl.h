#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Modal/NRBasePlayer.h"
#include "Tools/ImageButton.h"
#include "ViewController/OVPlayViewCtrl/OVPlayerViewCtrlDelegate.h"
#include "ViewController/OVPlayViewCtrl/PlayActionButton.h"
#include "ViewController/OVPlayViewCtrl/PlayerBkgView.h"

class NRMediaObject;

// The preview area of the main window: the engine's picture on a dark background, a control row
// (Play/Pause, previous and next frame, hidden in- and out-point buttons, a time label) and the
// "Before"/"After" captions of the colour panel's split comparison. It owns no engine code: the
// owner hands it one player, loads and clears clips, places it, and answers through
// OVPlayerViewCtrlDelegate. It is the player's delegate and turns its reports into button
// states, the time text and calls to the owner.
//
// Main thread. The view is built on first use of view(). Calls that drive the player before one
// is bound do nothing.
class OVPlayViewCtrl : public QObject, public NRMediaPlayerDelegate {
    Q_OBJECT
  public:
    static constexpr int kControlRowHeight = 40;

    explicit OVPlayViewCtrl(const QString& nibName = QStringLiteral("OVPlayViewCtrl"),
                            QObject* parent = nullptr);
    ~OVPlayViewCtrl() override;

    // The view (the background view fills it; the control row starts at its bottom, and the
    // owner may move it elsewhere), built and set up on first use.
    QWidget* view();
    // Always "OVPlayViewCtrl", whatever name the controller was made with.
    QString nibName() const { return QStringLiteral("OVPlayViewCtrl"); }

    // Not owned; the owner clears it before it goes.
    OVPlayerViewCtrlDelegate* _delegate = nullptr;
    std::shared_ptr<NRBasePlayer> _player;
    std::shared_ptr<NRMediaObject> _mediaObj;
    // True: Play asks the owner to pre-render instead of playing.
    bool _beforPlayIsNeedPreTreatment = false;
    int64_t _framerate = 25;

    // Outlets (null before the view is built).
    QPointer<PlayerBkgView> _playerView;
    QPointer<QWidget> _playControlView;
    QPointer<ImageButton> _playBtn;
    QPointer<PlayActionButton> _backFrameBtn;
    QPointer<PlayActionButton> _nextFrameBtn;
    QPointer<QLabel> _playerTimeTxtField;
    QPointer<ImageButton> _skStartBtn;
    QPointer<ImageButton> _skEndBtn;
    QPointer<QLabel> _leftColorTipField;
    QPointer<QLabel> _rightColorTipField;
    QPointer<QWidget> _leftColorTipView;
    QPointer<QWidget> _rightColorTipView;

    OVPlayerViewCtrlDelegate* delegate() const { return _delegate; }
    void setDelegate(OVPlayerViewCtrlDelegate* delegate) { _delegate = delegate; }
    bool beforPlayIsNeedPreTreatment() const { return _beforPlayIsNeedPreTreatment; }
    void setBeforPlayIsNeedPreTreatment(bool need) { _beforPlayIsNeedPreTreatment = need; }
    int64_t framerate() const { return _framerate; }
    // Stores the rate and gives it to the player for its time text.
    void setFramerate(int64_t rate);
    QWidget* playControlView() const { return _playControlView; }

    // Binds the engine player (once): progress in source frames unless `isMediaPlayer`.
    void initPlayerObject(std::shared_ptr<NRBasePlayer> player, bool isMediaPlayer);
    // Loads a clip (none unloads).
    void setPlayerMediaResource(std::shared_ptr<NRMediaObject> mediaObj);
    // Loads a clip made from a file-information dictionary.
    void setPlayerResource(const std::optional<QVariantMap>& dictionary);
    void clearPlyerResource();
    // Places the view at `rect` (the parent's Qt coordinates) and the picture over all of it.
    void setPlayerFrame(const QRectF& rect);

    // Actions.
    void playClick();
    void startPlay();
    void backFrameClick();
    void nextFrameClick();

    void pausePlayer();
    void updatePlayer();
    void playerIsRealPause();
    void seekPlayer(double currentTime);
    int32_t currentPlayerStatus() const;
    double currentPlayingDuration() const;
    double playerCurrentProgress() const;

    void updatePlayerButtonState();
    void updatePlayerButtonImage();
    void adjustPlayerControlButtonPosition();
    void startLeftRightTwoMode();
    void endLeftRightTwoMode();
    void showPlayerCurrentProgressTime(const QString& text);
    // Seconds as "hh:mm:ss:ff" at the clip's frame rate (the player's text has the same rule).
    QString stringWithTime(double time) const;
    void setNeedShowSkStartAndEndButton(bool show);
    void setSkButtonEnable(bool skStEnable, bool skEndEnable);
    void setSkStartBtnTarget(std::function<void()> action);
    void setSkEndBtnTarget(std::function<void()> action);
    void initUI();

    // ---- NRMediaPlayerDelegate ----
    void playerProgressChanged(double progress, const QString& stringTime) override;
    void playerStoped(bool wasPlaying) override;
    bool respondsToPlayerStoped() const override { return true; }

  private:
    void loadView();
    void awakeFromNib();
    void loadClip(std::shared_ptr<NRMediaObject> mediaObj);

    QPointer<QWidget> view_;
    std::function<void()> skStartAction_;
    std::function<void()> skEndAction_;
};
