// The .cube and .3dl parsers on any text, and every table they pass applied to every 8-bit
// value of each channel.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Kest/Edit/KestCubeLUTParser.h"

namespace {

void apply(const kest::KestLut3D& lut) {
    std::vector<uint8_t> pixels;
    for (int v = 0; v < 256; ++v)
        pixels.insert(pixels.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v * 7), 255});
    kest::applyLut(lut, pixels.data(), 16, 16, 16 * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto parse : {&kest::parseCubeLut, &kest::parse3dlLut}) {
        if (const auto lut = parse(text, nullptr)) {
            const size_t n = size_t(lut->size);
            if (lut->size < 2 || lut->size > kest::KestLut3D::kMaxSize ||
                lut->table.size() != n * n * n * 3) {
                __builtin_trap();
            }
            apply(*lut);
        }
    }
    return 0;
}
