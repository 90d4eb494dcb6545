#include "core/acquisition/Settings.h"

#include <gtest/gtest.h>

#include "support/TestDocument.h"

namespace teltrace {
namespace {

using test::MemorySettingsStore;

TEST(Settings, FirstRunKeepsEveryDefaultAndSavesEverything) {
    MemorySettingsStore store;
    Settings s;
    EXPECT_EQ(LoadSettings(s, store), SettingsLoadResult::FirstRun);
    EXPECT_EQ(s.dmin[7], 850000);
    EXPECT_EQ(s.drange[0], 300000);
    EXPECT_EQ(s.gpsRate, 4800);
    EXPECT_EQ(s.m2k2Trigger, 100);
    EXPECT_DOUBLE_EQ(s.launchLat, 38.76);
    EXPECT_DOUBLE_EQ(s.homeLon, -8.6);
    EXPECT_EQ(s.ascentBadColour, 0xC80000);
    EXPECT_EQ(s.windowplacement.length, 44);
    EXPECT_TRUE(s.logDirectory.empty());
    EXPECT_TRUE(SaveSettings(s, store));
    EXPECT_EQ(store.ints.size() + store.doubles.size() + store.texts.size() + store.records.size(),
              SettingsTable().size());
    EXPECT_EQ(store.ints.at("AimColour"), 0x7F7FFF);
}

TEST(Settings, StoredValuesOverDefaultsAndGpsFineForced) {
    MemorySettingsStore store;
    store.existing = true;
    store.ints["Decode"] = 7;
    store.ints["GpsFine"] = 0;
    store.ints["Dmin3"] = 12;
    store.doubles["HomeAlt"] = 123.5;
    store.texts["LogDirectory"] = "/data/sondes/";
    store.texts["Mapname"] = std::string(127, 'x');  // over-long: skipped on its own
    Settings s;
    EXPECT_EQ(LoadSettings(s, store), SettingsLoadResult::Loaded);
    EXPECT_EQ(s.decode, 7);
    EXPECT_EQ(s.gpsFine, 2);
    EXPECT_EQ(s.dmin[2], 12);
    EXPECT_EQ(s.homeAlt, 123.5);
    EXPECT_EQ(s.logDirectory, "/data/sondes/");
    EXPECT_TRUE(s.mapname.empty());
}

TEST(Settings, WindowPlacementBytesRoundTrip) {
    WindowPlacementRecord r;
    r.showCommand = 3;
    r.minX = -1;
    r.right = 1024;
    const PlacementBytes bytes = r.ToBytes();
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[12], 0xFF);  // minX = -1, little-endian
    EXPECT_EQ(WindowPlacementRecord::FromBytes(bytes), r);
}

TEST(Settings, DocumentLoadsAtStartAndSavesAtExit) {
    auto t = std::make_unique<test::TestDocument>();
    EXPECT_EQ(t->doc->settings.gpsFine, 2);
    EXPECT_DOUBLE_EQ(t->doc->store.flight.reference.latitude, 37.195);
    t->doc->settings.ringMax = 300;
    EXPECT_EQ(t->store.saves, 0);  // nothing is written before exit
    t->doc.reset();
    EXPECT_EQ(t->store.saves, 1);
    EXPECT_EQ(t->store.ints.at("RingMax"), 300);
}

}  // namespace
}  // namespace teltrace
