#pragma once

#include <QWidget>

// A plain view offered for section contents; it draws nothing of its own. Main thread.
class AboutTabView : public QWidget {
    Q_OBJECT
  public:
    explicit AboutTabView(QWidget* parent = nullptr) : QWidget(parent) {}
};
