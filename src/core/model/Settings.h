// The user settings: one field per named value of the settings table, the table itself
// (name, form, default, field) and loading and saving it through a SettingsStore.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/interfaces/SettingsStore.h"

namespace teltrace {

// Texts are stored with at most this many characters.
inline constexpr size_t kMaxSettingText = 126;
// Plot limits: the slots of the eight raw channels are stored (Dmin1..8, Drange1..8); the four
// slots of the auxiliary words behind them live only while the program runs.
inline constexpr int kPlotChannels = 8;
inline constexpr int kPlotSlots = 12;
inline constexpr int32_t kDminDefault = 850000;
inline constexpr int32_t kDrangeDefault = 300000;
inline constexpr int32_t kAuxDminDefault = 0;
inline constexpr int32_t kAuxDrangeDefault = 0x10000;

// The main window's placement: 11 little-endian 32-bit integers, 44 bytes.
struct WindowPlacementRecord {
    int32_t length = 44;
    int32_t flags = 0;
    int32_t showCommand = 0;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    PlacementBytes ToBytes() const;
    static WindowPlacementRecord FromBytes(const PlacementBytes& bytes);
    bool operator==(const WindowPlacementRecord&) const = default;
};

struct Settings {
    int32_t viewState;
    std::array<int32_t, kPlotSlots> dmin;
    std::array<int32_t, kPlotSlots> drange;
    int32_t decode;
    int32_t gpsPort, gpsRate, gpsOutPort, gpsOutRate, gpsOutEnable, gpsFine;
    int32_t coordinateCode;
    int32_t infX, infY, popX, popY, homX, homY;
    int32_t soundcard;
    int32_t ringMin, ringMax, ringStep;
    int32_t m2k2Trigger;
    double launchLat, launchLon;
    double homeLat, homeLon, homeAlt;
    int32_t crcIgnore;
    int32_t outputData, outputTrack, outputWind, outputGpxTrack, outputOzi, outputSat, outputDelta,
        outputDebug;
    int32_t currentRings, launchRings, gpsRings, homeRings;
    int32_t geServer;
    int32_t lms6Polarity, m10pPolarity;
    // Reed-Solomon correction of the RS41 and RS92 frames before their block checks.
    int32_t errorCorrection;
    int32_t noGprmc, noGpgga;
    int32_t uploadData;
    int32_t ascentBadColour, ascentGoodColour, descentBadColour, descentGoodColour;
    int32_t burstColour, currentColour, homeColour, landingColour, launchColour;
    int32_t scaleColour, gpsColour, aimColour;
    std::string logDirectory, chartDirectory, mapname, almanacUrl, ephemerisUrl;
    // A recording decoded as if it were live audio, instead of the sound card.
    int32_t useSourceFile;
    std::string sourceFile;
    WindowPlacementRecord windowplacement;
    // The report upload's server (empty: no reports are sent) and this installation's number
    // in them (0: none chosen yet).
    std::string uploadServer;
    int32_t installationNumber;
    // The web map opened beside OpenStreetMap ({lat}, {lon} and {z} filled in), and the tile
    // server drawn under the map without a chart ({z}/{x}/{y}; empty: no tiles are fetched).
    std::string webMapUrl, tileUrl;

    // Every field at its default.
    Settings();
    // All twelve plot slots at their defaults ("Defaults").
    void SetDefaultPlotLimits();
};

enum class SettingForm { Int, Double, Text, Record };

// One row of the settings table. Exactly one field accessor is set, matching the form.
struct SettingDef {
    std::string_view name;
    SettingForm form;
    int32_t& (*intField)(Settings&) = nullptr;
    int32_t intDefault = 0;
    double& (*doubleField)(Settings&) = nullptr;
    double doubleDefault = 0;
    // The values a double may take; every one must also be finite.
    double doubleMin = -std::numeric_limits<double>::max();
    double doubleMax = std::numeric_limits<double>::max();
    std::string& (*textField)(Settings&) = nullptr;
    std::string_view textDefault{};
    WindowPlacementRecord& (*recordField)(Settings&) = nullptr;
};

std::span<const SettingDef> SettingsTable();
const SettingDef* FindSetting(std::string_view name);
// Why `value` cannot be kept in a double setting (not finite, or a latitude or longitude out
// of range), in one sentence naming the setting; empty when it can. Whatever sets a double
// from outside asks this first.
std::string SettingValueProblem(const SettingDef& def, double value);

enum class SettingsLoadResult { Loaded, FirstRun, Unavailable };

// Reads every stored value over the current fields (missing or unusable values leave the
// field alone, and a number the setting cannot take is reported to the store), then forces
// GpsFine to 2.
SettingsLoadResult LoadSettings(Settings& settings, SettingsStore& store);
// Writes every value of the table; false when the store could not keep them.
bool SaveSettings(const Settings& settings, SettingsStore& store);

}  // namespace teltrace
