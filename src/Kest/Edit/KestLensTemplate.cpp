/*
 * Reads lens templates from text and scales them by a correction level. parse walks the text line
 * by line, drops comments and blank lines, and splits each line at its first '='. It stores each
 * checked number in the matching field of a default template. The first bad line ends the parse
 * with nullopt and a message naming that line. load reads at most one byte more than the limit, so
 * parse can tell an oversized file from one exactly at the limit.
 */
#include "Kest/Edit/KestLensTemplate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>

namespace kest {

namespace {

constexpr size_t kMaxTemplateBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

}  // namespace

KestLensTemplate KestLensTemplate::atLevel(int level) const {
    // Example: level 50 on k1 -0.24 and zoom 1.10 gives k1 -0.12 and zoom 1.05. The centre and the
    // name are kept unchanged.
    const double f = std::clamp(level, 0, 100) / 100.0;
    KestLensTemplate t = *this;
    t.k1 = k1 * f;
    t.k2 = k2 * f;
    t.zoom = 1 + (zoom - 1) * f;
    return t;
}

std::optional<KestLensTemplate> KestLensTemplate::parse(std::string_view text, std::string* error) {
    if (text.size() > kMaxTemplateBytes) {
        fail(error, "template too large");
        return std::nullopt;
    }
    KestLensTemplate t;
    std::set<std::string, std::less<>> seen;
    size_t pos = 0;
    int lineNo = 0;
    // The test is <= rather than < so that text without a final newline still gives its last line.
    // After a trailing newline the extra empty line is skipped. Empty text gives one empty line
    // and then fails on the missing k1.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // When no newline was found, end is text.size(), so pos moves past the end and the loop
        // stops.
        pos = end + 1;
        ++lineNo;
        // Everything from the first '#' is dropped, including a '#' inside a name value.
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trimmed(line);
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            fail(error, where + "expected key = value");
            return std::nullopt;
        }
        std::string_view key = trimmed(line.substr(0, eq));
        std::string_view value = trimmed(line.substr(eq + 1));
        // Keys are compared exactly, so a second "k1" is refused even when both values agree, and
        // "K1" is an unknown key.
        if (!seen.insert(std::string(key)).second) {
            fail(error, where + "repeated key");
            return std::nullopt;
        }
        if (key == "name") {
            t.name = std::string(value);
            continue;
        }
        struct Field {
            std::string_view key;
            double* target;
            double lo, hi;
        };
        const Field fields[] = {{"k1", &t.k1, -1, 1},
                                {"k2", &t.k2, -1, 1},
                                {"cx", &t.cx, 0, 1},
                                {"cy", &t.cy, 0, 1},
                                {"zoom", &t.zoom, 0.25, 4}};
        auto field = std::find_if(std::begin(fields), std::end(fields),
                                  [&](const Field& f) { return f.key == key; });
        if (field == std::end(fields)) {
            fail(error, where + "unknown key");
            return std::nullopt;
        }
        double v = 0;
        // std::from_chars does not take a leading '+', so one is removed here before parsing.
        if (!value.empty() && value.front() == '+')
            value.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The whole value must be consumed, so "0.5x" is refused. from_chars accepts "inf" and
        // "nan", which isfinite then rejects. The bounds are inclusive: zoom 4 passes and 4.01
        // fails.
        if (ec != std::errc() || ptr != value.data() + value.size() || !std::isfinite(v) ||
            v < field->lo || v > field->hi) {
            fail(error, where + "value must be a number in range");
            return std::nullopt;
        }
        *field->target = v;
    }
    // Only k1 is required; every other field keeps its default.
    if (!seen.count("k1")) {
        fail(error, "k1 missing");
        return std::nullopt;
    }
    return t;
}

std::optional<KestLensTemplate> KestLensTemplate::load(const std::string& path,
                                                       std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, "cannot open the template");
        return std::nullopt;
    }
    // With a limit of 65536, a longer file arrives here as 65537 bytes and parse refuses it as too
    // large. gcount trims the buffer to what was actually read.
    std::string text(kMaxTemplateBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return parse(text, error);
}

}  // namespace kest
