#pragma once

// 3D colour look-up tables: our own parser for .cube and .3dl files and the trilinear apply.
//
// .cube (text; lines end in LF or CRLF; blank lines and '#' comments anywhere):
// - keywords before the data: TITLE "text", LUT_3D_SIZE N (2..256, required),
//   DOMAIN_MIN r g b and DOMAIN_MAX r g b (default 0 0 0 and 1 1 1; each finite as a float;
//   max must exceed min on every channel as floats), LUT_3D_INPUT_RANGE lo hi (same as a DOMAIN
//   pair). A 1D table
//   (LUT_1D_SIZE) and unknown keywords are refused.
// - then exactly N^3 lines of three numbers, red changing fastest, then green, then blue.
//
// .3dl (text; same line rules):
// - optional header lines "3DMESH", "Mesh a b", "LUT8", "gamma x" are skipped;
// - an optional mesh line of N integers (the input lattice points) gives the size;
// - then N^3 lines of three integers, blue changing fastest, then green, then red. Without a
//   mesh line N is the cube root of the line count. A 3-point mesh line ("0 511 1023") looks like
//   a data line; it is taken as the mesh when the remaining line count is 27 and the first is
//   not. Sizes 2..256.
// - The output bit depth is found from the values: the smallest of 10, 12, 14 and 16 bits that
//   holds the largest value (values above 65535 are refused).
//
// Both refuse (nothing, with a reason): an empty file, a missing size, a wrong number of data
// lines, a token that is not a finite number, a size above 256 or below 2.
//
// The parsed table is normalised: output values in 0..1 (clamped), stored as 16-bit fixed
// point, indexed [b][g][r], and the input domain kept separately.
//
// Threads: free functions and a value type; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

struct KestLut3D {
    static constexpr int kMaxSize = 256;

    int size = 0;
    std::string title;
    float domainMin[3] = {0, 0, 0};
    float domainMax[3] = {1, 1, 1};
    // size^3 entries of (r, g, b), 0..65535 for 0..1; entry (r, g, b) at ((b*size + g)*size + r).
    std::vector<uint16_t> table;

    const uint16_t* at(int r, int g, int b) const {
        return &table[(static_cast<size_t>(b) * size + g) * size * 3 + static_cast<size_t>(r) * 3];
    }
};

std::optional<KestLut3D> parseCubeLut(std::string_view text, std::string* error = nullptr);
std::optional<KestLut3D> parse3dlLut(std::string_view text, std::string* error = nullptr);

// Reads and parses a file: ".3dl" (any case) as .3dl, anything else as .cube. Files larger than
// any valid table are refused unread.
std::optional<KestLut3D> loadLutFile(const std::string& path, std::string* error = nullptr);

// Applies the table to 8-bit RGBA pixels in place (trilinear, alpha untouched). Safe for any
// table: one whose size and entries disagree leaves the pixels as they are, and a domain that
// gives no number maps to the first lattice cell.
void applyLut(const KestLut3D& lut, uint8_t* rgba, int width, int height, int stride);

}  // namespace kest
