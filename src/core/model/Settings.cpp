#include "core/model/Settings.h"

#include <cmath>
#include <cstring>

#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int32_t kForcedGpsFine = 2;

constexpr SettingDef IntSetting(std::string_view name, int32_t& (*field)(Settings&), int32_t def) {
    SettingDef d{};
    d.name = name;
    d.form = SettingForm::Int;
    d.intField = field;
    d.intDefault = def;
    return d;
}
constexpr SettingDef DoubleSetting(std::string_view name, double& (*field)(Settings&), double def,
                                   double limit = std::numeric_limits<double>::max()) {
    SettingDef d{};
    d.name = name;
    d.form = SettingForm::Double;
    d.doubleField = field;
    d.doubleDefault = def;
    d.doubleMin = -limit;
    d.doubleMax = limit;
    return d;
}

constexpr double kLatitudeLimit = 90;
constexpr double kLongitudeLimit = 180;
constexpr SettingDef TextSetting(std::string_view name, std::string& (*field)(Settings&),
                                 std::string_view def) {
    SettingDef d{};
    d.name = name;
    d.form = SettingForm::Text;
    d.textField = field;
    d.textDefault = def;
    return d;
}
constexpr SettingDef RecordSetting(std::string_view name,
                                   WindowPlacementRecord& (*field)(Settings&)) {
    SettingDef d{};
    d.name = name;
    d.form = SettingForm::Record;
    d.recordField = field;
    return d;
}

#define TT_INT(key, member, def) \
    IntSetting(                  \
        key, [](Settings& s) -> int32_t& { return s.member; }, def)
#define TT_DOUBLE(key, member, def) \
    DoubleSetting(                  \
        key, [](Settings& s) -> double& { return s.member; }, def)
// A latitude or longitude: degrees within plus or minus `limit`.
#define TT_DEGREES(key, member, def, limit) \
    DoubleSetting(                          \
        key, [](Settings& s) -> double& { return s.member; }, def, limit)
#define TT_TEXT(key, member, def) \
    TextSetting(                  \
        key, [](Settings& s) -> std::string& { return s.member; }, def)

const SettingDef kTable[] = {
    TT_INT("ViewState", viewState, 0),
    TT_INT("Dmin1", dmin[0], kDminDefault),
    TT_INT("Dmin2", dmin[1], kDminDefault),
    TT_INT("Dmin3", dmin[2], kDminDefault),
    TT_INT("Dmin4", dmin[3], kDminDefault),
    TT_INT("Dmin5", dmin[4], kDminDefault),
    TT_INT("Dmin6", dmin[5], kDminDefault),
    TT_INT("Dmin7", dmin[6], kDminDefault),
    TT_INT("Dmin8", dmin[7], kDminDefault),
    TT_INT("Drange1", drange[0], kDrangeDefault),
    TT_INT("Drange2", drange[1], kDrangeDefault),
    TT_INT("Drange3", drange[2], kDrangeDefault),
    TT_INT("Drange4", drange[3], kDrangeDefault),
    TT_INT("Drange5", drange[4], kDrangeDefault),
    TT_INT("Drange6", drange[5], kDrangeDefault),
    TT_INT("Drange7", drange[6], kDrangeDefault),
    TT_INT("Drange8", drange[7], kDrangeDefault),
    TT_INT("Decode", decode, 0),
    TT_INT("GpsPort", gpsPort, 1),
    TT_INT("GpsRate", gpsRate, 4800),
    TT_INT("GpsOutPort", gpsOutPort, 2),
    TT_INT("GpsOutRate", gpsOutRate, 4800),
    TT_INT("GpsOutEnable", gpsOutEnable, 0),
    TT_INT("GpsFine", gpsFine, kForcedGpsFine),
    TT_INT("CoordinateCode", coordinateCode, 0),
    TT_INT("InfX", infX, 50),
    TT_INT("InfY", infY, 50),
    TT_INT("PopX", popX, 100),
    TT_INT("PopY", popY, 100),
    TT_INT("HomX", homX, 150),
    TT_INT("HomY", homY, 150),
    TT_INT("Soundcard", soundcard, 0),
    TT_INT("RingMin", ringMin, 5),
    TT_INT("RingMax", ringMax, 200),
    TT_INT("RingStep", ringStep, 5),
    TT_INT("M2K2trigger", m2k2Trigger, 100),
    TT_DEGREES("LaunchLat", launchLat, 38.76, kLatitudeLimit),
    TT_DEGREES("LaunchLon", launchLon, -9.13, kLongitudeLimit),
    TT_DEGREES("HomeLat", homeLat, 37.195, kLatitudeLimit),
    TT_DEGREES("HomeLon", homeLon, -8.6, kLongitudeLimit),
    TT_DOUBLE("HomeAlt", homeAlt, 0),
    TT_INT("CRCignore", crcIgnore, 1),
    TT_INT("OutputData", outputData, 1),
    TT_INT("OutputTrack", outputTrack, 1),
    TT_INT("OutputWind", outputWind, 1),
    TT_INT("OutputGPXTrack", outputGpxTrack, 1),
    TT_INT("OutputOzi", outputOzi, 0),
    TT_INT("OutputSat", outputSat, 0),
    TT_INT("OutputDelta", outputDelta, 0),
    TT_INT("OutputDebug", outputDebug, 0),
    TT_INT("CurrentRings", currentRings, 1),
    TT_INT("LaunchRings", launchRings, 0),
    TT_INT("GpsRings", gpsRings, 0),
    TT_INT("HomeRings", homeRings, 0),
    TT_INT("GEserver", geServer, 0),
    TT_INT("Lms6Polarity", lms6Polarity, 0),
    TT_INT("m10ppolarity", m10pPolarity, 0),
    TT_INT("ErrorCorrection", errorCorrection, 1),
    TT_INT("NoGPRMC", noGprmc, 0),
    TT_INT("NoGPGGA", noGpgga, 0),
    TT_INT("UploadData", uploadData, 1),
    TT_INT("AscentBadColour", ascentBadColour, 0xC80000),
    TT_INT("AscentGoodColour", ascentGoodColour, 0x7FFF7F),
    TT_INT("DescentBadColour", descentBadColour, 0x00C8C8),
    TT_INT("DescentGoodColour", descentGoodColour, 0x0000FF),
    TT_INT("BurstColour", burstColour, 0xFF0000),
    TT_INT("CurrentColour", currentColour, 0x00FFFF),
    TT_INT("HomeColour", homeColour, 0x007F7F),
    TT_INT("LandingColour", landingColour, 0x0000FF),
    TT_INT("LaunchColour", launchColour, 0x7FFF7F),
    TT_INT("ScaleColour", scaleColour, 0xC8C8C8),
    TT_INT("GpsColour", gpsColour, 0xC8C8C8),
    TT_INT("AimColour", aimColour, 0x7F7FFF),
    TT_TEXT("LogDirectory", logDirectory, ""),
    TT_TEXT("ChartDirectory", chartDirectory, ""),
    TT_TEXT("Mapname", mapname, ""),
    TT_TEXT("AlmanacUrl", almanacUrl, "https://www.navcen.uscg.gov/archives/gps/%Y/ALMANACS/SEM/"),
    TT_TEXT("EphemerisUrl", ephemerisUrl, "https://garner.ucsd.edu/pub/rinex/%Y/"),
    TT_INT("UseSourceFile", useSourceFile, 0),
    TT_TEXT("SourceFile", sourceFile, ""),
    RecordSetting("Windowplacement",
                  [](Settings& s) -> WindowPlacementRecord& { return s.windowplacement; }),
    TT_TEXT("UploadServer", uploadServer, ""),
    TT_INT("InstallationNumber", installationNumber, 0),
    TT_TEXT("WebMapUrl", webMapUrl, "https://www.google.com/maps/search/?api=1&query={lat},{lon}"),
    TT_TEXT("TileUrl", tileUrl, ""),
};

#undef TT_INT
#undef TT_DOUBLE
#undef TT_DEGREES
#undef TT_TEXT

}  // namespace

PlacementBytes WindowPlacementRecord::ToBytes() const {
    const int32_t values[11] = {length, flags, showCommand, minX,  minY,  maxX,
                                maxY,   left,  top,         right, bottom};
    PlacementBytes bytes{};
    for (int i = 0; i < 11; ++i) {
        const auto v = static_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<size_t>(4 * i + b)] = static_cast<uint8_t>(v >> (8 * b));
    }
    return bytes;
}

WindowPlacementRecord WindowPlacementRecord::FromBytes(const PlacementBytes& bytes) {
    int32_t values[11];
    for (int i = 0; i < 11; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= uint32_t{bytes[static_cast<size_t>(4 * i + b)]} << (8 * b);
        values[i] = static_cast<int32_t>(v);
    }
    WindowPlacementRecord r;
    r.length = values[0];
    r.flags = values[1];
    r.showCommand = values[2];
    r.minX = values[3];
    r.minY = values[4];
    r.maxX = values[5];
    r.maxY = values[6];
    r.left = values[7];
    r.top = values[8];
    r.right = values[9];
    r.bottom = values[10];
    return r;
}

Settings::Settings() {
    for (const SettingDef& def : kTable) {
        switch (def.form) {
            case SettingForm::Int:
                def.intField(*this) = def.intDefault;
                break;
            case SettingForm::Double:
                def.doubleField(*this) = def.doubleDefault;
                break;
            case SettingForm::Text:
                def.textField(*this) = std::string(def.textDefault);
                break;
            case SettingForm::Record:
                def.recordField(*this) = WindowPlacementRecord{};
                break;
        }
    }
    SetDefaultPlotLimits();
}

void Settings::SetDefaultPlotLimits() {
    for (int slot = 0; slot < kPlotSlots; ++slot) {
        const bool stored = slot < kPlotChannels;
        dmin[static_cast<size_t>(slot)] = stored ? kDminDefault : kAuxDminDefault;
        drange[static_cast<size_t>(slot)] = stored ? kDrangeDefault : kAuxDrangeDefault;
    }
}

std::span<const SettingDef> SettingsTable() {
    return kTable;
}

const SettingDef* FindSetting(std::string_view name) {
    for (const SettingDef& def : kTable) {
        if (def.name == name) return &def;
    }
    return nullptr;
}

std::string SettingValueProblem(const SettingDef& def, double value) {
    const bool bounded = def.doubleMax < std::numeric_limits<double>::max();
    if (std::isfinite(value) && value >= def.doubleMin && value <= def.doubleMax) return {};
    // Whole-degree limits print the same under every locale.
    if (bounded) {
        return Format("%.*s must be a number from %.0f to %.0f", static_cast<int>(def.name.size()),
                      def.name.data(), def.doubleMin, def.doubleMax);
    }
    return Format("%.*s must be a finite number", static_cast<int>(def.name.size()),
                  def.name.data());
}

namespace {
constexpr std::string_view kFtpEphemerisUrl = "ftp://igs.bkg.bund.de/IGS/rinex/%Y/";
}  // namespace

SettingsLoadResult LoadSettings(Settings& settings, SettingsStore& store) {
    SettingsLoadResult result = SettingsLoadResult::Loaded;
    switch (store.open()) {
        case SettingsStore::OpenResult::Created:
            result = SettingsLoadResult::FirstRun;
            break;
        case SettingsStore::OpenResult::Unavailable:
            result = SettingsLoadResult::Unavailable;
            break;
        case SettingsStore::OpenResult::Existing:
            for (const SettingDef& def : kTable) {
                switch (def.form) {
                    case SettingForm::Int:
                        if (auto v = store.readInt(def.name)) def.intField(settings) = *v;
                        break;
                    case SettingForm::Double:
                        if (auto v = store.readDouble(def.name)) {
                            if (const std::string problem = SettingValueProblem(def, *v);
                                !problem.empty()) {
                                store.refused(def.name, problem);
                            } else {
                                def.doubleField(settings) = *v;
                            }
                        }
                        break;
                    case SettingForm::Text:
                        if (auto v = store.readText(def.name, kMaxSettingText)) {
                            def.textField(settings) = std::move(*v);
                        }
                        break;
                    case SettingForm::Record:
                        if (auto v = store.readRecord(def.name)) {
                            def.recordField(settings) = WindowPlacementRecord::FromBytes(*v);
                        }
                        break;
                }
            }
            break;
    }
    settings.gpsFine = kForcedGpsFine;
    // The earlier default RINEX archive was an FTP address, which today's browsers no longer
    // open; a settings file that kept it gets the https one.
    if (settings.ephemerisUrl == kFtpEphemerisUrl) settings.ephemerisUrl = Settings().ephemerisUrl;
    return result;
}

bool SaveSettings(const Settings& settings, SettingsStore& store) {
    // The accessors hand out references for loading; a copy lets saving use them read-only.
    Settings fields = settings;
    for (const SettingDef& def : kTable) {
        switch (def.form) {
            case SettingForm::Int:
                store.writeInt(def.name, def.intField(fields));
                break;
            case SettingForm::Double:
                store.writeDouble(def.name, def.doubleField(fields));
                break;
            case SettingForm::Text:
                store.writeText(def.name, def.textField(fields));
                break;
            case SettingForm::Record:
                store.writeRecord(def.name, def.recordField(fields).ToBytes());
                break;
        }
    }
    return store.save();
}

}  // namespace teltrace
