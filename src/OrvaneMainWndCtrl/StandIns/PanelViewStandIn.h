#pragma once

#include <QLabel>
#include <QString>

#include "Tools/QLBackgroundView.h"

// What the stand-in panels show: the panel's name over a few lines of its values, greyed while
// the panel is disabled.
class PanelViewStandIn : public QLBackgroundView {
  public:
    PanelViewStandIn(const QString& objectName, const QString& title);
    void setLines(const QString& lines);
    QString lines() const { return lines_->text(); }

  private:
    QLabel* lines_;
};

// Stands in for a panel's section list: the panels reload it after each binding.
class SectionListStandIn {
  public:
    explicit SectionListStandIn(QString owner) : owner_(std::move(owner)) {}
    void reloadData();
    int reloads() const { return reloads_; }

  private:
    QString owner_;
    int reloads_ = 0;
};
