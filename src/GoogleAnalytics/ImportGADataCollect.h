#pragma once

#include <QString>
#include <QVariantList>
#include <cstdint>
#include <optional>

class NRMediaObject;

// Reports each finished import to usage reporting: the clip that opened, or each file that failed.
// Every event goes through GoogleAnalytics with the value 0. Main thread only; no state.
class ImportGADataCollect {
  public:
    static ImportGADataCollect& sharedInstance();

    // Type 0: the sibling trimming tool's categories; any other value: this tool's. Nothing is
    // sent without a clip.
    void collectImportFileFinishInfo(int type, const NRMediaObject* object);
    // One series of events per failed path, in list order; entries that are not texts, or paths
    // with no non-empty piece, are skipped.
    void collectImportFileFailed(int type, const QVariantList& arrFailedFiles);

    // The buckets, exposed for tests.
    static QString sizeBucket(double megabytes);
    static QString durationBucket(double minutes);
    // Empty when the area is not a finite number in the 64-bit range.
    static std::optional<QString> resolutionBucket(double width, double height);
    // Last non-empty piece of `path` split at "/", and of that name split at ".".
    static QString fileNameOf(const QString& path);
    static QString fileFormatOf(const QString& fileName);

  private:
    ImportGADataCollect() = default;
};
