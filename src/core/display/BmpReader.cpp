// Layout of a BMP file (all numbers little-endian):
//
//   offset  width  field
//   0       2      "BM"
//   2       4      file size (not trusted)
//   6       4      reserved
//   10      4      offset of the pixel rows from the start of the file
//   14      4      size of the information header: 12 (core), 40, 52, 56, 108 or 124
//   core:   18 width (2), 20 height (2), 22 planes (2), 24 bits per pixel (2)
//   others: 18 width (4), 22 height (4, negative: rows top-down), 26 planes (2),
//           28 bits per pixel (2), 30 compression (4: 0 plain, 3 colour masks), 34 image size,
//           38, 42 resolution, 46 colours used (4), 50 important colours (4),
//           54 red, green, blue masks (4 each; inside the header from size 52 on, else right
//           behind a 40-byte header)
//   then    the palette (1, 4 and 8 bits): 4 bytes B, G, R, 0 per colour (3 bytes in core
//           files), between the header and the pixel offset
//   pixels  rows of whole 32-bit words, bottom row first unless the height is negative
#include "core/display/BmpReader.h"

#include <algorithm>
#include <array>
#include <bit>

namespace teltrace {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kMaskBytes = 12;  // three colour masks
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionMasks = 3;
constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t U16(std::span<const uint8_t> f, size_t at) {
    return static_cast<uint32_t>(f[at] | f[at + 1] << 8);
}
uint32_t U32(std::span<const uint8_t> f, size_t at) {
    return static_cast<uint32_t>(f[at]) | static_cast<uint32_t>(f[at + 1]) << 8 |
           static_cast<uint32_t>(f[at + 2]) << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

uint32_t Pixel(uint32_t red, uint32_t green, uint32_t blue) {
    return kOpaque | red << 16 | green << 8 | blue;
}

// One colour channel taken out of a 16- or 32-bit pixel by its mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        bits = std::bit_width(mask >> shift);
    }
    uint32_t Of(uint32_t value) const {
        if (bits == 0) return 0;
        const uint32_t raw = (value & mask) >> shift;
        if (bits >= 8) return raw >> (bits - 8);
        // Spread a short value over 8 bits: 5-bit 31 becomes 255.
        const uint32_t max = (uint32_t{1} << bits) - 1;
        return (raw * 255 + max / 2) / max;
    }
};

struct Header {
    uint32_t headerBytes = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: top-down
    uint32_t bitsPerPixel = 0;
    uint32_t compression = kCompressionNone;
    uint32_t coloursUsed = 0;
    std::array<uint32_t, 3> masks{};  // red, green, blue
};

std::optional<Header> ReadHeader(std::span<const uint8_t> f) {
    if (f.size() < kFileHeaderBytes + 4 || f[0] != 'B' || f[1] != 'M') return std::nullopt;
    Header h;
    h.headerBytes = U32(f, kFileHeaderBytes);
    const bool core = h.headerBytes == kCoreHeaderBytes;
    const bool known = core || h.headerBytes == kInfoHeaderBytes || h.headerBytes == 52 ||
                       h.headerBytes == 56 || h.headerBytes == 108 || h.headerBytes == 124;
    if (!known || kFileHeaderBytes + h.headerBytes > f.size()) return std::nullopt;
    if (core) {
        h.width = U16(f, 18);
        h.height = U16(f, 20);
        h.bitsPerPixel = U16(f, 24);
        return h;
    }
    h.width = static_cast<int32_t>(U32(f, 18));
    h.height = static_cast<int32_t>(U32(f, 22));
    h.bitsPerPixel = U16(f, 28);
    h.compression = U32(f, 30);
    h.coloursUsed = U32(f, 46);
    if (h.compression == kCompressionMasks) {
        // The masks follow a 40-byte header; longer headers carry them inside.
        const size_t at = kFileHeaderBytes + kInfoHeaderBytes;
        if (at + kMaskBytes > f.size()) return std::nullopt;
        for (size_t i = 0; i < 3; ++i)
            h.masks[i] = U32(f, at + 4 * i);
    } else if (h.bitsPerPixel == 16) {
        h.masks = {0x7C00, 0x03E0, 0x001F};  // 5-5-5
    } else if (h.bitsPerPixel == 32) {
        h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    }
    return h;
}

bool SupportedFormat(const Header& h) {
    switch (h.bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 24:
            return h.compression == kCompressionNone;
        case 16:
        case 32:
            return h.compression == kCompressionNone || h.compression == kCompressionMasks;
        default:
            return false;
    }
}

}  // namespace

std::optional<RasterImage> ReadBmp(std::span<const uint8_t> f) {
    const std::optional<Header> header = ReadHeader(f);
    if (!header || !SupportedFormat(*header)) return std::nullopt;
    const Header& h = *header;
    if (h.width <= 0 || h.height == 0) return std::nullopt;
    const uint64_t width = static_cast<uint64_t>(h.width);
    const uint64_t height = static_cast<uint64_t>(h.height < 0 ? -h.height : h.height);
    if (width * height > kMaxImagePixels) return std::nullopt;

    const uint64_t pixelOffset = U32(f, 10);
    const uint64_t headerEnd = kFileHeaderBytes + h.headerBytes;
    const uint64_t stride = (width * h.bitsPerPixel + 31) / 32 * 4;
    if (pixelOffset < headerEnd || pixelOffset > f.size() ||
        stride * height > f.size() - pixelOffset) {
        return std::nullopt;
    }

    // The palette lies between the header and the pixels; colours a file lists beyond that
    // room, and indices beyond the colours present, are black.
    std::array<uint32_t, 256> palette{};
    palette.fill(kOpaque);
    if (h.bitsPerPixel <= 8) {
        const bool core = h.headerBytes == kCoreHeaderBytes;
        const uint64_t entryBytes = core ? 3 : 4;
        const uint64_t room = (pixelOffset - headerEnd) / entryBytes;
        const uint64_t listed = h.coloursUsed != 0 ? h.coloursUsed : uint64_t{1} << h.bitsPerPixel;
        const uint64_t count = std::min({listed, room, uint64_t{palette.size()}});
        for (uint64_t i = 0; i < count; ++i) {
            const size_t at = headerEnd + i * entryBytes;
            palette[i] = Pixel(f[at + 2], f[at + 1], f[at]);
        }
    }
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);

    RasterImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(width * height);
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* in = f.data() + pixelOffset + row * stride;
        const uint64_t targetRow = h.height < 0 ? row : height - 1 - row;
        uint32_t* out = image.pixels.data() + targetRow * width;
        for (uint64_t x = 0; x < width; ++x) {
            switch (h.bitsPerPixel) {
                case 1:
                    out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    out[x] = palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    out[x] = palette[in[x]];
                    break;
                case 16: {
                    const uint32_t v = static_cast<uint32_t>(in[2 * x] | in[2 * x + 1] << 8);
                    out[x] = Pixel(red.Of(v), green.Of(v), blue.Of(v));
                    break;
                }
                case 24:
                    out[x] = Pixel(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                    break;
                default: {
                    const uint32_t v = static_cast<uint32_t>(in[4 * x]) |
                                       static_cast<uint32_t>(in[4 * x + 1]) << 8 |
                                       static_cast<uint32_t>(in[4 * x + 2]) << 16 |
                                       static_cast<uint32_t>(in[4 * x + 3]) << 24;
                    out[x] = Pixel(red.Of(v), green.Of(v), blue.Of(v));
                    break;
                }
            }
        }
    }
    return image;
}

}  // namespace teltrace
