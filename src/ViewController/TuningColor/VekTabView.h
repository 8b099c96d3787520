#pragma once

#include <QWidget>

// The content view of one colour-panel section, filled with grey 245. Its identifier (the
// object name) names the section ("Color", "3D LUT"); `isExpand` is the section's expanded flag.
// Main thread.
class VekTabView : public QWidget {
    Q_OBJECT
  public:
    explicit VekTabView(QWidget* parent = nullptr);

    bool isExpand() const { return isExpand_; }
    void setIsExpand(bool isExpand) { isExpand_ = isExpand; }
    QString identifier() const { return objectName(); }
    void setIdentifier(const QString& identifier) { setObjectName(identifier); }

    static inline const QColor kFillColor{245, 245, 245};

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool isExpand_ = true;
};
