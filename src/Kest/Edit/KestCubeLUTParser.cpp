/*
 * Parses .cube and .3dl colour look-up files into a normalised 16-bit table indexed [b][g][r], and
 * applies such a table to 8-bit RGBA pixels by trilinear interpolation. Both parsers walk the text
 * with LineReader, which hands out trimmed, comment-free, non-empty lines, and split them with
 * firstToken and numbers. The .cube parser reads keywords and then data in one pass. The .3dl
 * parser needs two passes, because the size and the output bit depth are known only once every
 * line has been seen. loadLutFile reads the file and picks the parser by extension. applyLut first
 * builds per-channel lattice tables and then blends eight corners per pixel.
 */
#include "Kest/Edit/KestCubeLUTParser.h"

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

// Walks the text's content lines (LF or CRLF), each without comment and trimmed, skipping
// empty ones; no copy of the text is made.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // `pos_ <= size` lets a last line without a newline be read. A CR of a CRLF ending is dropped
    // by the trailing trim, since it counts as space.
    bool next(std::string_view& line) {
        while (pos_ <= text_.size()) {
            size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos)
                end = text_.size();
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            // The comment is cut before trimming, so a line holding only a comment counts as empty
            // and is skipped.
            if (size_t hash = line.find('#'); hash != std::string_view::npos)
                line = line.substr(0, hash);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
                line.remove_prefix(1);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.remove_suffix(1);
            if (!line.empty())
                return true;
        }
        return false;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

// The keyword of a line: everything up to the first space, or the whole line.
std::string_view firstToken(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    return line.substr(0, end);
}

// from_chars takes no leading '+', so one is stripped. The whole token must be consumed, and
// infinities and NaNs are refused.
bool toDouble(std::string_view t, double& out) {
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && ptr == t.data() + t.size() && std::isfinite(out);
}

// The whitespace-separated numbers of a line into `out` (reused); false at a non-number.
bool numbers(std::string_view line, std::vector<double>& out) {
    // An empty line leaves `out` empty and still answers true; callers check the count.
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i == start)
            break;
        double v;
        if (!toDouble(line.substr(start, i - start), v))
            return false;
        out.push_back(v);
    }
    return true;
}

// A domain bound is stored as a float: a value beyond float range would become infinite there.
bool fitsFloat(double v) {
    return std::fabs(v) <= double(std::numeric_limits<float>::max());
}

bool startsWithLetter(std::string_view line) {
    return !line.empty() && std::isalpha(static_cast<unsigned char>(line.front()));
}

// Example: 0.5 gives lround(32767.5) = 32768; values below 0 or above 1 end at 0 or 65535.
uint16_t toFixed(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return static_cast<uint16_t>(std::lround(v * 65535.0));
}

// Checks the rounded cube root and its two neighbours, so floating error in cbrt cannot miss an
// exact cube: 35937 gives 33, and 28 gives -1.
int exactCubeRoot(size_t n) {
    int r = static_cast<int>(std::lround(std::cbrt(static_cast<double>(n))));
    for (int c = std::max(0, r - 1); c <= r + 1; ++c)
        if (size_t(c) * c * c == n)
            return c;
    return -1;
}

}  // namespace

// Keyword lines come first. The first line that does not start with a letter (a digit, sign or
// dot) ends the header and becomes the first data line.
std::optional<KestLut3D> parseCubeLut(std::string_view text, std::string* error) {
    LineReader reader(text);
    std::string_view line;
    if (!reader.next(line)) {
        setError(error, "empty file");
        return std::nullopt;
    }
    KestLut3D lut;
    std::vector<double> v;
    bool more = true;
    // `more` records whether `line` still holds an unread line when the loop ends, so the data
    // loop starts on it.
    for (; more && startsWithLetter(line); more = reader.next(line)) {
        std::string_view key = firstToken(line);
        if (key == "TITLE") {
            // The title is the rest of the line with one pair of surrounding quotes removed; its
            // inner spaces stay.
            std::string_view rest = line.substr(key.size());
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
                rest.remove_prefix(1);
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            lut.title = std::string(rest);
            continue;
        }
        if (!numbers(line.substr(key.size()), v)) {
            setError(error, "not a number in " + std::string(key));
            return std::nullopt;
        }
        if (key == "LUT_3D_SIZE") {
            // The size must be a single whole number; 33.5 is refused here and 300 by the range
            // check.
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
            if (v.size() != 3 || !fitsFloat(v[0]) || !fitsFloat(v[1]) || !fitsFloat(v[2])) {
                setError(error, "bad " + std::string(key));
                return std::nullopt;
            }
            // Both keywords write three channel bounds, and a later keyword overwrites an earlier
            // one.
            float* d = key == "DOMAIN_MIN" ? lut.domainMin : lut.domainMax;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<float>(v[c]);
        } else if (key == "LUT_3D_INPUT_RANGE") {
            if (v.size() != 2 || !fitsFloat(v[0]) || !fitsFloat(v[1])) {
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
    // Compared after the conversion to float, so two distinct doubles that round to the same float
    // are refused.
    for (int c = 0; c < 3; ++c)
        if (!(lut.domainMax[c] > lut.domainMin[c])) {
            setError(error, "empty domain");
            return std::nullopt;
        }
    const size_t n = size_t(lut.size) * lut.size * lut.size;
    lut.table.resize(n * 3);
    size_t e = 0;
    for (; more; more = reader.next(line), ++e) {
        // Checked before parsing so that one line too many is reported even when it is well
        // formed.
        if (e == n) {
            setError(error, "more than " + std::to_string(n) + " data lines");
            return std::nullopt;
        }
        if (!numbers(line, v) || v.size() != 3) {
            setError(error, "bad data line " + std::to_string(e + 1));
            return std::nullopt;
        }
        // Red changes fastest in the file, as in the table, so data line e lands at entry e
        // directly.
        for (int c = 0; c < 3; ++c)
            lut.table[e * 3 + c] = toFixed(v[c]);
    }
    if (e != n) {
        setError(error,
                 "expected " + std::to_string(n) + " data lines, found " + std::to_string(e));
        return std::nullopt;
    }
    return lut;
}

// The first pass only checks lines and gathers the row count, the first row and the largest value.
// Nothing is stored until the size and bit depth are settled.
std::optional<KestLut3D> parse3dlLut(std::string_view text, std::string* error) {
    // First pass: validate, count the data lines, find the mesh line and the largest value.
    LineReader reader(text);
    std::string_view line;
    std::vector<double> v, firstRow;
    size_t rows = 0;
    double maxValue = 0;        // over every row but a mesh line
    bool firstRowValid = true;  // as a data row (three integers 0..65535)
    bool badLater = false;      // a later row that is not three integers 0..65535
    auto validData = [](const std::vector<double>& r) {
        if (r.size() != 3)
            return false;
        for (double x : r)
            if (x < 0 || x != std::floor(x) || x > 65535)
                return false;
        return true;
    };
    while (reader.next(line)) {
        std::string_view key = firstToken(line);
        // Header lines are skipped by their keyword in both passes, so the two passes count the
        // same rows.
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
        // The first row is kept apart, since it may turn out to be the mesh line rather than data.
        if (rows == 0) {
            firstRow = v;
            firstRowValid = validData(v);
        } else {
            if (!validData(v))
                badLater = true;
            else
                for (double x : v)
                    maxValue = std::max(maxValue, x);
        }
        ++rows;
    }
    if (rows == 0) {
        setError(error, "empty file");
        return std::nullopt;
    }
    bool mesh = false;
    int size = -1;
    // A first row with other than three values can only be a mesh line; its value count is the
    // size.
    if (firstRow.size() != 3) {
        mesh = true;
        size = static_cast<int>(firstRow.size());
    } else if (exactCubeRoot(rows) >= 0) {
        size = exactCubeRoot(rows);
    } else if (rows == 28 && firstRow[0] < firstRow[1] && firstRow[1] < firstRow[2]) {
        mesh = true;
        size = 3;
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
    // The mesh line, when present, is not a data row.
    if (rows - (mesh ? 1 : 0) != n) {
        setError(error, "expected " + std::to_string(n) + " data lines, found " +
                            std::to_string(rows - (mesh ? 1 : 0)));
        return std::nullopt;
    }
    if (badLater || (!mesh && !firstRowValid)) {
        setError(error, "data lines must be three integers 0..65535");
        return std::nullopt;
    }
    // The first row counts towards the largest value only when it is data.
    if (!mesh)
        maxValue = std::max({maxValue, firstRow[0], firstRow[1], firstRow[2]});
    // Example: a largest value of 4095 exceeds 1023 (10 bits), so bits becomes 12 and the scale
    // 4095. Any value above 16383 gives 16 bits.
    int bits = 10;
    while (bits < 16 && maxValue > double((1 << bits) - 1))
        bits += 2;
    const double scale = double((1 << bits) - 1);

    // Second pass: fill the table (red slowest, blue fastest in the file).
    KestLut3D lut;
    lut.size = size;
    lut.table.resize(n * 3);
    LineReader fill(text);
    size_t row = 0, e = 0;
    while (fill.next(line)) {
        std::string_view key = firstToken(line);
        if (key == "3DMESH" || key == "Mesh" || key == "LUT8" || key == "gamma")
            continue;
        // The first counted row is the mesh line when there is one; it holds no colour.
        if (row++ == 0 && mesh)
            continue;
        // Every line here already passed the first pass, so the result is not checked again.
        numbers(line, v);
        // The file has blue fastest, so entry e is split into r, g and b and stored at the
        // [b][g][r] position.
        const size_t r = e / (size_t(size) * size), g = (e / size) % size, b = e % size;
        const size_t idx = ((b * size + g) * size + r) * 3;
        for (int c = 0; c < 3; ++c)
            lut.table[idx + c] = toFixed(v[c] / scale);
        ++e;
    }
    return lut;
}

std::optional<KestLut3D> loadLutFile(const std::string& path, std::string* error) {
    // Opened at the end, so tellg gives the file size before anything is read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        setError(error, "cannot open the file");
        return std::nullopt;
    }
    std::streamoff size = in.tellg();
    // A negative size is a failed tellg; an oversized file is refused before any memory is taken
    // for it.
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
    // Only the last four characters are compared, lower-cased, so "x.3DL" is read as .3dl and a
    // path shorter than four as .cube.
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".3dl" ? parse3dlLut(text, error) : parseCubeLut(text, error);
}

// The check against the size keeps every corner lookup below within the table.
void applyLut(const KestLut3D& lut, uint8_t* rgba, int width, int height, int stride) {
    const int n = lut.size;
    if (n < 2 || n > KestLut3D::kMaxSize || lut.table.size() != size_t(n) * n * n * 3 || !rgba)
        return;
    // Lattice position of each 8-bit input value per channel: cell index and weight (0..256).
    struct Pos {
        int i;
        int w;
    };
    // Built once per call for all 256 inputs of each channel, so the pixel loop only looks them
    // up.
    Pos pos[3][256];
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < 256; ++x) {
            double t = (x / 255.0 - lut.domainMin[c]) / (lut.domainMax[c] - lut.domainMin[c]);
            // NaN (an infinite or empty domain) falls to the first cell rather than to an
            // undefined index.
            t = (t > 0 ? std::min(t, 1.0) : 0.0) * (n - 1);
            // The cell stops at n - 2 so cell i + 1 exists. Example for n = 33: input 255 gives t
            // = 32, cell 31, weight 256; input 128 gives t of about 16.06, cell 16, weight 16.
            int i = std::min(static_cast<int>(t), n - 2);
            pos[c][x] = {i, static_cast<int>(std::lround((t - i) * 256))};
        }
    const uint16_t* base = lut.table.data();
    // Step sizes between neighbouring entries along r, g and b in the [b][g][r] layout.
    const size_t sr = 3, sg = size_t(n) * 3, sb = size_t(n) * n * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rgba + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const Pos pr = pos[0][p[0]], pg = pos[1][p[1]], pb = pos[2][p[2]];
            // The lower corner of the cell; the other seven are reached by adding the strides.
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
                // Rounded v * 255 / (65535 * 2^24); floor(floor(x / 2^24) / 65535) equals
                // floor(x / (65535 * 2^24)), and the second division fits 32 bits.
                const auto x = uint32_t((v * 255 + (int64_t(65535) << 23)) >> 24);
                p[c] = static_cast<uint8_t>(x / 65535u);
            }
        }
    }
}

}  // namespace kest
