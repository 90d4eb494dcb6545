// RasterImage: an image read from a file and kept in memory - a chart for the map. Pixels as
// the Canvas draws them (0xFFRRGGBB, rows from the top).
#pragma once

#include <cstdint>
#include <vector>

#include "core/interfaces/Canvas.h"

namespace teltrace {

// The largest image a reader accepts: 512 MB of pixels. A header claiming more is taken as
// damaged rather than honoured with an allocation the machine may not have.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 27;

struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Empty() const { return pixels.empty(); }
    ImageView View() const { return {pixels.data(), width, height}; }
};

}  // namespace teltrace
