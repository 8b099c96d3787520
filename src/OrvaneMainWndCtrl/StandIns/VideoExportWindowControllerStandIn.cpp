/*
 * Builds the export settings window, parses its resolution and frame-rate texts, and finds a free
 * output name. makeWindow creates the controls and awakeFromNib fills the frame-rate list. OK,
 * Cancel and the close button all go through end, which copies the controls into the optional
 * fields once. getExportFileName reads those fields, so it reflects the choices from that copy.
 */
#include "OrvaneMainWndCtrl/StandIns/VideoExportWindowControllerStandIn.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include "Platform/Folders.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Tools/QLUsefulFunctions.h"

namespace {
// This text is shown untranslated in both pop-ups and compared by exact text in both parsers, so
// the items and this constant must stay identical.
const QString kSameAsSource = QStringLiteral("Same as Source");
}  // namespace

VideoExportWindowControllerStandIn::VideoExportWindowControllerStandIn(const QString& nibName)
    : WindowController(nibName) {}

VideoExportWindowControllerStandIn::~VideoExportWindowControllerStandIn() = default;

QWidget* VideoExportWindowControllerStandIn::makeWindow() {
    auto* w = new QWidget;
    w->setWindowTitle(L10n::tr("Export"));
    w->resize(420, 220);
    auto* form = new QFormLayout(w);
    fileNameTextFiled = new QLineEdit(w);
    form->addRow(L10n::tr("Name:"), fileNameTextFiled);
    auto* folderRow = new QHBoxLayout;
    folderField = new QLineEdit(Folders::movies(), w);
    auto* browse = new QPushButton(QStringLiteral("..."), w);
    // The connections use the window as context, so they go when it is destroyed; a cancelled
    // folder pick leaves the field as it was.
    QObject::connect(browse, &QPushButton::clicked, w, [this] {
        if (auto folder = repickFolder(folderField->text(), std::nullopt, window()))
            folderField->setText(*folder);
    });
    folderRow->addWidget(folderField, 1);
    folderRow->addWidget(browse);
    form->addRow(L10n::tr("Save to:"), folderRow);
    formatPopUp = new QComboBox(w);
    formatPopUp->addItems({QStringLiteral("MP4"), QStringLiteral("MOV")});
    form->addRow(L10n::tr("Format:"), formatPopUp);
    resolutionPopUp = new QComboBox(w);
    resolutionPopUp->addItems({kSameAsSource, QStringLiteral("1920x1080"),
                               QStringLiteral("1280x720"), QStringLiteral("640x360")});
    form->addRow(L10n::tr("Resolution:"), resolutionPopUp);
    frameRatePopUp = new QComboBox(w);
    form->addRow(L10n::tr("Frame Rate:"), frameRatePopUp);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(L10n::tr("Cancel"), w);
    auto* ok = new QPushButton(L10n::tr("OK"), w);
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, w, [this] { clickCancel(); });
    QObject::connect(ok, &QPushButton::clicked, w, [this] { clickOK(); });
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    form->addRow(buttons);
    return w;
}

void VideoExportWindowControllerStandIn::awakeFromNib() {
    loadFrameRatePopButtonMenu();
}

void VideoExportWindowControllerStandIn::loadFrameRatePopButtonMenu() {
    if (!frameRatePopUp)
        return;
    // Keeps the chosen rate across the rebuild: "25 fps" is found again, while a first fill keeps
    // an empty text that is not found and falls back to index 0, Same as Source.
    const QString kept = frameRatePopUp->currentText();
    frameRatePopUp->clear();
    frameRatePopUp->addItems({kSameAsSource, QStringLiteral("24 fps"), QStringLiteral("25 fps"),
                              QStringLiteral("30 fps"), QStringLiteral("50 fps"),
                              QStringLiteral("60 fps")});
    const int index = frameRatePopUp->findText(kept);
    frameRatePopUp->setCurrentIndex(index < 0 ? 0 : index);
}

QString VideoExportWindowControllerStandIn::getExportFileName() const {
    QString name = fileNameTextFiled ? fileNameTextFiled->text().trimmed() : QString();
    if (name.isEmpty())
        name = L10n::tr("My Video");
    const QString folder = outPutSaveFolderPath.value_or(QString());
    // The folder and extension come from the last read choices; a format of MOV gives mov, and
    // none gives mp4.
    const QString extension = _formatStringValue.value_or(QStringLiteral("mp4")).toLower();
    auto taken = [&](const QString& base) {
        const QFileInfo info(QStringLiteral("%1/%2.%3").arg(folder, base, extension));
        return info.exists() && !info.isDir();
    };
    if (!taken(name))
        return name;
    // Counts up from 1: with Trip.mp4 and Trip-1.mp4 present, Trip-2 is returned. A directory of
    // that name does not count as taken.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1-%2").arg(name).arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

QSizeF VideoExportWindowControllerStandIn::getResolutionStringToSize(const QString& value) const {
    if (value == kSameAsSource)
        return _sourceResolution.value_or(QSizeF(1080, 720));
    // Only the whole text is matched: "1280x720" gives 1280 x 720, but "1280 x 720" gives 0 x 0.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(value);
    if (!m.hasMatch())
        return QSizeF(0, 0);
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

double VideoExportWindowControllerStandIn::getFrameRateStringToDouble(const QString& value) const {
    if (value == kSameAsSource)
        return _sourceFramerate.value_or(30.0);
    static const QRegularExpression pattern(QStringLiteral("^([0-9.]+) fps$"));
    const QRegularExpressionMatch m = pattern.match(value);
    bool ok = false;
    // The pattern admits text such as 1.2.3, whose conversion fails and falls back to 30, just
    // like a non-match.
    const double rate = m.hasMatch() ? m.captured(1).toDouble(&ok) : 0;
    return ok ? rate : 30.0;
}

void VideoExportWindowControllerStandIn::readChoices() {
    // Before makeWindow there are no controls and the fields keep their values; the pop-ups are
    // assumed to exist whenever the folder field does, as makeWindow makes them together.
    if (!folderField)
        return;
    const QString folder = folderField->text().trimmed();
    // An empty folder becomes unset rather than an empty string.
    outPutSaveFolderPath = folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    _formatStringValue = formatPopUp->currentText();
    _resolutionStringValue = resolutionPopUp->currentText();
    _framerateStringValue = frameRatePopUp->currentText();
}

void VideoExportWindowControllerStandIn::clickOK() {
    end(ModalRunner::kStopResponse);
}

void VideoExportWindowControllerStandIn::clickCancel() {
    end(ModalRunner::kAbortResponse);
}

bool VideoExportWindowControllerStandIn::windowShouldClose() {
    end(ModalRunner::kAbortResponse);
    // Closing goes ahead once the run has been ended as a cancel.
    return true;
}

// Reads the choices and ends this window's own run, once; the window hides either way.
void VideoExportWindowControllerStandIn::end(int code) {
    if (answered_)
        return;
    answered_ = true;
    readChoices();
    orderOut();
    // Only a modal run showing this window is stopped, so a run belonging to another window, or a
    // window shown without one, is left alone.
    if (isWindowLoaded() && ModalRunner::current().modalWindow() == window())
        ModalRunner::current().stopModalWithCode(code);
}
