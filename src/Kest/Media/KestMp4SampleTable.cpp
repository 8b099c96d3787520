#include "Kest/Media/KestMp4SampleTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

constexpr uint64_t kMaxMoovBytes = 512ull << 20;  // a moov larger than this is not trusted
constexpr uint64_t kMaxSamples = 100'000'000ull;  // about 460 hours at 60 fps

uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// A bounds-checked view of box contents.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint32_t u32(size_t at) const {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
               uint32_t(data[at + 2]) << 8 | data[at + 3];
    }
    uint64_t u64(size_t at) const { return uint64_t(u32(at)) << 32 | u32(at + 4); }
};

// The payload of the first child box of `type` inside `parent`, or an empty view.
std::optional<Bytes> child(Bytes parent, uint32_t type, size_t skip = 0) {
    size_t at = skip;
    while (parent.has(at, 8)) {
        uint64_t size = parent.u32(at);
        const uint32_t t = parent.u32(at + 4);
        size_t header = 8;
        if (size == 1) {
            if (!parent.has(at, 16))
                return std::nullopt;
            size = parent.u64(at + 8);
            header = 16;
        } else if (size == 0) {
            size = parent.size - at;
        }
        if (size < header || !parent.has(at, size_t(size)))
            return std::nullopt;
        if (t == type)
            return Bytes{parent.data + at + header, size_t(size) - header};
        at += size_t(size);
    }
    return std::nullopt;
}

// All children of `type`.
std::vector<Bytes> children(Bytes parent, uint32_t type) {
    std::vector<Bytes> out;
    size_t at = 0;
    while (parent.has(at, 8)) {
        uint64_t size = parent.u32(at);
        size_t header = 8;
        if (size == 1) {
            if (!parent.has(at, 16))
                break;
            size = parent.u64(at + 8);
            header = 16;
        } else if (size == 0) {
            size = parent.size - at;
        }
        if (size < header || !parent.has(at, size_t(size)))
            break;
        if (parent.u32(at + 4) == type) {
            out.push_back(Bytes{parent.data + at + header, size_t(size) - header});
        }
        at += size_t(size);
    }
    return out;
}

// Reads the top-level moov box of the file into memory.
std::optional<std::vector<uint8_t>> readMoov(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return std::nullopt;
    uint64_t at = 0;
    for (;;) {
        uint8_t h[16];
        if (fseeko(f.get(), off_t(at), SEEK_SET) != 0 || std::fread(h, 1, 8, f.get()) != 8) {
            return std::nullopt;
        }
        Bytes hb{h, 16};
        uint64_t size = hb.u32(0);
        const uint32_t type = hb.u32(4);
        uint64_t header = 8;
        if (size == 1) {
            if (std::fread(h + 8, 1, 8, f.get()) != 8)
                return std::nullopt;
            size = hb.u64(8);
            header = 16;
        } else if (size == 0) {
            return std::nullopt;  // runs to the end: the last box, and not a moov we can size
        }
        if (size < header)
            return std::nullopt;
        if (type == fourcc("moov")) {
            const uint64_t n = size - header;
            if (n > kMaxMoovBytes)
                return std::nullopt;
            std::vector<uint8_t> moov(static_cast<size_t>(n));
            if (std::fread(moov.data(), 1, moov.size(), f.get()) != moov.size()) {
                return std::nullopt;
            }
            return moov;
        }
        at += size;
    }
}

}  // namespace

std::optional<KestMp4SampleTable> KestMp4SampleTable::read(const std::string& path, int trackId) {
    const std::optional<std::vector<uint8_t>> moovData = readMoov(path);
    if (!moovData)
        return std::nullopt;
    const Bytes moov{moovData->data(), moovData->size()};

    for (const Bytes& trak : children(moov, fourcc("trak"))) {
        const std::optional<Bytes> tkhd = child(trak, fourcc("tkhd"));
        if (!tkhd || !tkhd->has(0, 4))
            continue;
        const size_t idAt = tkhd->data[0] == 1 ? 20 : 12;
        if (!tkhd->has(idAt, 4) || int64_t(tkhd->u32(idAt)) != trackId)
            continue;

        std::optional<Bytes> mdia = child(trak, fourcc("mdia"));
        std::optional<Bytes> minf = mdia ? child(*mdia, fourcc("minf")) : std::nullopt;
        std::optional<Bytes> stbl = minf ? child(*minf, fourcc("stbl")) : std::nullopt;
        std::optional<Bytes> stts = stbl ? child(*stbl, fourcc("stts")) : std::nullopt;
        if (!stts || !stts->has(0, 8))
            return std::nullopt;

        // Decode times.
        const uint32_t sttsEntries = stts->u32(4);
        if (!stts->has(8, size_t(sttsEntries) * 8))
            return std::nullopt;
        uint64_t total = 0;
        for (uint32_t e = 0; e < sttsEntries; ++e)
            total += stts->u32(8 + 8 * e);
        if (total == 0 || total > kMaxSamples)
            return std::nullopt;
        std::vector<int64_t> cts(static_cast<size_t>(total));
        {
            int64_t t = 0;
            size_t i = 0;
            for (uint32_t e = 0; e < sttsEntries; ++e) {
                const uint32_t count = stts->u32(8 + 8 * e);
                const uint32_t delta = stts->u32(12 + 8 * e);
                for (uint32_t k = 0; k < count; ++k, ++i) {
                    cts[i] = t;
                    t += delta;
                }
            }
        }
        // Composition offsets (signed in practice in both versions).
        if (std::optional<Bytes> ctts = child(*stbl, fourcc("ctts")); ctts && ctts->has(0, 8)) {
            const uint32_t entries = ctts->u32(4);
            if (!ctts->has(8, size_t(entries) * 8))
                return std::nullopt;
            size_t i = 0;
            for (uint32_t e = 0; e < entries && i < cts.size(); ++e) {
                const uint32_t count = ctts->u32(8 + 8 * e);
                const int32_t offset = int32_t(ctts->u32(12 + 8 * e));
                for (uint32_t k = 0; k < count && i < cts.size(); ++k, ++i)
                    cts[i] += offset;
            }
        }
        // Sync samples (1-based); none listed means every sample is one.
        std::vector<uint32_t> sync;
        if (std::optional<Bytes> stss = child(*stbl, fourcc("stss")); stss && stss->has(0, 8)) {
            const uint32_t entries = stss->u32(4);
            if (!stss->has(8, size_t(entries) * 4))
                return std::nullopt;
            for (uint32_t e = 0; e < entries; ++e) {
                const uint32_t s = stss->u32(8 + 4 * e);
                if (s >= 1 && s <= total)
                    sync.push_back(s - 1);
            }
        } else {
            sync.resize(size_t(total));
            std::iota(sync.begin(), sync.end(), 0u);
        }
        // The edit list's start in media time: pictures before it are not shown.
        int64_t start = 0;
        if (std::optional<Bytes> edts = child(trak, fourcc("edts"))) {
            if (std::optional<Bytes> elst = child(*edts, fourcc("elst")); elst && elst->has(0, 8)) {
                const bool v1 = elst->data[0] == 1;
                const uint32_t entries = elst->u32(4);
                const size_t entrySize = v1 ? 20 : 12;
                if (!elst->has(8, size_t(entries) * entrySize))
                    return std::nullopt;
                for (uint32_t e = 0; e < entries; ++e) {
                    const size_t at = 8 + e * entrySize;
                    const int64_t mediaTime =
                        v1 ? int64_t(elst->u64(at + 8)) : int64_t(int32_t(elst->u32(at + 4)));
                    if (mediaTime >= 0) {  // -1 marks an empty edit (a delay)
                        start = mediaTime;
                        break;
                    }
                }
            }
        }
        // Rank every shown sample by presentation time (ties keep decode order).
        std::vector<uint32_t> order;
        order.reserve(cts.size());
        for (uint32_t i = 0; i < cts.size(); ++i) {
            if (cts[i] >= start)
                order.push_back(i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return cts[a] < cts[b]; });
        std::vector<int64_t> rank(cts.size(), -1);
        for (size_t r = 0; r < order.size(); ++r)
            rank[order[r]] = int64_t(r);
        std::vector<int64_t> times(order.size());
        for (size_t r = 0; r < order.size(); ++r)
            times[r] = cts[order[r]] - start;

        KestMp4SampleTable table;
        table.shownCount_ = int64_t(order.size());
        table.presentationTimes_ = std::move(times);
        for (uint32_t s : sync) {
            if (rank[s] >= 0)
                table.keyframes_.push_back(rank[s]);
        }
        std::sort(table.keyframes_.begin(), table.keyframes_.end());
        return table;
    }
    return std::nullopt;
}
