// Stands in for the export usage report until usage reporting lands: it records the values the
// export flow hands over and sends nothing.
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"

void OrvaneMainWndCtrl::exportDatasForGoogleAnalytic(
    const QString& destFileName, const QString& destFilePath, int64_t destFilesize,
    const QString& destFormat, double destDuration, const QString& destResilution,
    const QString& destFramerate, int32_t destFreezeCount, int32_t speedMarkCount) {
    StandInCallLog::record(QStringLiteral("ExportGA(%1, %2, %3, %4, %5, %6, %7, %8, %9)")
                               .arg(destFileName, destFilePath)
                               .arg(destFilesize)
                               .arg(destFormat)
                               .arg(destDuration)
                               .arg(destResilution, destFramerate)
                               .arg(destFreezeCount)
                               .arg(speedMarkCount));
}
