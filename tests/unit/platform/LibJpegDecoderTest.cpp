#include "platform/LibJpegDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "core/display/MapState.h"
#include "core/interfaces/UiHost.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

// A JPEG made with libjpeg itself: `colour` gives 0xRRGGBB of each pixel (grey images take the
// low byte).
std::vector<uint8_t> EncodeJpeg(int width, int height, bool grey,
                                const std::function<uint32_t(int x, int y)>& colour,
                                int quality = 95) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            if (grey) {
                row[static_cast<size_t>(x)] = static_cast<uint8_t>(c);
            } else {
                row[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(c >> 16);
                row[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(c);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

uint32_t Gradient(int x, int y) {
    return static_cast<uint32_t>((4 * x) << 16 | (5 * y) << 8 | 128);
}

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>(pixel >> shift & 0xFF);
}

// The offset of the frame header's height (then the width), both big-endian.
size_t FrameSizeOffset(const std::vector<uint8_t>& jpeg) {
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
    }
    return 0;
}

TEST(LibJpegDecoder, ColourAndGreyPictures) {
    LibJpegDecoder decoder;
    const auto colour = decoder.Decode(EncodeJpeg(48, 40, false, Gradient));
    ASSERT_TRUE(colour);
    ASSERT_EQ(colour->width, 48);
    ASSERT_EQ(colour->height, 40);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{47, 0}, std::pair{20, 39}}) {
        const uint32_t p = colour->pixels[static_cast<size_t>(y * 48 + x)];
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(Channel(p, 16), 4 * x, 8) << x << "," << y;
        EXPECT_NEAR(Channel(p, 8), 5 * y, 8) << x << "," << y;
        EXPECT_NEAR(Channel(p, 0), 128, 8) << x << "," << y;
    }
    const auto grey = decoder.Decode(EncodeJpeg(16, 8, true, [](int x, int) { return 16u * x; }));
    ASSERT_TRUE(grey);
    const uint32_t p = grey->pixels[10];
    EXPECT_NEAR(Channel(p, 16), 160, 4);
    EXPECT_EQ(Channel(p, 16), Channel(p, 8));
    EXPECT_EQ(Channel(p, 8), Channel(p, 0));
}

// Damage of any kind gives no picture and never ends the program.
TEST(LibJpegDecoder, DamagedDataIsRefused) {
    LibJpegDecoder decoder;
    const auto good = EncodeJpeg(40, 24, false, Gradient);
    ASSERT_TRUE(decoder.Decode(good));
    for (size_t length = 0; length < good.size(); ++length) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
        ASSERT_FALSE(decoder.Decode(cut)) << "cut to " << length;
    }
    EXPECT_FALSE(decoder.Decode(std::vector<uint8_t>(5000, 0x5A)));

    const size_t size = FrameSizeOffset(good);
    ASSERT_NE(size, 0u);
    auto taller = good;  // says 48 rows where 24 are stored
    taller[size] = 0;
    taller[size + 1] = 48;
    EXPECT_FALSE(decoder.Decode(taller));
    auto huge = good;  // 65000 x 65000: more than any chart, refused before anything is made
    for (size_t i : {size, size + 2}) {
        huge[i] = 0xFD;
        huge[i + 1] = 0xE8;
    }
    EXPECT_FALSE(decoder.Decode(huge));
}

// The chart path end to end: a JPEG file of 1000 bytes or more becomes the map's chart.
TEST(LibJpegDecoder, AJpegChartOnTheMap) {
    test::TempDir dir;
    const auto jpeg = EncodeJpeg(64, 48, false, [](int x, int y) {
        return static_cast<uint32_t>((x * 37 + y * 91) % 256 * 0x010101);
    });
    ASSERT_GE(jpeg.size(), 1000u);
    test::WriteBytes(dir / "chart.jpg", jpeg);
    Settings settings;
    HeadlessUiHost ui;
    LibJpegDecoder decoder;
    MapState map(settings, ui, &decoder);
    settings.mapname = dir / "chart.jpg";
    map.LoadCalibration();
    ASSERT_TRUE(map.PrepareChart());
    EXPECT_EQ(map.chart.width, 64);
    EXPECT_EQ(map.originX, 32);
    EXPECT_EQ(map.originY, 24);

    // A damaged one is reported.
    test::WriteBytes(dir / "chart.jpg", {jpeg.begin(), jpeg.end() - 10});
    map.LoadCalibration();
    ui.messages.clear();
    EXPECT_FALSE(map.PrepareChart());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"DIB creation failed"});
}

}  // namespace
}  // namespace teltrace
