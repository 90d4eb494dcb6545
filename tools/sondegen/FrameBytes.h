// Little pieces the families share when they fill a frame image.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

namespace sondegen {

// Little-endian fields, as the Vaisala sondes (and some Meteomodem words) send them.
inline void PutLe16(uint8_t* f, int p, uint32_t v) {
    f[p] = static_cast<uint8_t>(v);
    f[p + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe24(uint8_t* f, int p, uint32_t v) {
    PutLe16(f, p, v);
    f[p + 2] = static_cast<uint8_t>(v >> 16);
}
inline void PutLe32(uint8_t* f, int p, uint32_t v) {
    PutLe16(f, p, v);
    PutLe16(f, p + 2, v >> 16);
}
inline void PutLeFloat(uint8_t* f, int p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutLe32(f, p, bits);
}

// The v in [lo, hi] where the monotonic f(v) meets target: how a family finds the raw
// channel value that the decoder's formula turns into the flight's true value.
inline double SolveMonotonic(const std::function<double(double)>& f, double lo, double hi,
                             double target) {
    const bool rising = f(hi) > f(lo);
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((f(mid) < target) == rising) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

}  // namespace sondegen
