#pragma once

#include <cstdint>

// An exact rational, e.g. the frame rate 30000/1001. A zero denominator means "no value".
struct KestRational {
    int64_t num = 0;
    int64_t den = 1;

    double toDouble() const { return den != 0 ? double(num) / double(den) : 0.0; }
    bool isValid() const { return num > 0 && den > 0; }
    friend bool operator==(const KestRational&, const KestRational&) = default;
};
