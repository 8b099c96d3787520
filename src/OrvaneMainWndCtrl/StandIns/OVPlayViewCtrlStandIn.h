#pragma once

#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>

#include "Modal/NRBasePlayer.h"
#include "OrvaneMainWndCtrl/StandIns/OVPlayerViewCtrlDelegateStandIn.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"

class NRMediaObject;
class QWidget;

// Stands in for the preview player controller until the real one lands: the player's view, a
// control row with Play and the time, and the operations the main window uses. It is the
// player's one delegate. Main thread.
class OVPlayViewCtrlStandIn : public NRMediaPlayerDelegate {
  public:
    explicit OVPlayViewCtrlStandIn(const QString& nibName);
    ~OVPlayViewCtrlStandIn() override;
    OVPlayViewCtrlStandIn(const OVPlayViewCtrlStandIn&) = delete;
    OVPlayViewCtrlStandIn& operator=(const OVPlayViewCtrlStandIn&) = delete;

    // Builds the view and the control row once.
    void loadView();
    QWidget* view();

    // Keeps the player, has it report source frames, makes its engine view inside the player
    // background and becomes its delegate.
    void initPlayerObject(std::shared_ptr<NRBasePlayer> player, bool isMediaPlayer);
    // `rect` is the player rectangle in the parent's y-up coordinates.
    void setPlayerFrame(const QRectF& rect);
    void setPlayerMediaResource(const std::shared_ptr<NRMediaObject>& mediaObj);
    void clearPlyerResource();
    void updatePlayerButtonImage();
    void startPlay();
    void startLeftRightTwoMode();
    void endLeftRightTwoMode();

    // NRMediaPlayerDelegate.
    void playerProgressChanged(double position, const QString& stringTime) override;
    void playerStoped(bool wasPlaying) override;
    bool respondsToPlayerStoped() const override { return true; }

    OVPlayerViewCtrlDelegateStandIn* _delegate = nullptr;
    std::shared_ptr<NRBasePlayer> _player;
    std::shared_ptr<NRMediaObject> _mediaObj;
    bool _beforPlayIsNeedPreTreatment = false;
    // The control row; the owner moves it into its play area.
    QPointer<QLBackgroundView> _playControlView;

    // Tests: the time text and the play button.
    QString timeText() const;
    ImageButton* playButton() const { return playButton_; }
    void clickPlay();

  private:
    QString nibName_;
    QPointer<QWidget> view_;
    QPointer<QWidget> playerBkgView_;
    QPointer<ImageButton> playButton_;
    QPointer<QLabel> timeLabel_;
    int32_t frameRate_ = 25;
};
