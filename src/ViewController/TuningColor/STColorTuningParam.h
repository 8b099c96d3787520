#pragma once

#include <QString>
#include <cstdint>

// The colour settings of one clip as the colour panel found them at binding; Reset restores
// them. The temperature is in the clip's own scale (3000..15180, 11500 neutral), not a slider
// position; an empty alias means no LUT.
struct STColorTuningParam {
    int64_t brightness = 0;
    int64_t contrast = 0;
    int64_t satuation = 0;
    int64_t temperature = 11500;
    int64_t tint = 0;
    int64_t vignette = 0;
    QString lv3dLut;

    bool operator==(const STColorTuningParam&) const = default;
};
