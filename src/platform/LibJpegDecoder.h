// LibJpegDecoder: JPEG charts decoded with libjpeg (libjpeg-turbo's libjpeg 6.2 interface). The
// library's errors come back here instead of ending the program, and its warnings about damaged
// data count as errors, so a truncated or corrupt file is refused. Stateless; main thread.
#pragma once

#include "core/interfaces/JpegDecoder.h"

namespace teltrace {

class LibJpegDecoder : public JpegDecoder {
  public:
    std::optional<RasterImage> Decode(std::span<const uint8_t> bytes) override;
};

}  // namespace teltrace
