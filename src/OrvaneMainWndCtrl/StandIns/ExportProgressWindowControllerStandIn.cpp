/*
 * Builds the export progress window with a percentage label, a bar and Cancel, and ends the export
 * once. Converter progress updates the label and bar until an outcome is recorded. Finishing,
 * failing, Cancel and the close button all go through end(), which keeps the first outcome, hides
 * the window and, when this window is the runner's current modal window, aborts the modal run.
 */
#include "OrvaneMainWndCtrl/StandIns/ExportProgressWindowControllerStandIn.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "Modal/NRBaseConverter.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"

ExportProgressWindowControllerStandIn::ExportProgressWindowControllerStandIn(const QString& nibName)
    : WindowController(nibName) {}

ExportProgressWindowControllerStandIn::~ExportProgressWindowControllerStandIn() = default;

QWidget* ExportProgressWindowControllerStandIn::makeWindow() {
    auto* w = new QWidget;
    w->setWindowTitle(L10n::tr("Export"));
    w->resize(360, 120);
    auto* layout = new QVBoxLayout(w);
    percentLabel_ = new QLabel(QStringLiteral("0%"), w);
    bar_ = new QProgressBar(w);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    auto* cancel = new QPushButton(L10n::tr("Cancel"), w);
    // The window is the connection's context, so the lambda is dropped when the window is
    // destroyed.
    QObject::connect(cancel, &QPushButton::clicked, w, [this] { clickCancel(); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    layout->addWidget(percentLabel_);
    layout->addWidget(bar_);
    layout->addLayout(row);
    return w;
}

bool ExportProgressWindowControllerStandIn::windowShouldClose() {
    clickCancel();
    return true;
}

void ExportProgressWindowControllerStandIn::converterProgressChanged(int percent) {
    // Once an outcome is set, late progress is ignored; the label pointer is null before the
    // window is built or after it is destroyed.
    if (!outcome_.isEmpty() || !percentLabel_)
        return;
    percentLabel_->setText(QStringLiteral("%1%").arg(percent));
    bar_->setValue(percent);
}

void ExportProgressWindowControllerStandIn::converterFinished() {
    // Sets 100% before end() because any progress after the outcome is recorded is ignored.
    converterProgressChanged(100);
    end(QStringLiteral("finished"));
}

void ExportProgressWindowControllerStandIn::converterFailed() {
    end(QStringLiteral("failed"));
}

void ExportProgressWindowControllerStandIn::clickCancel() {
    if (!outcome_.isEmpty())
        return;
    if (_losslessCopyConverter)
        _losslessCopyConverter->stop();
    end(QStringLiteral("cancelled"));
}

void ExportProgressWindowControllerStandIn::end(const QString& outcome) {
    if (!outcome_.isEmpty())
        return;
    outcome_ = outcome;
    orderOut();
    // Aborts only when this window is the one being run modally, so a different modal session
    // keeps running.
    if (isWindowLoaded() && ModalRunner::current().modalWindow() == window())
        ModalRunner::current().abortModal();
}

QString ExportProgressWindowControllerStandIn::progressText() const {
    return percentLabel_ ? percentLabel_->text() : QString();
}
