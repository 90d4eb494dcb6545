// BMP files made in memory for tests: any header values and pixel bytes, and a plain 24-bit
// picture drawn from a function of the pixel position.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace teltrace::test {

// Writes a little-endian number over bytes already there.
inline void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

inline void AppendLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct BmpParts {
    uint32_t headerBytes = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint8_t> extra;   // palette or colour masks, right behind the header
    std::vector<uint8_t> pixels;  // the rows as stored
    int64_t pixelOffset = -1;     // -1: right behind the extra bytes
};

inline std::vector<uint8_t> MakeBmp(const BmpParts& p) {
    const size_t headerEnd = 14 + p.headerBytes;
    const size_t size = headerEnd + p.extra.size() + p.pixels.size();
    const uint32_t offset = p.pixelOffset >= 0 ? static_cast<uint32_t>(p.pixelOffset)
                                               : static_cast<uint32_t>(headerEnd + p.extra.size());
    std::vector<uint8_t> file = {'B', 'M'};
    AppendLe(file, static_cast<uint32_t>(size), 4);
    AppendLe(file, 0, 4);
    AppendLe(file, offset, 4);
    AppendLe(file, p.headerBytes, 4);
    if (p.headerBytes == 12) {
        AppendLe(file, static_cast<uint32_t>(p.width), 2);
        AppendLe(file, static_cast<uint32_t>(p.height), 2);
        AppendLe(file, 1, 2);
        AppendLe(file, p.bitsPerPixel, 2);
    } else {
        AppendLe(file, static_cast<uint32_t>(p.width), 4);
        AppendLe(file, static_cast<uint32_t>(p.height), 4);
        AppendLe(file, 1, 2);
        AppendLe(file, p.bitsPerPixel, 2);
        AppendLe(file, p.compression, 4);
        for (int i = 0; i < 3; ++i)
            AppendLe(file, 0, 4);  // image size and resolution
        AppendLe(file, p.coloursUsed, 4);
        AppendLe(file, 0, 4);
    }
    file.resize(headerEnd);  // the rest of a longer header
    file.insert(file.end(), p.extra.begin(), p.extra.end());
    file.insert(file.end(), p.pixels.begin(), p.pixels.end());
    return file;
}

// A 24-bit bottom-up picture; `colour` gives 0xRRGGBB of each pixel.
inline std::vector<uint8_t> Bmp24(int width, int height,
                                  const std::function<uint32_t(int x, int y)>& colour) {
    BmpParts p;
    p.width = width;
    p.height = height;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    p.pixels.assign(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p.pixels.data() + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    return MakeBmp(p);
}

}  // namespace teltrace::test
