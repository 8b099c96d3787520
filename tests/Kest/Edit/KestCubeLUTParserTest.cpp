/*
 * Tests LUT loading and application. parseCubeLut reads .cube text, where red changes fastest and
 * values are floats with an optional domain. parse3dlLut reads .3dl integer tables, where blue
 * changes fastest, a mesh line is optional and the bit depth is inferred from the largest value.
 * Both produce a KestLut3D with 16-bit entries addressed through at(r, g, b), or null with a
 * reason. loadLutFile picks the parser by extension regardless of case. applyLut maps 8-bit RGBA
 * pixels through the table within its domain and leaves alpha alone.
 */
#include "Kest/Edit/KestCubeLUTParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "support/TempDir.h"

using namespace kest;

namespace {

// An identity .cube of size n; `eol` between lines.
std::string identityCube(int n, const std::string& header, const std::string& eol = "\n") {
    // Entry index i holds i / (n - 1), so values span 0..1 with red innermost; n must be at least
    // 2.
    std::string s = header;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                s += std::to_string(r / double(n - 1)) + " " + std::to_string(g / double(n - 1)) +
                     " " + std::to_string(b / double(n - 1)) + eol;
    return s;
}

// A .3dl of size n whose output is (r, g, b) scaled to maxOut; blue changes fastest.
std::string identity3dl(int n, int maxOut, bool meshLine) {
    // The mesh line lists input positions spread over 0..1023; integer division truncates, so n =
    // 3 gives 0 511 1023, and outputs with maxOut 4095 give 0 2047 4095.
    std::string s;
    if (meshLine) {
        for (int i = 0; i < n; ++i)
            s += std::to_string(i * 1023 / (n - 1)) + " ";
        s += "\n";
    }
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                s += std::to_string(r * maxOut / (n - 1)) + " " +
                     std::to_string(g * maxOut / (n - 1)) + " " +
                     std::to_string(b * maxOut / (n - 1)) + "\n";
    return s;
}

// Channel 0 of an entry is red, and channel 2 is blue.
uint16_t red(const KestLut3D& l, int r, int g, int b) {
    return l.at(r, g, b)[0];
}
uint16_t blue(const KestLut3D& l, int r, int g, int b) {
    return l.at(r, g, b)[2];
}

}  // namespace

// Every refused case gives null and a non-empty reason. Size must be an integer in 2..256. Domain
// and input-range values are judged after conversion to float, so a value finite as a double can
// still fail, and bounds that become equal are refused.
TEST(KestCubeLUTParser, CubeTable) {
    const std::string twoCube =
        "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    struct Case {
        std::string name;
        std::string text;
        int size;  // 0: refused
    };
    const Case cases[] = {
        {"size 2", twoCube, 2},
        {"size 17 with title, domain, comments, blank lines",
         identityCube(17,
                      "# made by hand\nTITLE \"Look\"\n\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 "
                      "1\nLUT_3D_SIZE 17\n\n"),
         17},
        {"size 33 with CRLF", identityCube(33, "LUT_3D_SIZE 33\r\n", "\r\n"), 33},
        {"input range keyword", "LUT_3D_INPUT_RANGE 0 1\n" + twoCube, 2},
        {"empty file", "", 0},
        {"only comments", "# nothing\n\n", 0},
        {"missing size", "0 0 0\n1 1 1\n", 0},
        {"too few lines", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n", 0},
        {"too many lines", twoCube + "1 1 1\n", 0},
        {"not a number", "LUT_3D_SIZE 2\n0 0 0\n1 0 x\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n",
         0},
        {"two values on a line",
         "LUT_3D_SIZE 2\n0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n", 0},
        {"size over 256", "LUT_3D_SIZE 257\n0 0 0\n", 0},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", 0},
        {"size not an integer", "LUT_3D_SIZE 2.5\n", 0},
        {"size not a number", "LUT_3D_SIZE big\n", 0},
        {"1D table", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", 0},
        {"inverted domain", "DOMAIN_MIN 1 1 1\nDOMAIN_MAX 0 0 0\n" + twoCube, 0},
        {"infinite value",
         "LUT_3D_SIZE 2\ninf 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n", 0},
        // Finite as doubles, infinite once stored as floats.
        {"domain max beyond float range", "DOMAIN_MAX 1e39 1 1\n" + twoCube, 0},
        {"domain min beyond float range", "DOMAIN_MIN 0 -1e300 0\n" + twoCube, 0},
        {"input range beyond float range", "LUT_3D_INPUT_RANGE 0 3.5e38\n" + twoCube, 0},
        {"domain equal once stored as floats",
         "DOMAIN_MIN 1 1 1\nDOMAIN_MAX 1.00000001 1.00000001 1.00000001\n" + twoCube, 0},
        {"widest float domain", "DOMAIN_MIN -3.4e38 0 0\nDOMAIN_MAX 3.4e38 1 1\n" + twoCube, 2},
    };
    for (const Case& c : cases) {
        std::string why;
        auto lut = parseCubeLut(c.text, &why);
        // A null result counts as size 0.
        EXPECT_EQ(lut ? lut->size : 0, c.size) << c.name;
        if (!lut) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
    auto lut = parseCubeLut(identityCube(17, "TITLE \"Look\"\nLUT_3D_SIZE 17\n"));
    ASSERT_TRUE(lut);
    EXPECT_EQ(lut->title, "Look");
    // Red changes fastest in the file; values outside 0..1 are clamped.
    EXPECT_EQ(red(*lut, 16, 0, 0), 65535);
    EXPECT_EQ(red(*lut, 0, 16, 16), 0);
    EXPECT_EQ(blue(*lut, 0, 0, 16), 65535);
    // -0.5 clamps to 0 and 1.5 to 65535.
    auto clamped = parseCubeLut(
        "LUT_3D_SIZE 2\n-0.5 0 0\n1.5 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    ASSERT_TRUE(clamped);
    EXPECT_EQ(red(*clamped, 0, 0, 0), 0);
    EXPECT_EQ(red(*clamped, 1, 0, 0), 65535);
}

// Tables of 10, 12 or 16 bits all scale their full value to 65535. A 12-bit table topping out at
// 3000 is still read as 12-bit: 3000 / 4095 * 65535 = 48010.99, which rounds to 48011. Fractions,
// values over 16 bits and unknown text are refused, while the 3DMESH and Mesh header lines are
// accepted.
TEST(KestCubeLUTParser, ThreeDlTable) {
    struct Case {
        std::string name;
        std::string text;
        int size;
        uint16_t maxRed;  // red output at the red corner
    };
    const Case cases[] = {
        {"17 with mesh, 12 bit", identity3dl(17, 4095, true), 17, 65535},
        {"17 with mesh, 10 bit", identity3dl(17, 1023, true), 17, 65535},
        {"16 bit", identity3dl(5, 65535, true), 5, 65535},
        {"no mesh line", identity3dl(4, 4095, false), 4, 65535},
        {"3 with mesh", identity3dl(3, 4095, true), 3, 65535},
        {"3 without mesh", identity3dl(3, 4095, false), 3, 65535},
        {"header lines", "3DMESH\nMesh 4 12\n" + identity3dl(2, 4095, true), 2, 65535},
        {"a dark 12-bit table reads as 12 bit", identity3dl(2, 3000, true), 2,
         static_cast<uint16_t>(3000.0 / 4095 * 65535 + 0.5)},
        {"empty", "", 0, 0},
        {"not a cube without mesh", "0 0 0\n1 1 1\n", 0, 0},
        {"mesh and wrong count", "0 1023\n0 0 0\n", 0, 0},
        {"not a number",
         "0 1023\n0 0 0\n0 0 4095\n0 4095 0\n0 4095 x\n4095 0 0\n4095 0 4095\n"
         "4095 4095 0\n4095 4095 4095\n",
         0, 0},
        {"fraction", "0.5 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n", 0, 0},
        {"value over 16 bit", identity3dl(2, 70000, true), 0, 0},
        {"unknown text", "hello\n" + identity3dl(2, 4095, true), 0, 0},
    };
    for (const Case& c : cases) {
        std::string why;
        auto lut = parse3dlLut(c.text, &why);
        // The reason is printed to explain an unexpected size.
        EXPECT_EQ(lut ? lut->size : 0, c.size) << c.name << ": " << why;
        if (lut) {
            // n is the far corner index on each axis.
            int n = lut->size - 1;
            EXPECT_EQ(red(*lut, n, 0, 0), c.maxRed) << c.name;
            EXPECT_EQ(red(*lut, 0, n, n), 0) << c.name;
            EXPECT_EQ(blue(*lut, 0, 0, n), c.maxRed) << c.name;  // blue fastest in the file
        }
    }
}

TEST(KestCubeLUTParser, LoadsByExtensionAndApplies) {
    TempDir dir;
    // Upper-case extensions check that the parser is chosen regardless of case; a missing file
    // gives null.
    const std::string cube = dir.path().toStdString() + "/look.CUBE";
    const std::string threedl = dir.path().toStdString() + "/look.3DL";
    std::ofstream(cube) << identityCube(9, "LUT_3D_SIZE 9\n");
    std::ofstream(threedl) << identity3dl(9, 4095, true);
    EXPECT_FALSE(loadLutFile(dir.path().toStdString() + "/missing.cube"));

    std::vector<uint8_t> pixels;
    // One row of 256 RGBA pixels covers every 8-bit value in red, and alpha is a fixed 7.
    for (int v = 0; v < 256; ++v)
        pixels.insert(pixels.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), 7});
    for (const std::string& path : {cube, threedl}) {
        auto lut = loadLutFile(path);
        ASSERT_TRUE(lut) << path;
        auto out = pixels;
        // The arguments are width 256, height 1 and a row stride of 256 * 4 bytes.
        applyLut(*lut, out.data(), 256, 1, 256 * 4);
        EXPECT_EQ(out, pixels) << path;  // identity table: every 8-bit value comes back
    }

    // An inverting table, with a domain of 0..0.5: inputs above half are clamped to the edge.
    std::string inv = "DOMAIN_MAX 0.5 0.5 0.5\nLUT_3D_SIZE 2\n";
    // Each entry holds 1 minus its own index, so the table inverts every channel.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                inv += std::to_string(1 - r) + " " + std::to_string(1 - g) + " " +
                       std::to_string(1 - b) + "\n";
    auto lut = parseCubeLut(inv);
    ASSERT_TRUE(lut);
    // In the first pixel, red 0 maps to 255, green 255 (1.0, past the 0.5 edge) clamps to output
    // 0, and blue 64/255 is about 0.25, half of the domain, so it gives about 127. The second
    // pixel's red, 128/255, is just over 0.5 and also clamps to 0.
    uint8_t px[8] = {0, 255, 64, 9, 128, 200, 32, 1};
    applyLut(*lut, px, 2, 1, 8);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_NEAR(px[2], 255 - 128, 1);  // 64/255 is about half the domain
    EXPECT_EQ(px[3], 9);               // alpha untouched
    EXPECT_EQ(px[4], 0);
}

TEST(KestCubeLUTParser, ApplyIsSafeForAnyTable) {
    // Tables no parser makes: an infinite or empty domain gives NaN positions, a table shorter
    // than its size claims. Each picture is left well defined and nothing is read outside.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float min, max;
        size_t entries;  // of (r, g, b)
        bool changes;    // the white table reaches the pixels
    };
    const Case cases[] = {
        {"infinite max", 0, inf, 8, true},
        {"infinite min", -inf, 1, 8, true},
        {"NaN bound", nan, 1, 8, true},
        {"empty domain", 0.5f, 0.5f, 8, true},
        {"table shorter than its size", 0, 1, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestLut3D lut;
        lut.size = 2;
        // Every entry is 65535, so any lookup that reaches the table turns RGB white.
        lut.table.assign(c.entries * 3, 65535);
        for (int k = 0; k < 3; ++k) {
            lut.domainMin[k] = c.min;
            lut.domainMax[k] = c.max;
        }
        uint8_t px[8] = {0, 128, 255, 3, 17, 34, 51, 4};
        applyLut(lut, px, 2, 1, 8);
        const uint8_t white[8] = {255, 255, 255, 3, 255, 255, 255, 4};
        const uint8_t same[8] = {0, 128, 255, 3, 17, 34, 51, 4};
        // NaN positions from an infinite, NaN or empty domain still give the white table, while a
        // table shorter than its size claims leaves the pixels untouched; alpha stays as it was in
        // every case.
        EXPECT_EQ(std::memcmp(px, c.changes ? white : same, 8), 0);
    }
}
