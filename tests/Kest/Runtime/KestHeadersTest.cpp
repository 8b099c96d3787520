// Every engine interface header compiles on its own and together, and the identifiers differ.
#include "Kest/IDecMgr.h"
#include "Kest/IKestCubeLUT.h"
#include "Kest/IKestFactory.h"
#include "Kest/IKestFreeze.h"
#include "Kest/IKestLightRoomProcessor.h"
#include "Kest/IKestMarkBook.h"
#include "Kest/IKestMarkdown.h"
#include "Kest/IKestMediaEncoder.h"
#include "Kest/IKestPlayer.h"
#include "Kest/IKestProperties.h"
#include "Kest/IKestRepair.h"
#include "Kest/IKestTask.h"
#include "Kest/IKestTaskDelegate.h"
#include "Kest/IKestTimelineBase.h"
#include "Kest/IMediaInfo.h"
#include "Kest/IPlayerView.h"
#include "Kest/IPlayerViewMgr.h"
#include "Kest/ISnapshotStream.h"
#include "Kest/KestComPtr.h"
#include "Kest/KestKey.h"
#include "Kest/KestRuntime.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KestHeaders, IdentifiersAreDistinct) {
    const std::vector<GUID> ids = {
        IID_IUnknown,          IID_IKestFactory,   IID_IKestProperties,
        IID_IKestTimelineBase, IID_IKestMarkBook,  IID_IKestMarkdown,
        IID_IKestFreeze,       IID_IKestRepair,    IID_IKestLightRoomProcessor,
        IID_IKestCubeLUT,      IID_IKestTask,      IID_IKestTaskDelegate,
        IID_IKestPlayer,       IID_IPlayerViewMgr, IID_IPlayerView,
        IID_IKestMediaEncoder, IID_IDecMgr,        IID_IMediaInfo,
        IID_ISnapshotStream,   CLSID_CKestFactory, CLSID_CDecMgr,
        CLSID_CSnapshotStream};
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            EXPECT_NE(ids[i], ids[j]) << i << " " << j;
        }
    }
}
