/*
 * Reads .cube and .3dl 3D LUT text into a KestLut3D of 16-bit fixed values and applies it to 8-bit
 * RGBA pixels. loadLutFile reads the whole file and picks a parser by extension. Both parsers
 * share the line splitter, tokenizer and strict number reader below. The cube reader keeps file
 * order, while the .3dl reader reorders rows into the red-fastest layout that applyLut indexes. A
 * failure answers an empty optional plus an optional reason.
 */
#include "Kest/KestCubeLUTParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>

namespace kest {

namespace {

// The longest valid text: a 256^3 table with generous space per line.
constexpr uintmax_t kMaxLutFileBytes = uintmax_t(256) * 256 * 256 * 64 + (1 << 20);

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// Splits text into lines (LF or CRLF), each without comment, trimmed.
std::vector<std::string_view> contentLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    // The loop runs while pos <= size, so a last line without a newline is kept. The CR of a CRLF
    // ending is removed by the trailing-whitespace trim. Text from '#' on is a comment, and blank
    // lines are dropped, so the data-line counts below ignore them.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// from_chars does not take a leading '+', so it is stripped first. The whole token must be
// consumed and finite, so '1.0x', 'inf' and 'nan' are refused.
bool toDouble(std::string_view t, double& out) {
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && ptr == t.data() + t.size() && std::isfinite(out);
}

bool numbers(std::string_view line, std::vector<double>& out) {
    out.clear();
    for (std::string_view t : tokens(line)) {
        double v;
        if (!toDouble(t, v))
            return false;
        out.push_back(v);
    }
    return true;
}

bool startsWithLetter(std::string_view line) {
    return !line.empty() && std::isalpha(static_cast<unsigned char>(line.front()));
}

// Clamps to 0..1 and scales to 0..65535; for example 0.5 gives lround(32767.5) = 32768.
uint16_t toFixed(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return static_cast<uint16_t>(std::lround(v * 65535.0));
}

// cbrt can land just off an integer, so the rounded root and its two neighbours are checked
// exactly. For example 4913 gives 17, and 28 gives -1.
int exactCubeRoot(size_t n) {
    int r = static_cast<int>(std::lround(std::cbrt(static_cast<double>(n))));
    for (int c = std::max(0, r - 1); c <= r + 1; ++c)
        if (size_t(c) * c * c == n)
            return c;
    return -1;
}

}  // namespace

std::optional<KestLut3D> parseCubeLut(std::string_view text, std::string* error) {
    auto lines = contentLines(text);
    if (lines.empty()) {
        setError(error, "empty file");
        return std::nullopt;
    }
    KestLut3D lut;
    size_t i = 0;
    std::vector<double> v;
    // Header lines are the leading lines that start with a letter. The first line that does not
    // start with one ends the header, and every line after it must be data.
    for (; i < lines.size() && startsWithLetter(lines[i]); ++i) {
        auto tok = tokens(lines[i]);
        std::string_view key = tok[0];
        if (key == "TITLE") {
            // Skips the five letters of TITLE and the spaces after them, then drops one pair of
            // enclosing quotes.
            std::string_view rest = lines[i].substr(5);
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
                rest.remove_prefix(1);
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            lut.title = std::string(rest);
            continue;
        }
        if (!numbers(lines[i].substr(key.size()), v)) {
            setError(error, "not a number in " + std::string(key));
            return std::nullopt;
        }
        if (key == "LUT_3D_SIZE") {
            // The size must be a single whole number in 2..kMaxSize, so '17.5' and '17 17' are
            // refused.
            if (v.size() != 1 || v[0] != std::floor(v[0])) {
                setError(error, "bad LUT_3D_SIZE");
                return std::nullopt;
            }
            if (v[0] < 2 || v[0] > KestLut3D::kMaxSize) {
                setError(error, "LUT_3D_SIZE out of range 2..256");
                return std::nullopt;
            }
            lut.size = static_cast<int>(v[0]);
        } else if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
            if (v.size() != 3) {
                setError(error, "bad " + std::string(key));
                return std::nullopt;
            }
            float* d = key == "DOMAIN_MIN" ? lut.domainMin : lut.domainMax;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<float>(v[c]);
        } else if (key == "LUT_3D_INPUT_RANGE") {
            if (v.size() != 2) {
                setError(error, "bad LUT_3D_INPUT_RANGE");
                return std::nullopt;
            }
            for (int c = 0; c < 3; ++c) {
                lut.domainMin[c] = static_cast<float>(v[0]);
                lut.domainMax[c] = static_cast<float>(v[1]);
            }
        } else {
            setError(error, "unsupported keyword " + std::string(key));
            return std::nullopt;
        }
    }
    if (lut.size == 0) {
        setError(error, "missing LUT_3D_SIZE");
        return std::nullopt;
    }
    for (int c = 0; c < 3; ++c)
        if (!(lut.domainMax[c] > lut.domainMin[c])) {
            setError(error, "empty domain");
            return std::nullopt;
        }
    const size_t n = size_t(lut.size) * lut.size * lut.size;
    // Exactly size^3 data lines must follow, for example 4913 for size 17. Extra or missing lines
    // fail rather than being padded or cut.
    if (lines.size() - i != n) {
        setError(error, "expected " + std::to_string(n) + " data lines, found " +
                            std::to_string(lines.size() - i));
        return std::nullopt;
    }
    lut.table.resize(n * 3);
    for (size_t e = 0; e < n; ++e, ++i) {
        if (!numbers(lines[i], v) || v.size() != 3) {
            setError(error, "bad data line " + std::to_string(e + 1));
            return std::nullopt;
        }
        for (int c = 0; c < 3; ++c)
            lut.table[e * 3 + c] = toFixed(v[c]);
    }
    return lut;
}

std::optional<KestLut3D> parse3dlLut(std::string_view text, std::string* error) {
    auto lines = contentLines(text);
    std::vector<std::vector<double>> rows;
    std::vector<double> v;
    for (std::string_view line : lines) {
        // contentLines never yields an empty line, so a first token always exists. Known keyword
        // lines are skipped whole, and their numbers are not read.
        std::string_view key = tokens(line)[0];
        if (key == "3DMESH" || key == "Mesh" || key == "LUT8" || key == "gamma")
            continue;
        if (startsWithLetter(line)) {
            setError(error, "unsupported line " + std::string(key));
            return std::nullopt;
        }
        if (!numbers(line, v)) {
            setError(error, "not a number");
            return std::nullopt;
        }
        rows.push_back(v);
    }
    if (rows.empty()) {
        setError(error, "empty file");
        return std::nullopt;
    }
    size_t firstData = 0;
    int size = -1;
    // A first row that does not have three values is the shaper line, and its count is the size
    // (17 values give size 17). Otherwise a row count that is a perfect cube means there is no
    // shaper line. Otherwise 28 rows whose first row rises means a three-entry shaper line over 27
    // data rows.
    if (rows[0].size() != 3) {
        size = static_cast<int>(rows[0].size());
        firstData = 1;
    } else if (exactCubeRoot(rows.size()) >= 0) {
        size = exactCubeRoot(rows.size());
    } else if (rows.size() == 28 && rows[0][0] < rows[0][1] && rows[0][1] < rows[0][2]) {
        size = 3;
        firstData = 1;
    }
    if (size < 0) {
        setError(error, "missing size: no mesh line and the line count is not a cube");
        return std::nullopt;
    }
    if (size < 2 || size > KestLut3D::kMaxSize) {
        setError(error, "size out of range 2..256");
        return std::nullopt;
    }
    const size_t n = size_t(size) * size * size;
    if (rows.size() - firstData != n) {
        setError(error, "expected " + std::to_string(n) + " data lines, found " +
                            std::to_string(rows.size() - firstData));
        return std::nullopt;
    }
    double maxValue = 0;
    for (size_t e = firstData; e < rows.size(); ++e) {
        if (rows[e].size() != 3) {
            setError(error, "bad data line " + std::to_string(e - firstData + 1));
            return std::nullopt;
        }
        for (double x : rows[e]) {
            if (x < 0 || x != std::floor(x) || x > 65535) {
                setError(error, "data values must be integers 0..65535");
                return std::nullopt;
            }
            maxValue = std::max(maxValue, x);
        }
    }
    // The depth steps up by two from 10 bits until it covers the largest value, capped at 16. For
    // example, a largest value of 4000 exceeds 1023, so the depth is 12 bits and the scale is
    // 4095.
    int bits = 10;
    while (bits < 16 && maxValue > double((1 << bits) - 1))
        bits += 2;
    const double scale = double((1 << bits) - 1);

    KestLut3D lut;
    lut.size = size;
    lut.table.resize(n * 3);
    size_t e = firstData;
    // In the file blue steps fastest and red slowest. idx writes each row to the red-fastest
    // position that applyLut reads.
    for (int r = 0; r < size; ++r)
        for (int g = 0; g < size; ++g)
            for (int b = 0; b < size; ++b, ++e) {
                size_t idx = ((size_t(b) * size + g) * size + r) * 3;
                for (int c = 0; c < 3; ++c)
                    lut.table[idx + c] = toFixed(rows[e][c] / scale);
            }
    return lut;
}

std::optional<KestLut3D> loadLutFile(const std::string& path, std::string* error) {
    // The file is opened at its end so tellg gives the size, and the cap refuses oversized files
    // before any allocation.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        setError(error, "cannot open the file");
        return std::nullopt;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || uintmax_t(size) > kMaxLutFileBytes) {
        setError(error, "file too large");
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    if (!in) {
        setError(error, "cannot read the file");
        return std::nullopt;
    }
    // Only the last four characters, lower-cased, choose the parser. '.3DL' goes to the .3dl
    // reader, and every other name goes to the .cube reader.
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".3dl" ? parse3dlLut(text, error) : parseCubeLut(text, error);
}

void applyLut(const KestLut3D& lut, uint8_t* rgba, int width, int height, int stride) {
    if (lut.size < 2 || !rgba)
        return;
    const int n = lut.size;
    // Lattice position of each 8-bit input value per channel: cell index and weight (0..256).
    struct Pos {
        int i;
        int w;
    };
    Pos pos[3][256];
    // For each channel and each 8-bit value, maps through the domain to 0..1, clamps, and scales
    // by n-1. The result splits into a cell index capped at n-2, so i+1 always exists, and a
    // weight in 256ths. For example, with n=17: x=128 gives t=8.03, i=8, w=8, and x=255 gives
    // t=16, i=15, w=256.
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < 256; ++x) {
            double t = (x / 255.0 - lut.domainMin[c]) / (lut.domainMax[c] - lut.domainMin[c]);
            t = std::clamp(t, 0.0, 1.0) * (n - 1);
            int i = std::min(static_cast<int>(t), n - 2);
            pos[c][x] = {i, static_cast<int>(std::lround((t - i) * 256))};
        }
    const uint16_t* base = lut.table.data();
    // Strides counted in table entries: red steps by one entry, green by a row of n, and blue by a
    // plane of n*n.
    const size_t sr = 3, sg = size_t(n) * 3, sb = size_t(n) * n * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rgba + static_cast<ptrdiff_t>(y) * stride;
        // Pixels are four bytes, and only the first three are rewritten.
        for (int x = 0; x < width; ++x, p += 4) {
            const Pos pr = pos[0][p[0]], pg = pos[1][p[1]], pb = pos[2][p[2]];
            const uint16_t* c000 = base + pb.i * sb + pg.i * sg + pr.i * sr;
            for (int c = 0; c < 3; ++c) {
                // Interpolate along r, then g, then b; 64-bit keeps the three 8-bit weights exact.
                auto lerp = [](int64_t a, int64_t b, int w) { return a * (256 - w) + b * w; };
                int64_t c00 = lerp(c000[c], c000[sr + c], pr.w);
                int64_t c10 = lerp(c000[sg + c], c000[sg + sr + c], pr.w);
                int64_t c01 = lerp(c000[sb + c], c000[sb + sr + c], pr.w);
                int64_t c11 = lerp(c000[sb + sg + c], c000[sb + sg + sr + c], pr.w);
                int64_t c0 = lerp(c00, c10, pg.w), c1 = lerp(c01, c11, pg.w);
                int64_t v = lerp(c0, c1, pb.w);  // scale 2^24 * 65535
                // Each lerp multiplies by 256, so v reaches at most 65535 * 2^24, and times 255 it
                // stays under 2^49. Adding half the divisor rounds to nearest, so a table value of
                // 65535 gives 255.
                p[c] = static_cast<uint8_t>((v * 255 + (int64_t(65535) << 23)) /
                                            (int64_t(65535) << 24));
            }
        }
    }
}

}  // namespace kest
