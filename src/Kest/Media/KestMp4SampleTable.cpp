#include "Kest/Media/KestMp4SampleTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Reads the top-level moov box of a file of `fileSize` bytes into memory; `readAt` fills `n`
// bytes from offset `at`, or fails. Every box must lie inside the file, so the walk only moves
// forward and nothing is allocated beyond what the file holds.
std::optional<std::vector<uint8_t>> readMoov(
    uint64_t fileSize, const std::function<bool(uint64_t, uint8_t*, size_t)>& readAt) {
    uint64_t at = 0;
    while (fileSize - at >= 8) {
        uint8_t h[16];
        if (!readAt(at, h, 8))
            return std::nullopt;
        Bytes hb{h, 16};
        uint64_t size = hb.u32(0);
        const uint32_t type = hb.u32(4);
        uint64_t header = 8;
        if (size == 1) {
            if (fileSize - at < 16 || !readAt(at + 8, h + 8, 8))
                return std::nullopt;
            size = hb.u64(8);
            header = 16;
        } else if (size == 0) {
            return std::nullopt;  // runs to the end: the last box, and not a moov we can size
        }
        if (size < header || size > fileSize - at)
            return std::nullopt;
        if (type == fourcc("moov")) {
            const uint64_t n = size - header;
            if (n > kMaxMoovBytes)
                return std::nullopt;
            std::vector<uint8_t> moov(static_cast<size_t>(n));
            if (!readAt(at + header, moov.data(), moov.size()))
                return std::nullopt;
            return moov;
        }
        at += size;
    }
    return std::nullopt;
}

// The number of samples the track's sample-size table lists. Listed sizes take box bytes each,
// and a size shared by every sample must fit the count's bytes in the file, so the count is
// backed by the file's own bytes. Nothing when the table is missing or claims more.
std::optional<uint64_t> sampleCount(Bytes stbl, uint64_t fileSize) {
    if (std::optional<Bytes> stsz = child(stbl, fourcc("stsz"))) {
        if (!stsz->has(0, 12))
            return std::nullopt;
        const uint64_t sampleSize = stsz->u32(4);
        const uint64_t count = stsz->u32(8);
        if (sampleSize == 0 ? !stsz->has(12, size_t(count) * 4) : count * sampleSize > fileSize)
            return std::nullopt;
        return count;
    }
    if (std::optional<Bytes> stz2 = child(stbl, fourcc("stz2"))) {
        if (!stz2->has(0, 12))
            return std::nullopt;
        const uint64_t fieldBits = stz2->data[7];
        const uint64_t count = stz2->u32(8);
        if ((fieldBits != 4 && fieldBits != 8 && fieldBits != 16) ||
            !stz2->has(12, size_t((count * fieldBits + 7) / 8))) {
            return std::nullopt;
        }
        return count;
    }
    return std::nullopt;
}

}  // namespace

std::optional<KestMp4SampleTable> KestMp4SampleTable::read(const std::string& path, int trackId) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    struct stat sb {};
    if (!f || ::fstat(fileno(f.get()), &sb) != 0 || sb.st_size <= 0)
        return std::nullopt;
    const std::optional<std::vector<uint8_t>> moov =
        readMoov(uint64_t(sb.st_size), [&](uint64_t at, uint8_t* out, size_t n) {
            return n == 0 || (fseeko(f.get(), off_t(at), SEEK_SET) == 0 &&
                              std::fread(out, 1, n, f.get()) == n);
        });
    if (!moov)
        return std::nullopt;
    return fromMoov(*moov, uint64_t(sb.st_size), trackId);
}

std::optional<KestMp4SampleTable> KestMp4SampleTable::readBytes(const uint8_t* data, size_t size,
                                                                int trackId) {
    const std::optional<std::vector<uint8_t>> moov =
        readMoov(size, [&](uint64_t at, uint8_t* out, size_t n) {
            if (at > size || n > size - at)
                return false;
            if (n > 0)  // an empty box has no buffer to copy into
                std::memcpy(out, data + at, n);
            return true;
        });
    if (!moov)
        return std::nullopt;
    return fromMoov(*moov, size, trackId);
}

std::optional<KestMp4SampleTable> KestMp4SampleTable::fromMoov(const std::vector<uint8_t>& moovData,
                                                               uint64_t fileSize, int trackId) {
    const Bytes moov{moovData.data(), moovData.size()};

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

        // Decode times: the run lengths must add up to the sample-size table's count, which
        // the file's bytes back, before anything is allocated per sample.
        const std::optional<uint64_t> samples = sampleCount(*stbl, fileSize);
        const uint32_t sttsEntries = stts->u32(4);
        if (!samples || !stts->has(8, size_t(sttsEntries) * 8))
            return std::nullopt;
        uint64_t total = 0;
        for (uint32_t e = 0; e < sttsEntries; ++e)
            total += stts->u32(8 + 8 * e);
        if (total == 0 || total != *samples || total > kMaxSamples)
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
