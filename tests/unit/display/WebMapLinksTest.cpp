#include "core/display/WebMapLinks.h"

#include <gtest/gtest.h>

#include "core/display/MapTiles.h"
#include "core/session/CommandTable.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

void AddTrackPoint(SondeStore& store, double lat, double lon, double residual) {
    PointHistory& p = store.points;
    const auto i = static_cast<size_t>(p.pointCount);
    p.pointLat[i] = lat;
    p.pointLon[i] = lon;
    p.pointResidual[i] = residual;
    p.AdvancePoint();
}

TEST(WebMapLinks, AddressesOfTheNewestTrackPoint) {
    SondeStore store;
    EXPECT_FALSE(WebMapPosition(store));
    AddTrackPoint(store, -33.4567891, -70.75, 0.4);
    AddTrackPoint(store, 10, 10, 0);   // no position solution
    AddTrackPoint(store, 10, 10, 12);  // too far off to draw
    const auto position = WebMapPosition(store);
    ASSERT_TRUE(position);
    EXPECT_EQ(OpenStreetMapAddress(*position),
              "https://www.openstreetmap.org/?mlat=-33.456789&mlon=-70.750000#map=13/-33.456789/"
              "-70.750000");
    struct Case {
        const char* urlTemplate;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"https://www.google.com/maps/search/?api=1&query={lat},{lon}",
         "https://www.google.com/maps/search/?api=1&query=-33.456789,-70.750000"},
        {"HTTPS://maps.example/#{z}/{lat}/{lon}/{lat}",
         "HTTPS://maps.example/#13/-33.456789/-70.750000/-33.456789"},
        {"https://maps.example/?q={lat} {lon}&x={unknown}",
         "https://maps.example/?q=-33.456789%20-70.750000&x=%7Bunknown%7D"},
        {"file:///etc/passwd?{lat}", std::nullopt},  // the desktop must not open files
        {"calc.exe {lat}", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebMapAddress(c.urlTemplate, *position), c.address) << c.urlTemplate;
}

TEST(WebMapLinks, CommandsNeedAPosition) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    EXPECT_EQ(doc.settings.webMapUrl,
              "https://www.google.com/maps/search/?api=1&query={lat},{lon}");
    EXPECT_EQ(doc.settings.tileUrl, "");
    for (const CommandId id : {CommandId::OpenStreetMap, CommandId::OpenWebMap}) {
        EXPECT_FALSE(CommandEnabled(CommandOf(id), doc));
    }
    AddTrackPoint(doc.store, 52.1, 13.2, 0.5);
    for (const CommandId id : {CommandId::OpenStreetMap, CommandId::OpenWebMap}) {
        EXPECT_TRUE(CommandEnabled(CommandOf(id), doc));
        EXPECT_EQ(CommandOf(id).run, nullptr);  // the browser is the front end's
    }
    // Centring on the flight applies to the map without a chart.
    EXPECT_TRUE(CommandEnabled(CommandOf(CommandId::CentreOnFlight), doc));
    doc.map.followFlight = false;
    CommandOf(CommandId::CentreOnFlight).run(doc);
    EXPECT_TRUE(doc.map.followFlight);
    EXPECT_TRUE(CommandEnabled(CommandOf(CommandId::StaticMapImage), doc));
    doc.settings.mapname = "/charts/area.bmp";
    EXPECT_FALSE(CommandEnabled(CommandOf(CommandId::CentreOnFlight), doc));
    EXPECT_FALSE(CommandEnabled(CommandOf(CommandId::StaticMapImage), doc));
}

TEST(MapTiles, AddressTemplate) {
    EXPECT_EQ(TileAddress("https://t.example/{z}/{x}/{y}.png", {7, 68, 42}),
              "https://t.example/7/68/42.png");
    EXPECT_EQ(TileAddress("http://h/{y}{x}{z}?{q}{", {1, 0, 1}), "http://h/101?{q}{");
}

TEST(MapTiles, WebMercatorGrid) {
    // Tile numbers worked by hand: 52 N 13 E at zoom 10 is x = 193.0/360*1024.
    const TilePoint p = TileOf(52, 13, 10);
    EXPECT_NEAR(p.x, (13 + 180) / 360.0 * 1024, 1e-9);
    EXPECT_NEAR(p.y, 338.2427, 1e-4);  // (1 - asinh(tan 52 deg) / pi) / 2 * 1024
    const LatLon back = PositionOfTile(p.x, p.y, 10);
    EXPECT_NEAR(back.latitude, 52, 1e-9);
    EXPECT_NEAR(back.longitude, 13, 1e-9);
    EXPECT_EQ(TileZoomFor(256 / 360.0), 0);
    EXPECT_EQ(TileZoomFor(256 / 360.0 * 1024), 10);
    EXPECT_EQ(TileZoomFor(1e12), kMaxTileZoom);
    EXPECT_EQ(TileZoomFor(0), 0);
}

}  // namespace
}  // namespace teltrace
