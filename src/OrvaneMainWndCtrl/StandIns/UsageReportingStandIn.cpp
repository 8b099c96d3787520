/*
 * Two process-wide objects, each made on first use, that log what would be reported and send
 * nothing. The tracker set-up keeps every field and counts the calls, but logs only the app name,
 * version and language.
 */
#include "OrvaneMainWndCtrl/StandIns/UsageReportingStandIn.h"

#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"

GoogleAnalyticsStandIn& GoogleAnalyticsStandIn::shared() {
    static GoogleAnalyticsStandIn instance;
    return instance;
}

void GoogleAnalyticsStandIn::setDataAnalyticsTrackerID(const QString& trackerID,
                                                       const QString& clientID,
                                                       const QString& appName,
                                                       const QString& appVersion,
                                                       const QString& currentLanguage) {
    // Each call replaces the whole set-up, so no field from an earlier call survives.
    tracker = Tracker{trackerID, clientID, appName, appVersion, currentLanguage};
    ++setUps;
    StandInCallLog::record(QStringLiteral("GoogleAnalytics.setDataAnalyticsTrackerID(%1, %2, %3)")
                               .arg(appName, appVersion, currentLanguage));
}

ImportGADataCollectStandIn& ImportGADataCollectStandIn::sharedInstance() {
    static ImportGADataCollectStandIn instance;
    return instance;
}

void ImportGADataCollectStandIn::collectImportFileFinishInfo(
    int type, const std::shared_ptr<NRTimelineObject>& object) {
    // The clip is logged only as clip or none.
    StandInCallLog::record(QStringLiteral("ImportGA.collectImportFileFinishInfo(%1, %2)")
                               .arg(type)
                               .arg(object ? QStringLiteral("clip") : QStringLiteral("none")));
}

void ImportGADataCollectStandIn::collectImportFileFailed(int type,
                                                         const QStringList& arrFailedFiles) {
    // Failed files are joined with commas inside brackets: a.mp4 and b.mov log as [a.mp4, b.mov],
    // and an empty list logs as [].
    StandInCallLog::record(QStringLiteral("ImportGA.collectImportFileFailed(%1, [%2])")
                               .arg(type)
                               .arg(arrFailedFiles.join(QStringLiteral(", "))));
}
