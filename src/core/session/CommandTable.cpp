#include "core/session/CommandTable.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/analogue/AnalogueDecoder.h"
#include "core/display/CoordinateFormats.h"
#include "core/display/PlotLimits.h"
#include "core/display/ViewModes.h"
#include "core/display/WebMapLinks.h"
#include "core/session/Document.h"
#include "core/session/Exports.h"

namespace teltrace {

namespace {

// The view-mode commands: every one but the wind diagram's closes the cursor data window
// first; then the mode is set and every view redraws.
void SetViewMode(CTeltraceDoc& doc, ViewMode mode) {
    if (mode != ViewMode::Wind) doc.CloseCursorDataWindow();
    doc.settings.viewState = static_cast<int32_t>(mode);
    doc.UpdateAllViews();
}

bool Stopped(const CTeltraceDoc& d) {
    return !d.running;
}
bool Running(const CTeltraceDoc& d) {
    return d.running;
}

template <DecoderMode M>
bool ModeIs(const CTeltraceDoc& d) {
    return d.settings.decode == static_cast<int32_t>(M);
}

template <DecoderMode M>
void Select(CTeltraceDoc& d) {
    d.SelectMode(M);
}

template <int Slot>
bool SourceEnabled(const CTeltraceDoc& d) {
    return !d.running && !d.devices[Slot].name.empty();
}
template <int Slot>
bool SourceChecked(const CTeltraceDoc& d) {
    return !d.settings.useSourceFile && d.settings.soundcard == Slot &&
           !d.devices[Slot].name.empty();
}
template <int Slot>
void SelectSource(CTeltraceDoc& d) {
    if (d.running) return;
    d.settings.soundcard = Slot;
    d.settings.useSourceFile = 0;
}

bool FileSourceChecked(const CTeltraceDoc& d) {
    return d.settings.useSourceFile != 0;
}

// The output toggles, one per setting.
template <int32_t Settings::*Field>
bool OutputOn(const CTeltraceDoc& d) {
    return d.settings.*Field != 0;
}
template <int32_t Settings::*Field>
void ToggleOutput(CTeltraceDoc& d) {
    d.settings.*Field = d.settings.*Field ? 0 : 1;
}

// The plot-limit commands the present mode's descriptor lists.
template <bool PlotLimitMenus::*Menu>
bool PlotMenuApplies(const CTeltraceDoc& d) {
    const FamilyDescriptor* family = FindFamily(d.settings.decode);
    return family && family->plotMenus.*Menu;
}

// The map needs positions: every mode but the analogue ones.
bool MapApplies(const CTeltraceDoc& d) {
    return FindFamily(d.settings.decode) && !IsAnalogueMode(d.settings.decode);
}

template <ViewMode V>
bool ViewIs(const CTeltraceDoc& d) {
    return d.settings.viewState == static_cast<int32_t>(V);
}
template <ViewMode V>
void ShowView(CTeltraceDoc& d) {
    SetViewMode(d, V);
}

void DefaultPlotLimits(CTeltraceDoc& d) {
    d.settings.SetDefaultPlotLimits();
    d.UpdateAllViews();
}
void AutomaticPlotLimits(CTeltraceDoc& d) {
    AutoPlotLimits(d.settings, d.store.points, d.settings.decode);
    d.UpdateAllViews();
}

constexpr int kNoMode = -1;
constexpr int M(DecoderMode mode) {
    return static_cast<int>(mode);
}

// "Filter" smooths the median records; it needs a window's worth of them.
constexpr int32_t kRecordsToFilter = 81;
bool AnalogueFilterEnabled(const CTeltraceDoc& d) {
    return IsAnalogueMode(d.settings.decode) && d.analogue.medianCount >= kRecordsToFilter;
}
void FilterAnalogueMedians(CTeltraceDoc& d) {
    FilterMedianRecords(d.analogue);
    d.UpdateAllViews();
}

bool FinderShown(const CTeltraceDoc& d) {
    return d.finder.Shown();
}

template <int32_t Code>
bool CoordinatesAre(const CTeltraceDoc& d) {
    return d.settings.coordinateCode == Code;
}
template <int32_t Code>
void ShowCoordinates(CTeltraceDoc& d) {
    d.finder.SetCoordinateCode(Code);
}

bool MapOnView(const CTeltraceDoc& d) {
    return MapShown(d.settings);
}
// A recorded flight loads while stopped, in a mode that has a replay.
bool RawDataLoads(const CTeltraceDoc& d) {
    return !d.running && d.ModeReplays();
}
// The standard file-open command: a map on the map view, a recorded flight elsewhere.
bool FileOpenEnabled(const CTeltraceDoc& d) {
    return MapOnView(d) || RawDataLoads(d);
}
bool CalibrationPointsExist(const CTeltraceDoc& d) {
    return d.map.calibration.pointCount > 0;
}
bool Calibrated(const CTeltraceDoc& d) {
    return d.map.calibration.calibrated;
}
bool PlainMap(const CTeltraceDoc& d) {
    return d.map.Plain();
}
bool PlainMapPlaced(const CTeltraceDoc& d) {
    return d.map.Plain() && FlightCentre(d.store, d.settings).has_value();
}
bool SondePositionKnown(const CTeltraceDoc& d) {
    return WebMapPosition(d.store).has_value();
}
template <int32_t Settings::*Field>
void ToggleRings(CTeltraceDoc& d) {
    d.settings.*Field = d.settings.*Field ? 0 : 1;
    d.map.Redraw();
}

bool GpsInputOn(const CTeltraceDoc& d) {
    return d.localGps.InputEnabled();
}
bool GpsOutputOn(const CTeltraceDoc& d) {
    return d.nmea.Enabled();
}
bool GpsTrackingMode(const CTeltraceDoc& d) {
    const FamilyDescriptor* family = FindFamily(d.settings.decode);
    return family && family->gpsTracking;
}
bool GpsArmed(const CTeltraceDoc& d) {
    return d.gps.gpsArmed != 0;
}
bool GpsPostProcessEnabled(const CTeltraceDoc& d) {
    return GpsTrackingMode(d) && d.store.points.pointCount > 0;
}

#define MODE_BUTTON(id, text, status, tooltip, mode)                                        \
    Command {                                                                               \
        CommandId::id, MenuPlace::ToolbarOnly, text, status, tooltip, M(DecoderMode::mode), \
            Stopped, ModeIs<DecoderMode::mode>, Select<DecoderMode::mode>                   \
    }
#define SOURCE(id, slot, text)                                                        \
    Command {                                                                         \
        CommandId::id, MenuPlace::Decode, text, "", "", kNoMode, SourceEnabled<slot>, \
            SourceChecked<slot>, SelectSource<slot>                                   \
    }
#define COORDINATES(id, text, status, code)                                                     \
    Command {                                                                                   \
        CommandId::id, MenuPlace::OptionsCoordinateDisplay, text, status, "", kNoMode, nullptr, \
            CoordinatesAre<code>, ShowCoordinates<code>                                         \
    }
#define VIEW(id, text, status, label, mode)                                    \
    Command {                                                                  \
        CommandId::id, MenuPlace::View, text, status, label, kNoMode, nullptr, \
            ViewIs<ViewMode::mode>, ShowView<ViewMode::mode>                   \
    }
#define PLOT_CHANNEL(id, text, status)                                       \
    Command {                                                                \
        CommandId::id, MenuPlace::ViewPlotLimits, text, status, "", kNoMode, \
            PlotMenuApplies<&PlotLimitMenus::channels>, nullptr, nullptr     \
    }
#define RINGS(id, text, status, field)                                               \
    Command {                                                                        \
        CommandId::id, MenuPlace::MapRangeRings, text, status, "", kNoMode, nullptr, \
            OutputOn<&Settings::field>, ToggleRings<&Settings::field>                \
    }
#define OUTPUT(id, text, status, field)                                                  \
    Command {                                                                            \
        CommandId::id, MenuPlace::OptionsOutputData, text, status, "", kNoMode, nullptr, \
            OutputOn<&Settings::field>, ToggleOutput<&Settings::field>                   \
    }

// The commands before the start commands in the Decode menu, and those after them.
const Command kLeadingCommands[] = {
    {CommandId::FileExit, MenuPlace::File, "Exit", "Quit the application", "", kNoMode, nullptr,
     nullptr, nullptr},
};

const Command kCommands[] = {
    {CommandId::Start, MenuPlace::Decode, "Start", "Start processing live signals", "Start",
     kNoMode, Stopped, nullptr, [](CTeltraceDoc& d) { d.StartLastMode(); }, true},
    {CommandId::Stop, MenuPlace::Decode, "Stop decoding", "Stop processing audio", "Stop", kNoMode,
     Running, nullptr, [](CTeltraceDoc& d) { d.StopCapture(); }},

    MODE_BUTTON(ModeRs92Sgp, "Digital RS92SGP", "Set digital mode (eg Vaisala RS92SGP)",
                "Digital RS92SGP", Rs92Sgp),
    MODE_BUTTON(ModeRs92Agp, "Digital RS92AGP", "Set digital mode Vaisala RS92AGP",
                "Digital RS92AGP", Rs92Agp),
    MODE_BUTTON(ModeRs41, "Digital RS41", "Set digital mode Vaisala RS41", "Digital RS41", Rs41),
    MODE_BUTTON(ModeRs80, "Analog RS80", "Set analog mode (eg Vaisala RS80)", "Analog RS80", Rs80),
    MODE_BUTTON(ModeRs92Kl, "Analog 92KL", "Set analog mode (eg Vaisala RS82KL)", "Analog 92KL",
                Rs92Kl),
    MODE_BUTTON(ModeM10, "M2K2/M10", "MeteoModem M2K2 or M10", "MeteoModem M2K2 or M10", M10),
    MODE_BUTTON(ModeM10Pilot, "M10 pilot", "M10 pilot balloon", "M10 pilot balloon", M10Pilot),
    MODE_BUTTON(ModeDfm06, "DFM-06", "", "DFM-06", Dfm06),
    MODE_BUTTON(ModeDfm09, "DFM-09", "DFM-09", "DFM-09", Dfm09),
    MODE_BUTTON(ModeC34, "C34", "SRS-C34 mode", "C34", SrsC34),
    MODE_BUTTON(ModeC50, "SRS-C50", "SRS-C50 mode", "SRS-C50 mode", SrsC50),
    MODE_BUTTON(ModeLms6, "LMS-6", "LMS-6", "LMS-6", Lms6),
    MODE_BUTTON(ModeImet, "iMet", "iMet", "iMet", Imet),
    MODE_BUTTON(ModeAprs, "APRS", "APRS", "APRS", Aprs),

    SOURCE(Source1, 0, "Source 1"),
    SOURCE(Source2, 1, "Source 2"),
    SOURCE(Source3, 2, "Source 3"),
    SOURCE(Source4, 3, "Source 4"),
    SOURCE(Source5, 4, "Source 5"),
    SOURCE(Source6, 5, "Source 6"),
    {CommandId::SourceFromFile, MenuPlace::Decode, "Source from file...",
     "Decode a recording as if it were live audio", "", kNoMode, Stopped, FileSourceChecked,
     nullptr},
    {CommandId::AudioMixer, MenuPlace::Decode, "Audio mixer",
     "Open the recording mixer of the sound system", "", kNoMode, nullptr, nullptr, nullptr, true},

    // Opens the "Frame length" dialog.
    {CommandId::M2k2TriggerByte, MenuPlace::Options, "M2K2 trigger byte",
     "Set the frame length byte the M2K2, M10 and M20 decoder looks for", "", M(DecoderMode::M10),
     nullptr, nullptr, nullptr},

    {CommandId::Lms6Polarity, MenuPlace::Options, "Invert signal polarity",
     "Invert the polarity of the LMS-6 signal", "", M(DecoderMode::Lms6), nullptr,
     OutputOn<&Settings::lms6Polarity>, ToggleOutput<&Settings::lms6Polarity>},

    {CommandId::M10PilotPolarity, MenuPlace::Options, "M10pilot polarity",
     "Invert the polarity of the M10 pilot signal", "", M(DecoderMode::M10Pilot), nullptr,
     OutputOn<&Settings::m10pPolarity>, ToggleOutput<&Settings::m10pPolarity>},

    {CommandId::DataDirectory, MenuPlace::OptionsDirectories, "Data directory",
     "Select the directory for received data files", "", kNoMode, nullptr, nullptr,
     [](CTeltraceDoc& d) { d.ChooseLogDirectory(); }},
    OUTPUT(OutputData, "Data file", "Toggle output of a data file", outputData),
    OUTPUT(OutputTrack, "Ground Track file", "Toggle output of a track file", outputTrack),
    OUTPUT(OutputGpx, "GPX ground track", "Toggle output of a GPX ground track file",
           outputGpxTrack),
    OUTPUT(OutputOzi, "Ozi waypoint file", "Toggle output of an Ozi Explorer waypoint file",
           outputOzi),
    OUTPUT(OutputSat, "Sat file", "Toggle output of a satellite status file", outputSat),
    OUTPUT(OutputDelta, "Delta file", "Toggle output of a pseudo range residual file", outputDelta),
    OUTPUT(OutputDebug, "Debug data", "Toggle output of GPS debug data", outputDebug),
    OUTPUT(OutputWind, "Wind file", "Toggle output of a wind file", outputWind),

    {CommandId::FinderWindow, MenuPlace::View, "Sonde finder window",
     "Toggle the pop up sonde finder window", "Finder", kNoMode, nullptr, FinderShown,
     [](CTeltraceDoc& d) { d.finder.Toggle(); }},
    {CommandId::HomeLocation, MenuPlace::Options, "Home location", "Define your home location", "",
     kNoMode, nullptr, nullptr, nullptr},
    COORDINATES(CoordinatesDegreesMinutes, "Lat/Long (dd mm.mmm)",
                "Display coordinates in Latitude and Longitude (degrees and minutes)",
                kCoordinatesDegreesMinutes),
    COORDINATES(CoordinatesNationalGrid, "UK NGR", "Display coordinates in UK National Grid",
                kCoordinatesNationalGrid),
    COORDINATES(CoordinatesUtm, "UTM", "Display coordinates in Universal Transverse Mercator",
                kCoordinatesUtm),
    COORDINATES(CoordinatesDecimalDegrees, "Lat/Long (dd.ddd)",
                "Display coordinates in Latitude and Longitude (decimal degrees)",
                kCoordinatesDecimalDegrees),

    // The standard file-open command loads a map while the map is shown.
    {CommandId::FileOpen, MenuPlace::File, "Open...", "Load an existing raw data file", "", kNoMode,
     FileOpenEnabled, nullptr,
     [](CTeltraceDoc& d) {
         if (!MapOnView(d)) return d.LoadRawDataCommand();
         SetViewMode(d, ViewMode::Map);
         d.map.LoadMap();
     }},
    {CommandId::LoadRawData, MenuPlace::File, "Load raw data",
     "Load a recorded flight from its raw data file", "Load raw data", kNoMode, RawDataLoads,
     nullptr, [](CTeltraceDoc& d) { d.LoadRawDataCommand(); }},
    {CommandId::ExportParameters, MenuPlace::FileExport, "Export parameters",
     "Export measured parameters to file", "", kNoMode, ParameterExportEnabled, nullptr,
     [](CTeltraceDoc& d) { ExportParameters(d, d.Ui()); }},
    {CommandId::ExportCalibration, MenuPlace::FileExport, "Export calibration",
     "Export the calibration coefficients", "", kNoMode, CalibrationExportEnabled, nullptr,
     [](CTeltraceDoc& d) { ExportCalibration(d, d.Ui()); }},
    {CommandId::ExportHeightProfile, MenuPlace::FileExport, "Export height profile",
     "Export the GPS-derived height as a function of time", "", kNoMode, HeightProfileExportEnabled,
     nullptr, [](CTeltraceDoc& d) { ExportHeightProfile(d, d.Ui()); }},
    {CommandId::LoadGroundTrack, MenuPlace::File, "Load a ground track",
     "Load a ground track file from a previous process", "Ground track", kNoMode, nullptr, nullptr,
     [](CTeltraceDoc& d) { LoadGroundTrack(d, d.Ui()); }},
    {CommandId::CrcCheck, MenuPlace::Options, "CRC check", "Only export data with a good CRC check",
     "", kNoMode, nullptr, [](const CTeltraceDoc& d) { return d.settings.crcIgnore == 0; },
     [](CTeltraceDoc& d) { d.settings.crcIgnore = d.settings.crcIgnore ? 0 : 1; }},
    {CommandId::LoadMap, MenuPlace::Map, "Load a map", "Load a scanned map or chart", "", kNoMode,
     nullptr, nullptr,
     [](CTeltraceDoc& d) {
         SetViewMode(d, ViewMode::Map);
         d.map.LoadMap();
     }},
    {CommandId::MapDirectory, MenuPlace::OptionsDirectories, "Map directory",
     "Select the directory that holds the maps", "", kNoMode, nullptr, nullptr,
     [](CTeltraceDoc& d) { d.map.ChooseChartDirectory(); }},
    {CommandId::ZoomIn, MenuPlace::Map, "Zoom in", "Enlarge the map", "", kNoMode, nullptr, nullptr,
     [](CTeltraceDoc& d) { d.map.ZoomIn(); }, true},
    {CommandId::ZoomOut, MenuPlace::Map, "Zoom out", "Reduce the map", "", kNoMode, nullptr,
     nullptr, [](CTeltraceDoc& d) { d.map.ZoomOut(); }},
    {CommandId::CalibrationAdd, MenuPlace::MapCalibration, "Add",
     "Click on the map to add a calibration point", "", kNoMode, nullptr,
     [](const CTeltraceDoc& d) { return d.map.addPointMode; },
     [](CTeltraceDoc& d) { d.map.ToggleAddPoint(); }},
    {CommandId::CalibrationClear, MenuPlace::MapCalibration, "Clear",
     "Discard the calibration points", "", kNoMode, CalibrationPointsExist, nullptr,
     [](CTeltraceDoc& d) { d.map.ClearCalibration(); }},
    {CommandId::CalibrationSave, MenuPlace::MapCalibration, "Save",
     "Save the calibration points beside the map", "", kNoMode, Calibrated, nullptr,
     [](CTeltraceDoc& d) { d.map.SaveCalibration(); }},
    {CommandId::CalibrationShowPoints, MenuPlace::MapCalibration, "Show points",
     "Show the calibration points on the map", "", kNoMode, CalibrationPointsExist,
     [](const CTeltraceDoc& d) { return d.map.showPoints; },
     [](CTeltraceDoc& d) { d.map.ToggleShowPoints(); }},
    {CommandId::CalibrationGeoGrid, MenuPlace::MapCalibration, "Geo grid",
     "Mark the latitude and longitude grid on the map", "", kNoMode, Calibrated,
     [](const CTeltraceDoc& d) { return d.map.geoGrid; },
     [](CTeltraceDoc& d) { d.map.ToggleGeoGrid(); }},
    // Opens the "Range Rings" dialog.
    {CommandId::RangeRingOptions, MenuPlace::MapRangeRings, "Options", "Set the range rings' sizes",
     "", kNoMode, nullptr, nullptr, nullptr},
    RINGS(RingsHomeCentred, "Home centred", "Range rings around the home location", homeRings),
    RINGS(RingsLaunchCentred, "Launch centred", "Range rings around the launch site", launchRings),
    RINGS(RingsGpsCentred, "GPS centred", "Range rings around the local GPS position", gpsRings),
    RINGS(RingsCurrentCentred, "Current centred", "Range rings around the current sonde position",
          currentRings),
    // Opens the "Chart colours" dialog.
    {CommandId::ChartColours, MenuPlace::Map, "Chart colours", "Set the colours of the map", "",
     kNoMode, nullptr, nullptr, nullptr, true},
    {CommandId::CentreOnFlight, MenuPlace::Map, "Centre on the flight",
     "Follow the flight again on the map without a chart", "", kNoMode, PlainMap, nullptr,
     [](CTeltraceDoc& d) { d.map.CentreOnFlight(); }, true},
    // The browser and the address dialogs are the front end's.
    {CommandId::OpenStreetMap, MenuPlace::Map, "Open in OpenStreetMap",
     "Show the sonde's position in OpenStreetMap in the browser", "", kNoMode, SondePositionKnown,
     nullptr, nullptr},
    {CommandId::OpenWebMap, MenuPlace::Map, "Open in web map",
     "Show the sonde's position in the web map of the web map URL", "", kNoMode, SondePositionKnown,
     nullptr, nullptr},
    {CommandId::WebMapUrl, MenuPlace::Map, "Web map URL",
     "Define the address of the second web map", "", kNoMode, nullptr, nullptr, nullptr},
    {CommandId::TileUrl, MenuPlace::Map, "Tile server URL",
     "Define the tile server drawn under the map without a chart", "", kNoMode, nullptr, nullptr,
     nullptr},
    // Saves the area the view shows: the front end knows its size.
    {CommandId::StaticMapImage, MenuPlace::Map, "Static map image",
     "Save the area shown as a chart with its calibration", "", kNoMode, PlainMapPlaced, nullptr,
     nullptr},

    {CommandId::AnalogueFilter, MenuPlace::Tools, "Filter", "Perform a low pass filter on the data",
     "", M(DecoderMode::Rs80), AnalogueFilterEnabled, nullptr, FilterAnalogueMedians},
    {CommandId::GeHistory, MenuPlace::GoogleEarth, "G-E history",
     "Generate a KML file of the ground track history", "", kNoMode,
     [](const CTeltraceDoc& d) { return d.store.points.pointCount > 0; }, nullptr,
     [](CTeltraceDoc& d) { d.WriteHistoryKml(); }},
    {CommandId::LiveGeServer, MenuPlace::GoogleEarth, "Live G-E server",
     "Enable a server to display the live sonde location in Google-Earth", "", kNoMode, nullptr,
     OutputOn<&Settings::geServer>, [](CTeltraceDoc& d) { d.googleEarth.ToggleServer(); }},
    // Open the "GPS serial port setting" dialog on the input's or the output's port.
    {CommandId::GpsInputSetup, MenuPlace::Gps, "GPS input setup",
     "Configure the input port for local GPS data", "", kNoMode, nullptr, nullptr, nullptr},
    {CommandId::GpsInputEnable, MenuPlace::Gps, "GPS input enable", "Enable the GPS input option",
     "", kNoMode, nullptr, GpsInputOn, [](CTeltraceDoc& d) { d.localGps.ToggleInput(); }},
    {CommandId::AlmanacFromLocalGps, MenuPlace::Gps, "Almanac from local GPS",
     "Download the current almanac from a SiFR GPS receiver", "", kNoMode, GpsInputOn, nullptr,
     [](CTeltraceDoc& d) { d.localGps.DownloadAlmanac(); }},
    {CommandId::EphemerisFromLocalGps, MenuPlace::Gps, "Ephemeris from local GPS",
     "Download the current ephemeris from a SiFR GPS receiver", "", kNoMode, GpsInputOn, nullptr,
     [](CTeltraceDoc& d) { d.localGps.DownloadEphemeris(); }},
    {CommandId::GpsOutputSetup, MenuPlace::Gps, "GPS output setup",
     "Configure the ouput port for sonde GPS position data", "", kNoMode, nullptr, nullptr, nullptr,
     true},
    {CommandId::GpsOutputEnable, MenuPlace::Gps, "GPS output enable",
     "Enable output of the sonde GPS position", "", kNoMode, nullptr, GpsOutputOn,
     [](CTeltraceDoc& d) { d.nmea.Toggle(); }},
    // The RS92 solution's launch data and orbits, and where the orbit files come from: dialogs,
    // message boxes and the browser, so the front end runs them.
    {CommandId::GpsArm, MenuPlace::GpsElements, "GPS arm",
     "Prepare to generate track information at capture time", "Arm", kNoMode, GpsTrackingMode,
     GpsArmed, nullptr},
    {CommandId::GpsPostProcess, MenuPlace::GpsElements, "GPS post-process",
     "Generate the GPS track history of the recorded data", "", kNoMode, GpsPostProcessEnabled,
     nullptr, nullptr},
    {CommandId::AlmanacFromInternet, MenuPlace::GpsElements, "Almanac from Internet",
     "Download a SEM almanac from the Internet", "", kNoMode, nullptr, nullptr, nullptr, true},
    {CommandId::EphemerisFromInternet, MenuPlace::GpsElements, "Ephemeris from Internet",
     "Download a RINEX ephemeris file from the Internet", "", kNoMode, nullptr, nullptr, nullptr},
    {CommandId::AlmanacUrl, MenuPlace::GpsElements, "Almanac URL",
     "Define the URL to use to download satellite almanacs", "", kNoMode, nullptr, nullptr, nullptr,
     true},
    {CommandId::EphemerisUrl, MenuPlace::GpsElements, "Ephemeris URL",
     "Define the URL to use to download satellite ephemerides", "", kNoMode, nullptr, nullptr,
     nullptr},
    // A script file chosen in a dialog and run by the front end's script engine.
    {CommandId::Script, MenuPlace::File, "Script", "Run a script file", "", kNoMode, nullptr,
     nullptr, nullptr},
    {CommandId::MemoryMapOutput, MenuPlace::Tools, "Memory-Map output",
     "Toggle output to the Memory-Map plotting program", "", kNoMode, nullptr,
     [](const CTeltraceDoc& d) { return d.memoryMap.On(); },
     [](CTeltraceDoc& d) { d.memoryMap.Toggle(); }},
    {CommandId::UploadData, MenuPlace::Tools, "Upload data to server",
     "Toggle sending reports of the current sonde to the upload server", "", kNoMode, nullptr,
     [](const CTeltraceDoc& d) { return d.upload.On(); },
     [](CTeltraceDoc& d) { d.upload.Toggle(); }},
    // Opens the upload server's dialog.
    {CommandId::UploadServer, MenuPlace::Tools, "Upload server...",
     "Define the server that receives the sonde reports", "", kNoMode, nullptr, nullptr, nullptr},

    {CommandId::HelpAbout, MenuPlace::Help, "About Teltrace", "Display program information", "",
     kNoMode, nullptr, nullptr, nullptr},

    // The View menu's texts follow the decoder mode (CommandText); the toolbar shows the labels.
    VIEW(ViewRawSignal, "Raw signal", "Display the input signal", "Signal", RawSignal),
    VIEW(ViewFilteredSignal, "Band pass filtered signal", "Display the processed input signal",
         "Filtered", FilteredSignal),
    VIEW(ViewFreqTable, "Freq table", "Display a table of the raw data", "Table", FreqTable),
    VIEW(ViewParmTable, "Parm table", "Display a table of the raw parameters", "Parm table",
         ParmTable),
    VIEW(ViewFreqGraph, "Freq graph", "Display a graph of the raw data", "Graph", FreqGraph),
    VIEW(ViewParmGraph, "Parm graph", "Display a graph of the raw parameters", "Parm graph",
         ParmGraph),
    VIEW(ViewMedianFreqGraph, "Median freq graph",
         "Display a graph of the median data or the GPS pseudoranges", "Median", MedianFreqGraph),
    VIEW(ViewMedianParmGraph, "Median parm graph",
         "Display a graph of the median parameters or the GPS parameters", "Median parm",
         MedianParmGraph),
    VIEW(ViewTphiGraph, "T-phi graph", "Display temperature and humidity against pressure", "T-phi",
         TphiGraph),
    {CommandId::ViewMap, MenuPlace::View, "Map", "Display the map", "Map", kNoMode, MapApplies,
     ViewIs<ViewMode::Map>, ShowView<ViewMode::Map>},
    {CommandId::ViewWind, MenuPlace::ToolbarOnly, "Wind", "Display a graph of the wind",
     "Wind graph", kNoMode, nullptr, ViewIs<ViewMode::Wind>, ShowView<ViewMode::Wind>},
    VIEW(ViewSkewT, "Skew-T", "Display a Skew-T diagram", "Skew-T", SkewT),

    {CommandId::PlotDefaults, MenuPlace::ViewPlotLimits, "Defaults",
     "Set the plot limits of the digital channels to their defaults", "", kNoMode,
     PlotMenuApplies<&PlotLimitMenus::defaults>, nullptr, DefaultPlotLimits},
    {CommandId::PlotAuto, MenuPlace::ViewPlotLimits, "Auto",
     "Set the plot limits of the digital channels from the received data", "", kNoMode,
     PlotMenuApplies<&PlotLimitMenus::automatic>, nullptr, AutomaticPlotLimits},
    PLOT_CHANNEL(PlotChannel1, "Channel 1", "Set the plot limits of channel 1"),
    PLOT_CHANNEL(PlotChannel2, "Channel 2", "Set the plot limits of channel 2"),
    PLOT_CHANNEL(PlotChannel3, "Channel 3", "Set the plot limits of channel 3"),
    PLOT_CHANNEL(PlotChannel4, "Channel 4", "Set the plot limits of channel 4"),
    PLOT_CHANNEL(PlotChannel5, "Channel 5", "Set the plot limits of channel 5"),
    PLOT_CHANNEL(PlotChannel6, "Channel 6", "Set the plot limits of channel 6"),
    PLOT_CHANNEL(PlotChannel7, "Channel 7", "Set the plot limits of channel 7"),
    PLOT_CHANNEL(PlotChannel8, "Channel 8", "Set the plot limits of channel 8"),
    // Printing is the front end's: it renders the view's drawing on the printer.
    {CommandId::FilePrint, MenuPlace::File, "Print...", "Print the active document", "", kNoMode,
     nullptr, nullptr, nullptr, true},
    {CommandId::FilePrintPreview, MenuPlace::File, "Print Preview", "Display full pages", "",
     kNoMode, nullptr, nullptr, nullptr},
};

#undef MODE_BUTTON
#undef SOURCE
#undef OUTPUT
#undef RINGS
#undef COORDINATES
#undef VIEW
#undef PLOT_CHANNEL

// clang-format off
constexpr CommandId kToolbar[] = {
    CommandId::Start,       CommandId::Stop,         CommandId::Separator, CommandId::ModeRs92Sgp,
    CommandId::ModeRs92Agp, CommandId::ModeRs41,     CommandId::ModeRs80,  CommandId::ModeRs92Kl,
    CommandId::ModeM10,     CommandId::ModeM10Pilot, CommandId::ModeDfm06, CommandId::ModeDfm09,
    CommandId::ModeC34,     CommandId::ModeC50,      CommandId::ModeLms6,  CommandId::ModeImet,
    CommandId::ModeAprs,
    CommandId::Separator,   CommandId::FinderWindow, CommandId::GpsArm,
    CommandId::LoadRawData, CommandId::LoadGroundTrack,
};
// clang-format on

constexpr CommandId kDisplayToolbar[] = {
    CommandId::ViewRawSignal,
    CommandId::ViewFilteredSignal,
    CommandId::ViewFreqTable,
    CommandId::ViewParmTable,
    CommandId::ViewFreqGraph,
    CommandId::ViewParmGraph,
    CommandId::ViewMedianFreqGraph,
    CommandId::ViewMedianParmGraph,
    CommandId::ViewTphiGraph,
    CommandId::ViewMap,
    CommandId::ViewWind,
    CommandId::ViewSkewT,
};

template <int Mode>
void StartMode(CTeltraceDoc& d) {
    d.StartDecoding(static_cast<DecoderMode>(Mode));
}
template <int Mode>
void StartModeFromSpeaker(CTeltraceDoc& d) {
    d.StartDecoding(static_cast<DecoderMode>(Mode), true);
}
template <int Mode>
bool StartedModeIs(const CTeltraceDoc& d) {
    return d.settings.decode == Mode;
}

struct StartRuns {
    void (*start)(CTeltraceDoc&);
    void (*fromSpeaker)(CTeltraceDoc&);
    bool (*modeIs)(const CTeltraceDoc&);
};
template <size_t... Modes>
constexpr std::array<StartRuns, sizeof...(Modes)> MakeStartRuns(std::index_sequence<Modes...>) {
    return {StartRuns{StartMode<static_cast<int>(Modes)>,
                      StartModeFromSpeaker<static_cast<int>(Modes)>,
                      StartedModeIs<static_cast<int>(Modes)>}...};
}
constexpr auto kStartRuns = MakeStartRuns(std::make_index_sequence<kDecoderModeCount>{});

// Every family that decodes audio or takes a network source has a start command in the Decode menu,
// in the descriptors' menu order, followed by its start from loudspeaker audio where it has one.
std::vector<Command> MakeCommands() {
    std::vector<const FamilyDescriptor*> started;
    for (const FamilyDescriptor* family : Families()) {
        if (DecoderAvailable(family->mode)) started.push_back(family);
    }
    std::stable_sort(started.begin(), started.end(),
                     [](const FamilyDescriptor* a, const FamilyDescriptor* b) {
                         return a->startMenuOrder < b->startMenuOrder;
                     });
    std::vector<Command> commands(std::begin(kLeadingCommands), std::end(kLeadingCommands));
    for (const FamilyDescriptor* f : started) {
        const int mode = M(f->mode);
        const StartRuns& runs = kStartRuns[static_cast<size_t>(mode)];
        const std::string_view status =
            f->startStatusText.empty() ? f->startCommandText : f->startStatusText;
        commands.push_back({StartCommandOf(f->mode), MenuPlace::Decode, f->startCommandText, status,
                            f->startTooltip, mode, Stopped,
                            f->startCommandChecked ? runs.modeIs : nullptr, runs.start});
        if (f->speakerAudio) {
            commands.push_back({SpeakerStartCommandOf(f->mode), MenuPlace::Decode,
                                f->speakerStartText, f->speakerStartText, "", mode, Stopped,
                                nullptr, runs.fromSpeaker});
        }
    }
    commands.insert(commands.end(), std::begin(kCommands), std::end(kCommands));
    return commands;
}

// The view mode a View command shows, or -1.
int ViewModeOf(CommandId id) {
    const int mode = static_cast<int>(id) - static_cast<int>(CommandId::ViewRawSignal);
    return mode >= 0 && mode < kViewModeCount ? mode : -1;
}

}  // namespace

std::span<const Command> Commands() {
    static const std::vector<Command> commands = MakeCommands();
    return commands;
}

const Command& CommandOf(CommandId id) {
    const std::span<const Command> commands = Commands();
    for (const Command& c : commands) {
        if (c.id == id) return c;
    }
    return commands.front();
}

bool CommandPresent(const Command& command) {
    return command.decoderMode < 0 ||
           DecoderAvailable(static_cast<DecoderMode>(command.decoderMode));
}

std::string CommandText(const Command& command, const CTeltraceDoc& doc) {
    const int slot = static_cast<int>(command.id) - static_cast<int>(CommandId::Source1);
    if (slot >= 0 && slot < kDeviceSlots && !doc.devices[static_cast<size_t>(slot)].name.empty()) {
        return doc.devices[static_cast<size_t>(slot)].name;
    }
    if (const int view = ViewModeOf(command.id); view >= 0) {
        return std::string(ViewMenuText(view, doc.settings.decode));
    }
    return std::string(command.text);
}

bool CommandEnabled(const Command& command, const CTeltraceDoc& doc) {
    return !command.enabled || command.enabled(doc);
}

bool CommandChecked(const Command& command, const CTeltraceDoc& doc) {
    return command.checked && command.checked(doc);
}

std::span<const CommandId> ToolbarCommands() {
    return kToolbar;
}

std::span<const CommandId> DisplayToolbarCommands() {
    return kDisplayToolbar;
}

int PlotChannelSlot(CommandId id) {
    const int slot = static_cast<int>(id) - static_cast<int>(CommandId::PlotChannel1);
    return slot >= 0 && slot < kPlotChannels ? slot : -1;
}

}  // namespace teltrace
