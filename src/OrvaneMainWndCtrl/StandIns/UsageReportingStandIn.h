#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class NRTimelineObject;

// Stands in for the web-analytics wrapper until usage reporting lands: it keeps the tracker's
// last set-up and sends nothing. Main thread.
class GoogleAnalyticsStandIn {
  public:
    static GoogleAnalyticsStandIn& shared();

    void setDataAnalyticsTrackerID(const QString& trackerID, const QString& clientID,
                                   const QString& appName, const QString& appVersion,
                                   const QString& currentLanguage);

    struct Tracker {
        QString trackerID, clientID, appName, appVersion, currentLanguage;
    };
    // The last set-up, and how many there were.
    Tracker tracker;
    int setUps = 0;
};

// Stands in for the import usage collector: it records and sends nothing. Main thread.
class ImportGADataCollectStandIn {
  public:
    static ImportGADataCollectStandIn& sharedInstance();

    void collectImportFileFinishInfo(int type, const std::shared_ptr<NRTimelineObject>& object);
    void collectImportFileFailed(int type, const QStringList& arrFailedFiles);
};
