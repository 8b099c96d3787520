#pragma once

// Lens-correction templates: our own small text format, read by the repair stage.
//
// A template is UTF-8 text of "key = value" lines; blank lines and text after '#' are ignored;
// keys are case-sensitive, each at most once. At most 64 KiB.
//
//   name = Wide 170, 3840x2160   # optional, shown nowhere, for people reading the file
//   k1   = -0.24                 # required: quadratic distortion coefficient, -1..1
//   k2   = -0.02                 # optional (0): quartic coefficient, -1..1
//   cx   = 0.5                   # optional (0.5): optical centre, fraction of the width, 0..1
//   cy   = 0.5                   # optional (0.5): fraction of the height, 0..1
//   zoom = 1.10                  # optional (1): magnification after correction, 0.25..4
//
// Model: radii are measured from the centre in units of half the picture's diagonal, so a
// template means the same at every picture size. The corrected picture at radius r shows the
// source at radius r * (1 + k1 r^2 + k2 r^4); negative k1 undoes barrel ("fisheye") distortion by
// pushing the edges outwards. After correction the picture is magnified by `zoom` about its
// centre (above 1 hides the unmapped corners).
//
// The correction level L (0..100, clamped) scales the strength linearly: k1*L/100, k2*L/100 and
// 1 + (zoom-1)*L/100. Level 0 is no correction.
//
// Unknown keys, values that are not finite numbers or are out of range, and a missing k1 refuse
// the whole file.
//
// Threads: free functions and a value type; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace kest {

struct KestLensTemplate {
    std::string name;
    double k1 = 0;
    double k2 = 0;
    double cx = 0.5;
    double cy = 0.5;
    double zoom = 1;

    // This template at correction level 0..100 (clamped).
    KestLensTemplate atLevel(int level) const;
    bool isNeutral() const { return k1 == 0 && k2 == 0 && zoom == 1; }

    static std::optional<KestLensTemplate> parse(std::string_view text,
                                                 std::string* error = nullptr);
    static std::optional<KestLensTemplate> load(const std::string& path,
                                                std::string* error = nullptr);
};

}  // namespace kest
