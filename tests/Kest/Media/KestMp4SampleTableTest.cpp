/*
 * Tests that KestMp4SampleTable reads sample counts and keyframes from a small MP4 built in
 * memory, both from a file on disk and from a byte buffer. It also checks that the reader returns
 * no table when sample tables or box sizes claim more than the file can back. The helpers build
 * the file from the inside out: be32 and be64 write big-endian integers, box and fullBox wrap a
 * payload with its size and type, moovOf assembles one track's sample boxes, and fileOf puts ftyp
 * and mdat in front. Each damaged case changes a single Track field or a single box header.
 */
#include "Kest/Media/KestMp4SampleTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/BoundedRun.h"
#include "support/TempDir.h"

namespace {

// Small MP4 files built box by box, so that each damage is exactly the one a case names.
std::string be32(uint64_t v) {
    // Keeps only the low 32 bits, most significant byte first, so 0x01020304 becomes the bytes 01
    // 02 03 04.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string be64(uint64_t v) {
    return be32(v >> 32) + be32(v & 0xFFFFFFFFu);
}
std::string box(const char* type, const std::string& payload) {
    // The size includes the 8-byte header, so an ftyp box with an 8-byte payload is 16 bytes long.
    return be32(8 + payload.size()) + type + payload;
}
std::string fullBox(const char* type, const std::string& payload) {
    // Puts a zero version-and-flags word in front of the payload.
    return box(type, be32(0) + payload);
}

// The defaults describe six samples of 10 bytes each, which fill the 60-byte mdat exactly, with
// sync samples 1 and 4, which are 1-based.
struct Track {
    std::vector<std::pair<uint32_t, uint32_t>> stts = {{6, 512}};  // (count, delta)
    uint32_t sharedSize = 0;                                       // 0: sizes are listed
    uint32_t sizeCount = 6;
    uint32_t listedSizes = 6;  // entries actually present when listed
    std::vector<uint32_t> sync = {1, 4};
};

std::string moovOf(const Track& t) {
    std::string stts = be32(t.stts.size());
    for (auto [count, delta] : t.stts)
        stts += be32(count) + be32(delta);
    // With a nonzero shared size, the list of per-sample sizes is left out.
    std::string stsz = be32(t.sharedSize) + be32(t.sizeCount);
    if (t.sharedSize == 0)
        for (uint32_t i = 0; i < t.listedSizes; ++i)
            stsz += be32(10);
    std::string stss = be32(t.sync.size());
    for (uint32_t s : t.sync)
        stss += be32(s);
    const std::string stbl =
        box("stbl", fullBox("stts", stts) + fullBox("stsz", stsz) + fullBox("stss", stss) +
                        fullBox("stco", be32(1) + be32(16)));
    // After version and flags come two zero time words and then track id 1, which is the id the
    // reads ask for; 72 zero bytes fill the rest of the box.
    const std::string tkhd = fullBox("tkhd", be32(0) + be32(0) + be32(1) + std::string(72, '\0'));
    return box("moov", box("trak", tkhd + box("mdia", box("minf", stbl))));
}

std::string fileOf(const Track& t) {
    return box("ftyp", "isom" + be32(0)) + box("mdat", std::string(60, '\0')) + moovOf(t);
}

std::optional<KestMp4SampleTable> readFromDisk(const std::string& bytes) {
    TempDir dir;
    const std::string path = dir.file("clip.mp4").toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    // The temporary ofstream is destroyed, which flushes and closes the file, before read opens
    // it, and the directory lives until read returns.
    return KestMp4SampleTable::read(path, 1);
}

}  // namespace

TEST(KestMp4SampleTable, ReadsASoundTableFromDiskAndMemory) {
    const std::string bytes = fileOf(Track{});
    for (const auto& table :
         {readFromDisk(bytes),
          KestMp4SampleTable::readBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size(), 1)}) {
        ASSERT_TRUE(table);
        EXPECT_EQ(table->shownCount(), 6);
        // Sync samples 1 and 4 come back as 0-based frames 0 and 3.
        EXPECT_EQ(table->keyframes(), (std::vector<int64_t>{0, 3}));
    }
    // The file has no track 2, so this read yields no table.
    EXPECT_FALSE(KestMp4SampleTable::readBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), 2));
}

TEST(KestMp4SampleTable, RefusesCountsAndSizesTheFileCannotBackQuicklyAndInLittleMemory) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    Track runsClaimMillions;  // one run of 20 million samples of one shared byte each
    runsClaimMillions.stts = {{20'000'000, 1}};
    runsClaimMillions.sharedSize = 1;
    runsClaimMillions.sizeCount = 20'000'000;
    Track runsDisagreeWithSizes;  // six sizes listed, ten million runs
    runsDisagreeWithSizes.stts = {{10'000'000, 1}};
    Track sizesBeyondTheirBox;  // a count of ten million with six sizes present
    sizesBeyondTheirBox.stts = {{10'000'000, 1}};
    sizesBeyondTheirBox.sizeCount = 10'000'000;

    // A 64-bit box size that would wrap the position back to the first box.
    const std::string ftyp = box("ftyp", "isom" + be32(0));
    // The 64-bit size 2^64 - 16, added to the box's offset of 16, wraps the position back to 0.
    const std::string wraps =
        ftyp + be32(1) + "free" + be64(0 - uint64_t(ftyp.size())) + std::string(8, '\0');

    const Case cases[] = {
        {"sample runs of 20 million in a small file", fileOf(runsClaimMillions)},
        {"sample runs disagree with the sample sizes", fileOf(runsDisagreeWithSizes)},
        {"listed sample sizes run past their box", fileOf(sizesBeyondTheirBox)},
        {"a 16-byte file whose movie box claims 512 MiB",
         be32((512u << 20) + 8) + "moov" + std::string(8, '\0')},
        {"a movie box claiming one byte more than the file",
         [] {
             std::string b = fileOf(Track{});
             // The size field sits 4 bytes before the type.
             const size_t moovAt = b.rfind("moov") - 4;
             // This is the size from the start of the movie box to the end of the file, plus one.
             const std::string grown = be32(b.size() - moovAt + 1);
             b.replace(moovAt, 4, grown);
             return b;
         }()},
        {"a 64-bit box size that wraps the position", wraps},
        {"a box size smaller than its header", ftyp + be32(4) + "moov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each read runs through boundedrun::outcome, and a result of 0 means it produced no
        // table.
        EXPECT_EQ(boundedrun::outcome([&] { return int(readFromDisk(c.bytes).has_value()); }), 0);
        EXPECT_EQ(
            boundedrun::outcome([&] {
                const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
                return int(KestMp4SampleTable::readBytes(data, c.bytes.size(), 1).has_value());
            }),
            0);
    }
}
