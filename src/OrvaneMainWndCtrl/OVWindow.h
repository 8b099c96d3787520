#pragma once

#include <QMainWindow>

// The main window. Its state (size, place) is neither saved nor restored between runs: the
// controller centres it at every start. Main thread.
class OVWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit OVWindow(QWidget* parent = nullptr);
};
