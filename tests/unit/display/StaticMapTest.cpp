#include "core/display/StaticMap.h"

#include <gtest/gtest.h>

#include "core/display/BmpReader.h"
#include "core/display/MapTiles.h"
#include "core/interfaces/TileFetcher.h"
#include "core/interfaces/UiHost.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr uint32_t kBackgroundPixel = 0xFFF0F0FF;  // (240, 240, 255)
constexpr uint32_t kGridPixel = 0xFFC8C8DC;        // (200, 200, 220)
constexpr uint32_t kTilePixel = 0xFFCC2211;

// Answers every fetch at once; every answer decodes to one plain tile.
class InstantFetcher : public TileFetcher {
  public:
    void Fetch(const std::string& url) override { urls.push_back(url); }
    std::vector<TileAnswer> TakeAnswers() override {
        std::vector<TileAnswer> answers;
        for (const std::string& url : urls)
            answers.push_back({url, 200, {1, 2, 3}, ""});
        urls.clear();
        return answers;
    }
    std::vector<std::string> urls;
};

std::optional<RasterImage> PlainTile(std::span<const uint8_t>) {
    RasterImage tile;
    tile.width = tile.height = 256;
    tile.pixels.assign(256 * 256, kTilePixel);
    return tile;
}

struct StaticMapFixture : ::testing::Test {
    Settings settings;
    SondeStore store;
    HeadlessUiHost ui;
    MapState map{settings, ui, nullptr};
    test::TempDir dir;

    StaticMapFixture() {
        settings.mapname.clear();
        PointHistory& p = store.points;
        p.pointLat[0] = 52;
        p.pointLon[0] = 13;
        p.pointResidual[0] = 0.5;
        p.AdvancePoint();
    }
    static uint32_t At(const RasterImage& image, int x, int y) {
        return image.pixels[static_cast<size_t>(y * image.width + x)];
    }
};

TEST_F(StaticMapFixture, SavedImageLoadsBackAsACalibratedChart) {
    map.zoom = 1.5;
    const std::string path = dir / "area.bmp";
    ASSERT_EQ(SaveStaticMap(path, kWidth, kHeight, map, settings, store), "");
    // Where known positions lie on the view that was saved (fractional screen pixels).
    const auto projection = map.Projection(kWidth, kHeight, store);
    ASSERT_TRUE(projection);
    struct Place {
        double lat, lon;
    };
    const Place places[] = {{52, 13}, {52 + 7 / 60.0, 13 - 11 / 60.0}, {51.95, 13.2}};
    std::vector<ImagePoint> expected;
    for (const Place& p : places)
        expected.push_back(
            projection->viewport.ScreenOf(projection->calibration.PixelOf(p.lat, p.lon)));

    // Loaded as a chart: the picture, and the calibration from its three corners.
    settings.mapname = path;
    map.LoadCalibration();
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(map.PrepareChart());
    EXPECT_EQ(map.chart.width, kWidth);
    EXPECT_EQ(map.chart.height, kHeight);
    ASSERT_TRUE(map.calibration.calibrated);
    EXPECT_EQ(map.calibration.pointCount, 3);
    for (size_t i = 0; i < expected.size(); ++i) {
        const ImagePoint pixel = map.calibration.PixelOf(places[i].lat, places[i].lon);
        EXPECT_NEAR(pixel.x, expected[i].x, 1) << i;
        EXPECT_NEAR(pixel.y, expected[i].y, 1) << i;
    }
    // The picture itself: background, and the line of 52 N through the middle row.
    EXPECT_EQ(At(map.chart, 3, 3), kBackgroundPixel);
    EXPECT_EQ(At(map.chart, 3, kHeight / 2), kGridPixel);
    EXPECT_EQ(At(map.chart, kWidth / 2, 3), kGridPixel);  // 13 E
}

TEST_F(StaticMapFixture, TilesInThePictureAndNothingBeforeAPosition) {
    InstantFetcher fetcher;
    TileCache tiles("", fetcher, PlainTile, ui);
    map.tiles = &tiles;
    settings.tileUrl = "http://tiles.example/{z}/{x}/{y}.png";
    auto image = RenderStaticMap(kWidth, kHeight, map, settings, store);
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 10, 10), kBackgroundPixel);  // asked for, not there yet
    EXPECT_FALSE(fetcher.urls.empty());
    ASSERT_TRUE(tiles.Poll());
    image = RenderStaticMap(kWidth, kHeight, map, settings, store);
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 10, 10), kTilePixel);
    EXPECT_EQ(At(*image, 3, kHeight / 2), kGridPixel);  // lines over the tiles
    const auto bmp = ReadBmp(BmpFileBytes(*image));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixels, image->pixels);

    SondeStore empty;
    settings.launchLat = settings.launchLon = settings.homeLat = settings.homeLon = 0;
    EXPECT_FALSE(RenderStaticMap(kWidth, kHeight, map, settings, empty));
    EXPECT_NE(SaveStaticMap(dir / "none.bmp", kWidth, kHeight, map, settings, empty), "");
    EXPECT_NE(SaveStaticMap(dir / "area.jpg", kWidth, kHeight, map, settings, store), "");
}

}  // namespace
}  // namespace teltrace
