/*
 * Binds one clip to the colour panel: binding turns the clip's 3D LUT parameter on and shows six
 * colour values read in one call, while unbinding disables the panel and shows "No clip". The
 * enabled flag is kept apart from the view, which follows it only while a clip is bound. Every
 * public call is logged.
 */
#include "OrvaneMainWndCtrl/StandIns/TuningColorControllerStandIn.h"

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"
#include "Platform/L10n.h"

TuningColorControllerStandIn::TuningColorControllerStandIn(const QString& nibName)
    : nibName_(nibName) {}

TuningColorControllerStandIn::~TuningColorControllerStandIn() {
    delete view_.data();
}

void TuningColorControllerStandIn::loadView() {
    if (view_)
        return;
    StandInCallLog::record(QStringLiteral("Color.loadView()"));
    view_ = new PanelViewStandIn(nibName_, L10n::tr("Color"));
    view_->setLines(L10n::tr("No clip"));
}

QWidget* TuningColorControllerStandIn::view() {
    loadView();
    return view_;
}

void TuningColorControllerStandIn::setColorTuningMediaObj(
    const std::shared_ptr<NRTimelineObject>& obj) {
    StandInCallLog::record(QStringLiteral("Color.setColorTuningMediaObj(%1)")
                               .arg(obj ? QStringLiteral("clip") : QStringLiteral("none")));
    obj_ = obj;
    loadView();
    if (!obj) {
        view_->setEnabled(false);
        view_->setLines(L10n::tr("No clip"));
        return;
    }
    // Writes to the clip on every bind, before its values are read.
    obj->setEditParam(true, QString::fromLatin1(OVEnable3DLUTKey));
    // Re-applies the kept flag, since an unbind disabled the view whatever the flag was.
    view_->setEnabled(enabled_);
    const QVariantMap v = obj->editParamsWithKeys(
        QStringList{OVBrightnessValueKey, OVContrastValueKey, OVSatuationValueKey,
                    OVTemperatureValueKey, OVTinitValueKey, OVVignetterValueKey});
    // Keys missing from the returned map read as 0 through toInt.
    view_->setLines(QStringLiteral("%1: %2\n%3: %4\n%5: %6\n%7: %8\n%9: %10\n%11: %12")
                        .arg(L10n::tr("Brightness"))
                        .arg(v.value(OVBrightnessValueKey).toInt())
                        .arg(L10n::tr("Contrast"))
                        .arg(v.value(OVContrastValueKey).toInt())
                        .arg(L10n::tr("Saturation"))
                        .arg(v.value(OVSatuationValueKey).toInt())
                        .arg(L10n::tr("Temperature"))
                        .arg(v.value(OVTemperatureValueKey).toInt())
                        .arg(L10n::tr("Tint"))
                        .arg(v.value(OVTinitValueKey).toInt())
                        .arg(L10n::tr("Vignette"))
                        .arg(v.value(OVVignetterValueKey).toInt()));
}

void TuningColorControllerStandIn::setIsEnableEditColorParameter(bool isEnable) {
    StandInCallLog::record(QStringLiteral("Color.setIsEnableEditColorParameter(%1)").arg(isEnable));
    if (enabled_ == isEnable)
        return;
    enabled_ = isEnable;
    // Without a clip the view stays disabled, and the new flag takes effect at the next bind.
    if (view_ && obj_)
        view_->setEnabled(isEnable);
}
