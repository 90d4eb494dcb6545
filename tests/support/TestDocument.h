// A document with a headless interface, a manual clock and an in-memory settings store, for
// tests that drive the core without a screen or a sound card.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces/Clock.h"
#include "core/interfaces/SettingsStore.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"
#include "support/TempDir.h"

namespace teltrace::test {

// Settings kept in maps; `existing` says whether open() finds a stored key.
class MemorySettingsStore : public SettingsStore {
  public:
    bool existing = false;
    std::map<std::string, int32_t, std::less<>> ints;
    std::map<std::string, double, std::less<>> doubles;
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, PlacementBytes, std::less<>> records;
    int saves = 0;
    std::vector<std::string> refusals;

    OpenResult open() override { return existing ? OpenResult::Existing : OpenResult::Created; }
    std::optional<int32_t> readInt(std::string_view n) override { return Find(ints, n); }
    std::optional<double> readDouble(std::string_view n) override { return Find(doubles, n); }
    std::optional<std::string> readText(std::string_view n, size_t max) override {
        auto v = Find(texts, n);
        if (v && v->size() > max) return std::nullopt;
        return v;
    }
    std::optional<PlacementBytes> readRecord(std::string_view n) override {
        return Find(records, n);
    }
    void refused(std::string_view, std::string_view problem) override {
        refusals.emplace_back(problem);
    }
    void writeInt(std::string_view n, int32_t v) override { ints[std::string(n)] = v; }
    void writeDouble(std::string_view n, double v) override { doubles[std::string(n)] = v; }
    void writeText(std::string_view n, std::string_view v) override { texts[std::string(n)] = v; }
    void writeRecord(std::string_view n, const PlacementBytes& v) override {
        records[std::string(n)] = v;
    }
    bool save() override {
        ++saves;
        existing = true;
        return true;
    }

  private:
    template <typename Map>
    static std::optional<typename Map::mapped_type> Find(const Map& map, std::string_view n) {
        const auto it = map.find(n);
        if (it == map.end()) return std::nullopt;
        return it->second;
    }
};

// 2026-12-15 10:00:00 UTC
inline constexpr int64_t kTestNow = 1797328800;

// A fix for the position outputs as a decoder publishes it: NMEA, live KML and finder target.
inline DecodedFix PositionFix(GeoPosition position, double direction, double speed,
                              double climb = 0, double pressure = kUnknownValue,
                              double temperature = kUnknownValue) {
    DecodedFix fix;
    fix.position = position;
    fix.direction = direction;
    fix.speed = speed;
    fix.climb = climb;
    fix.pressure = pressure;
    fix.temperature = temperature;
    fix.toNmea = fix.toLiveKml = fix.toFinder = true;
    return fix;
}

struct TestDocument {
    explicit TestDocument(AudioInput* input = nullptr, int64_t now = kTestNow,
                          SerialPortFactory* serialPorts = nullptr)
        : clock(now), doc(std::make_unique<CTeltraceDoc>(Services(input, serialPorts))) {
        // Session files go into a folder of the test's own, never the working directory.
        doc->settings.logDirectory = logs.slashed();
    }

    TempDir logs;
    HeadlessUiHost ui;
    ManualClock clock;
    MemorySettingsStore store;
    std::unique_ptr<CTeltraceDoc> doc;

  private:
    DocumentServices Services(AudioInput* input, SerialPortFactory* serialPorts) {
        DocumentServices services{ui, clock, &store, input};
        services.serialPorts = serialPorts;
        return services;
    }
};

}  // namespace teltrace::test
