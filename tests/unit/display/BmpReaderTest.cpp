#include "core/display/BmpReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "support/BmpFile.h"

namespace teltrace {
namespace {

using test::BmpParts;
using test::MakeBmp;
using test::PutLe;

constexpr uint32_t kBlack = 0xFF000000;

uint32_t At(const RasterImage& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y * image.width + x)];
}

TEST(BmpReader, TwentyFourBitRowsBottomUpWithPadding) {
    // 3 pixels of 3 bytes: each row padded to 12 bytes; the top row is stored last.
    const auto file =
        test::Bmp24(3, 2, [](int x, int y) { return 0x102030u * (x + 1) + 0x40u * y; });
    const auto image = ReadBmp(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(*image, x, y), 0xFF000000u | (0x102030u * (x + 1) + 0x40u * y));
    }
}

TEST(BmpReader, TopDownThirtyTwoBit) {
    BmpParts p;
    p.width = 2;
    p.height = -2;
    p.bitsPerPixel = 32;
    p.pixels = {1, 2, 3, 0, 4,  5,  6,  0,  // first row stored is the top one
                7, 8, 9, 0, 10, 11, 12, 0};
    const auto image = ReadBmp(MakeBmp(p));
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 0, 0), 0xFF030201u);
    EXPECT_EQ(At(*image, 1, 0), 0xFF060504u);
    EXPECT_EQ(At(*image, 0, 1), 0xFF090807u);
}

TEST(BmpReader, PalettesOfOneFourAndEightBits) {
    // Palette entries are B, G, R, 0.
    const std::vector<uint8_t> palette = {0x11, 0x22, 0x33, 0,    0x44, 0x55,
                                          0x66, 0,    0x77, 0x88, 0x99, 0};
    const uint32_t c0 = 0xFF332211, c1 = 0xFF665544, c2 = 0xFF998877;
    struct Case {
        uint16_t bits;
        std::vector<uint8_t> row;  // one row of 9 pixels, padded to 4 bytes
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {1, {0b10100000, 0b10000000, 0, 0}, {c1, c0, c1, c0, c0, c0, c0, c0, c1}},
        {4, {0x01, 0x20, 0x10, 0x00, 0x20, 0, 0, 0}, {c0, c1, c2, c0, c1, c0, c0, c0, c2}},
        // Index 3 is beyond the three colours listed: black.
        {8, {0, 1, 2, 3, 2, 1, 0, 1, 2, 0, 0, 0}, {c0, c1, c2, kBlack, c2, c1, c0, c1, c2}},
    };
    for (const Case& c : cases) {
        BmpParts p;
        p.width = 9;
        p.bitsPerPixel = c.bits;
        p.coloursUsed = 3;
        p.extra = palette;
        p.pixels = c.row;
        const auto image = ReadBmp(MakeBmp(p));
        ASSERT_TRUE(image) << c.bits;
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(At(*image, x, 0), c.expected[static_cast<size_t>(x)]) << c.bits << " " << x;
    }
}

TEST(BmpReader, SixteenBitPlainAndWithMasks) {
    BmpParts plain;  // 5-5-5: white and pure red
    plain.width = 2;
    plain.bitsPerPixel = 16;
    plain.pixels = {0xFF, 0x7F, 0x00, 0x7C};
    auto image = ReadBmp(MakeBmp(plain));
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(*image, 1, 0), 0xFFFF0000u);

    BmpParts masked = plain;  // 5-6-5: pure green, and blue at half
    masked.compression = 3;
    masked.extra.resize(12);
    PutLe(masked.extra, 0, 0xF800, 4);
    PutLe(masked.extra, 4, 0x07E0, 4);
    PutLe(masked.extra, 8, 0x001F, 4);
    masked.pixels = {0xE0, 0x07, 0x10, 0x00};
    image = ReadBmp(MakeBmp(masked));
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(*image, 1, 0), 0xFF000084u);
}

TEST(BmpReader, CoreHeaderWithThreeBytePalette) {
    BmpParts p;
    p.headerBytes = 12;
    p.width = 2;
    p.bitsPerPixel = 8;
    p.extra = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    p.pixels = {1, 0, 0, 0};
    // A core header lists no colour count: the room before the pixels says how many there are.
    const auto image = ReadBmp(MakeBmp(p));
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 0, 0), 0xFF060504u);
    EXPECT_EQ(At(*image, 1, 0), 0xFF030201u);
}

// Every prefix of a good file is refused: no read goes past the end.
TEST(BmpReader, TruncatedFilesAreRefused) {
    const auto file = test::Bmp24(5, 3, [](int x, int y) { return 0x010101u * (x + 4 * y); });
    ASSERT_TRUE(ReadBmp(file));
    for (size_t length = 0; length < file.size(); ++length) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(length));
        EXPECT_FALSE(ReadBmp(cut)) << length;
    }
}

TEST(BmpReader, LyingOrUnsupportedHeadersAreRefused) {
    BmpParts good;
    good.width = 2;
    good.height = 2;
    good.pixels.assign(16, 0x80);
    ASSERT_TRUE(ReadBmp(MakeBmp(good)));
    struct Case {
        const char* what;
        std::function<void(BmpParts&)> change;
        std::function<void(std::vector<uint8_t>&)> damage = nullptr;
    };
    const Case cases[] = {
        {"width far beyond the data", [](BmpParts& p) { p.width = 0x7FFFFFFF; }},
        {"height far beyond the data", [](BmpParts& p) { p.height = 100000; }},
        {"more pixels than any chart", [](BmpParts& p) { p.width = p.height = 20000; }},
        {"smallest height", [](BmpParts& p) { p.height = std::numeric_limits<int32_t>::min(); }},
        {"no width", [](BmpParts& p) { p.width = 0; }},
        {"negative width", [](BmpParts& p) { p.width = -2; }},
        {"no height", [](BmpParts& p) { p.height = 0; }},
        {"pixels beyond the end", [](BmpParts& p) { p.pixelOffset = 0x7FFFFFF0; }},
        {"pixels inside the header", [](BmpParts& p) { p.pixelOffset = 20; }},
        {"unknown header size", [](BmpParts& p) { p.headerBytes = 41; }},
        {"run-length compression", [](BmpParts& p) { p.compression = 1; }},
        {"masks on 24 bits", [](BmpParts& p) { p.compression = 3; }},
        {"2 bits per pixel", [](BmpParts& p) { p.bitsPerPixel = 2; }},
        {"no bits per pixel", [](BmpParts& p) { p.bitsPerPixel = 0; }},
        {"not BM", [](BmpParts&) {}, [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
        {"header size beyond the file", [](BmpParts&) {},
         [](std::vector<uint8_t>& f) { PutLe(f, 14, 124, 4); }},
    };
    for (const Case& c : cases) {
        BmpParts p = good;
        c.change(p);
        auto file = MakeBmp(p);
        if (c.damage) c.damage(file);
        EXPECT_FALSE(ReadBmp(file)) << c.what;
    }
    // A palette said to be longer than the room before the pixels is read as far as it goes.
    BmpParts palette = good;
    palette.bitsPerPixel = 8;
    palette.coloursUsed = 0xFFFFFFFF;
    palette.extra = {9, 8, 7, 0};
    palette.pixels = {0, 5, 0, 0, 0, 0, 0, 0};
    const auto image = ReadBmp(MakeBmp(palette));
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 0, 1), 0xFF070809u);
    EXPECT_EQ(At(*image, 1, 1), kBlack);
}

}  // namespace
}  // namespace teltrace
