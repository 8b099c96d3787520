#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <vector>

#include "Tools/TabSelectViewDataSource.h"
#include "Tools/TabselectViewDelegate.h"

class MaskView;
class QAbstractScrollArea;
class TabCheckButtom;
class TabSelectButton;

// The expandable section list: one 26-point header per section and, below an expanded header,
// that section's content view; collapsed contents take no space. Laid out from the top, at
// least as tall as its enclosing scroll area's viewport, rebuilt whenever its parent is resized.
// While disabled (and isUseMake) a translucent mask covers it and swallows clicks. With no
// sections it draws two empty-state texts.
//
// Ownership: headers, check boxes and the mask are the list's; the content views stay the data
// source's: the list shows them while laid out and never deletes them (it hands back those
// still parented to it when it is destroyed). Data source and delegate are not owned and must
// outlive the list or be cleared. Delegates may call reloadData() from inside their callbacks:
// replaced headers are deleted later, never under their own click. Main thread.
class TabSelectView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kHeaderHeight = 26;
    // Where a header's check box stands (flipped, in the header) and its added width.
    static inline const QRectF kCheckBoxFrame{32, 4, 180, 18};
    static constexpr double kCheckBoxExtraWidth = 40;
    static inline const QPointF kTriangleOrigin{18, 9};

    // A text with the font, colour and alignment to draw it in.
    struct AttributedTitle {
        QString string;
        QFont font;
        QColor color;
        Qt::Alignment alignment = Qt::AlignHCenter;
        QSizeF size() const;  // unbounded, single paragraph
    };

    // One section for the pure layout: its content's height (0 for none) and expanded flag.
    struct SectionGeometry {
        double contentHeight = 0;
        bool expanded = true;
    };
    // Where a section's header and content stand, y-up in the list.
    struct SectionLayout {
        QRectF header;
        QRectF content;
        bool contentShown = false;
    };

    explicit TabSelectView(QWidget* parent = nullptr);
    ~TabSelectView() override;

    TabSelectViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TabSelectViewDataSource* dataSource) { dataSource_ = dataSource; }
    TabselectViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TabselectViewDelegate* delegate) { delegate_ = delegate; }

    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<QColor> color);

    // Disabling puts a fresh mask on top when isUseMake; enabling removes it. A new list is
    // disabled until its owner enables it.
    void setIsEnable(bool enable);
    bool isEnable() const { return isEnable_; }
    bool isUseMake() const { return isUseMask_; }
    void setIsUseMake(bool useMask) { isUseMask_ = useMask; }

    // Rebuilds headers, contents, height and mask from the data source.
    void reloadData();

    // Position of `object` among the headers; -1 when it is none of them.
    qsizetype tabButtonIndexOfObject(const QObject* object) const;
    // Position of the first header equal to `button`, or -1.
    int64_t indexOfButton(const QObject* button) const;

    static AttributedTitle getTitleAttributedString(const QString& string, double fontSize,
                                                    const QColor& fontColor);

    // The headers in section order, the height of the last rebuild, the empty-state flag and
    // the mask now shown (null when none).
    const QList<TabSelectButton*>& buttons() const { return buttonArray_; }
    float totalHeight() const { return totalHeight_; }
    bool isNeedDrawTip() const { return isNeedDrawTip_; }
    MaskView* maskView() const { return maskView_; }

    // --- pure geometry (y-up) ---
    // The height of all headers and expanded contents, raised to `scrollHeight`.
    static float totalHeightFor(const std::vector<SectionGeometry>& sections, double scrollHeight);
    // The layout from the top of a list `listHeight` tall and `width` wide.
    static std::vector<SectionLayout> layoutSections(float listHeight, double width,
                                                     const std::vector<SectionGeometry>& sections);
    // The two empty-state text rectangles for the list's bounds and the first text's size.
    static std::pair<QRectF, QRectF> emptyStateRects(const QSizeF& bounds,
                                                     const QSizeF& firstTextSize);

    // Header and check-box actions (the header or box is the sender).
    void clickExpandListBtn(TabSelectButton* sender);
    void clickEnable(TabCheckButtom* sender);
    // Rebuilds when `object` is the list's parent (its frame changed).
    void doTabViewBoundsChanged(QObject* object);

    // The part of the list that its ancestors leave uncovered, y-up in the list's own
    // coordinates; the zero rectangle when nothing of it shows.
    QRectF visibleRect() const;
    // Scrolls the enclosing scroll area so that `point` (y-up, in the list) becomes the bottom-left
    // corner of what shows, as far as the scroll range allows. Nothing outside a scroll area.
    void scrollPoint(const QPointF& point);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void rebuild();
    void drawAllItems();
    void trackingMouseMoveInButton(const QPointF& listPos);
    void removeAllSubviews();
    void watchForHover(QWidget* child);
    void observeParent(bool observe);
    QAbstractScrollArea* enclosingScrollView() const;
    bool isExpanded(int64_t index);

    QPointer<QWidget> observedParent_;
    bool observingFrames_ = false;
    bool rebuilding_ = false;
    bool rebuildRequested_ = false;
    TabSelectViewDataSource* dataSource_ = nullptr;
    TabselectViewDelegate* delegate_ = nullptr;
    float totalHeight_ = 0;
    QList<TabSelectButton*> buttonArray_;
    QList<QPointer<QWidget>> contentViews_;
    bool isNeedDrawTip_ = false;
    bool isEnable_ = false;
    bool isUseMask_ = true;
    MaskView* maskView_ = nullptr;
    std::optional<QColor> backgroundColor_;
};
