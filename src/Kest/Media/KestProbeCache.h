#pragma once

// One probe per file. Every reader of a clip (timeline, decoder manager, snapshot stream, frame
// sources opened by path) asks here, so a file is probed once while anyone holds its probe: for a
// container without a complete index each probe reads the whole file. The cache holds probes
// weakly; a probe goes with its last user, and a file changed since it was probed (another
// size, time or file at the path) is probed anew. Concurrent first asks for one path make one
// probe; the others wait for it.
//
// Thread contract: any thread.

#include <memory>
#include <string>

#include "Kest/Media/KestMediaProbe.h"

class KestProbeCache {
  public:
    // The shared probe of `path`; null where KestMediaProbe::open answers null (a failure is
    // not kept: the next ask tries again).
    static std::shared_ptr<const KestMediaProbe> probe(const std::string& path);
};
