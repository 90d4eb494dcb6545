// Reading a Windows bitmap (".bmp") chart into a RasterImage: the 14-byte file header, the
// information header (core, version 3, 4 or 5) with its palette or colour masks, and the pixel
// rows. Every size and offset is checked against the file's length, so a damaged or lying file
// is refused, never read beyond its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/interfaces/RasterImage.h"

namespace teltrace {

// The picture of a whole BMP file, or nothing when the file is not one we can show: 1, 4, 8,
// 16, 24 or 32 bits per pixel, uncompressed or with colour masks, rows bottom-up or top-down.
std::optional<RasterImage> ReadBmp(std::span<const uint8_t> file);

}  // namespace teltrace
