// Every engine interface header compiles on its own and together, and the identifiers differ.
#include "Kest/Runtime/IDecMgr.h"
#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestFreeze.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/IKestMarkBook.h"
#include "Kest/Runtime/IKestMarkdown.h"
#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Kest/Runtime/IKestPlayer.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestRepair.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/IKestTaskDelegate.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/IPlayerView.h"
#include "Kest/Runtime/IPlayerViewMgr.h"
#include "Kest/Runtime/ISnapshotStream.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestKey.h"
#include "Kest/Runtime/KestRuntime.h"

#include <gtest/gtest.h>

#include <vector>

// Each interface and class identifier, compared pairwise. A clash prints the two indexes into this
// list.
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
