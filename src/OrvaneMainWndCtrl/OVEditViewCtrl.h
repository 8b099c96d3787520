#pragma once

#include <QPointer>
#include <QString>

class QLBackgroundView;
class QWidget;

// The edit area's controller: no state of its own beyond its view, which holds the page buttons
// and the box that shows the current panel. Main thread.
class OVEditViewCtrl {
  public:
    explicit OVEditViewCtrl(const QString& nibName);
    ~OVEditViewCtrl();
    OVEditViewCtrl(const OVEditViewCtrl&) = delete;
    OVEditViewCtrl& operator=(const OVEditViewCtrl&) = delete;

    void loadView();
    QWidget* view();

  private:
    QString nibName_;
    QPointer<QWidget> view_;
};
