/*
 * Builds a bold title over a word-wrapped text label on a light grey background, with a stretch
 * keeping both at the top; SectionListStandIn only counts its reloads and logs each one under its
 * owner's name.
 */
#include "OrvaneMainWndCtrl/StandIns/PanelViewStandIn.h"

#include <QVBoxLayout>

#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"

PanelViewStandIn::PanelViewStandIn(const QString& objectName, const QString& title) {
    setObjectName(objectName);
    setBackgroundColor(QColor(250, 250, 250));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    lines_ = new QLabel(this);
    lines_->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(lines_);
    layout->addStretch(1);
}

void PanelViewStandIn::setLines(const QString& lines) {
    lines_->setText(lines);
}

void SectionListStandIn::reloadData() {
    ++reloads_;
    StandInCallLog::record(owner_ + QStringLiteral(".reloadData()"));
}
