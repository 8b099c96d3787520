#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "Modal/TimelineRuler.h"

class NRMediaObject;

// The filmstrip controller's calls into its owner.
class FilmStripViewCtrlDelegateStandIn {
  public:
    virtual ~FilmStripViewCtrlDelegateStandIn() = default;
    // Paths dropped on the time ruler.
    virtual void filmViewWillAddFile(const QStringList& paths) = 0;
    virtual void fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>& obj) = 0;
};

// Stands in for the filmstrip view: its mark-drawing settings and its redraw requests. It draws
// the strip's background and the playhead.
class FilmStripViewStandIn : public QWidget {
  public:
    enum TrimMarkDrawType { InSideDraw = 0, MidSideDraw = 1, OutSideDraw = 2 };
    explicit FilmStripViewStandIn(QWidget* parent = nullptr);

    TrimMarkDrawType trimMarkDrawType = OutSideDraw;
    double trimMarkDrawSideWidth = 10;
    bool fillTrimAlpha = false;

    QRectF visibleRect() const { return QRectF(rect()); }
    void setNeedsDisplayInRect(const QRectF& rect);
    int redrawRequests() const { return redrawRequests_; }

    // Drawn: the clip's name and the playhead at `playheadX` (pixels from time zero).
    QString caption;
    double playheadX = 0;
    double timeZeroX = 0;

    // Drops of files: whether these paths may be dropped now, and what to do with them.
    std::function<bool(const QStringList&)> acceptsFiles;
    std::function<void(const QStringList&)> filesDropped;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    int redrawRequests_ = 0;
};

// Stands in for the time ruler view: it carries the ruler.
struct TimeScaleViewStandIn {
    TimelineRuler ruler;
};

// Stands in for the filmstrip controller until the real one lands. Main thread.
class FilmStripViewCtrlStandIn {
  public:
    explicit FilmStripViewCtrlStandIn(const QString& nibName);
    ~FilmStripViewCtrlStandIn();
    FilmStripViewCtrlStandIn(const FilmStripViewCtrlStandIn&) = delete;
    FilmStripViewCtrlStandIn& operator=(const FilmStripViewCtrlStandIn&) = delete;

    void loadView();
    QWidget* view();

    bool autoFitTimescale() const { return autoFitTimescale_; }
    void setAutoFitTimescale(bool fit);
    void setFilmStripMarginDist(double left, double right, double top, double bottom);
    std::shared_ptr<NRMediaObject> mediaObj() const { return mediaObj_; }
    void setMediaObj(const std::shared_ptr<NRMediaObject>& obj);
    // Seconds.
    void changeVernierPosition(double time);

    FilmStripViewCtrlDelegateStandIn* delegate = nullptr;
    QPointer<FilmStripViewStandIn> filmView;
    QSizeF filmViewThumbSize{105, 59};
    TimeScaleViewStandIn* timescaleView = &timescale_;

    double currentTime() const { return currentTime_; }
    // A drop is taken while no clip is open, for one file of an importable extension.
    bool acceptsDrop(const QStringList& paths) const;

  private:
    QString nibName_;
    TimeScaleViewStandIn timescale_;
    std::shared_ptr<NRMediaObject> mediaObj_;
    bool autoFitTimescale_ = false;
    double currentTime_ = 0;
};
