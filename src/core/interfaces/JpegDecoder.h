// JpegDecoder: turns the bytes of a JPEG file into a RasterImage, for the map's charts. The
// platform layer implements it with libjpeg; a program without one cannot show JPEG charts.
// Called on the main thread; holds no state between calls, and any damage in the data, however
// slight, makes the call fail rather than end the program or give a half-grey picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/interfaces/RasterImage.h"

namespace teltrace {

class JpegDecoder {
  public:
    virtual ~JpegDecoder() = default;
    // The picture, or nothing when the data are not a whole, readable JPEG image or it would be
    // larger than kMaxImagePixels.
    virtual std::optional<RasterImage> Decode(std::span<const uint8_t> bytes) = 0;
};

}  // namespace teltrace
