// The MP4 sample-table reader on any file: what it accepts has its keyframes inside the clip.
#include <cstddef>
#include <cstdint>

#include "Kest/Media/KestMp4SampleTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int track : {1, 2}) {
        const auto table = KestMp4SampleTable::readBytes(data, size, track);
        if (!table)
            continue;
        int64_t previous = -1;
        for (int64_t k : table->keyframes()) {
            if (k < previous || k < 0 || k >= table->shownCount())
                __builtin_trap();
            previous = k;
        }
    }
    return 0;
}
