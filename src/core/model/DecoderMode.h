// The decoder modes 0..13, one per sonde family variant; the number is what the settings
// store. Everything that depends on the mode is in the family's descriptor (core/decoders).
#pragma once

#include <cstdint>

namespace teltrace {

enum class DecoderMode : int32_t {
    Rs80 = 0,
    Rs92Sgp = 1,
    Rs92Agp = 2,
    Rs92Kl = 3,
    M10 = 4,
    Dfm06 = 5,
    SrsC34 = 6,
    Rs41 = 7,
    Lms6 = 8,
    Imet = 9,
    SrsC50 = 10,
    Aprs = 11,
    M10Pilot = 12,
    Dfm09 = 13,
};

inline constexpr int kDecoderModeCount = 14;

enum class ModeKind { Analogue, Digital, Network };

}  // namespace teltrace
