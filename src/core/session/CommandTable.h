// The program's commands: menu text, status-bar text, tooltip, where each sits, and the rules
// that enable or check it - plain functions of the document, so that they are the same in
// every front end and can be tested without one. The desktop program builds its menus and
// toolbar from this table and runs the commands that need a dialog or another program itself.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/model/DecoderMode.h"

namespace teltrace {

class CTeltraceDoc;

enum class CommandId {
    Separator,  // between groups of the toolbar
    FileExit,
    // The Decode menu's start commands, one per decoder mode, made from the families'
    // descriptors: see StartCommandOf and SpeakerStartCommandOf.
    StartModeFirst,
    StartModeLast = StartModeFirst + kDecoderModeCount - 1,
    StartSpeakerFirst,
    StartSpeakerLast = StartSpeakerFirst + kDecoderModeCount - 1,
    M2k2TriggerByte,
    Lms6Polarity,
    M10PilotPolarity,
    Start,
    Stop,
    ModeRs92Sgp,
    ModeRs92Agp,
    ModeRs41,
    ModeRs80,
    ModeRs92Kl,
    ModeM10,
    ModeM10Pilot,
    ModeDfm06,
    ModeDfm09,
    ModeC34,
    ModeC50,
    ModeLms6,
    ModeImet,
    ModeAprs,
    Source1,
    Source2,
    Source3,
    Source4,
    Source5,
    Source6,
    SourceFromFile,
    AudioMixer,
    DataDirectory,
    OutputData,
    OutputTrack,
    OutputGpx,
    OutputOzi,
    OutputSat,
    OutputDelta,
    OutputDebug,
    OutputWind,
    HelpAbout,
    FinderWindow,
    HomeLocation,
    CoordinatesDegreesMinutes,
    CoordinatesNationalGrid,
    CoordinatesUtm,
    CoordinatesDecimalDegrees,
    ViewRawSignal,
    ViewFilteredSignal,
    ViewFreqTable,
    ViewParmTable,
    ViewFreqGraph,
    ViewParmGraph,
    ViewMedianFreqGraph,
    ViewMedianParmGraph,
    ViewTphiGraph,
    ViewMap,
    ViewWind,
    ViewSkewT,
    PlotDefaults,
    PlotAuto,
    PlotChannel1,
    PlotChannel2,
    PlotChannel3,
    PlotChannel4,
    PlotChannel5,
    PlotChannel6,
    PlotChannel7,
    PlotChannel8,
    FileOpen,
    LoadMap,
    MapDirectory,
    CalibrationAdd,
    CalibrationClear,
    CalibrationSave,
    CalibrationShowPoints,
    CalibrationGeoGrid,
    ZoomIn,
    ZoomOut,
    ChartColours,
    RangeRingOptions,
    RingsHomeCentred,
    RingsLaunchCentred,
    RingsGpsCentred,
    RingsCurrentCentred,
    AnalogueFilter,
    GeHistory,
    LiveGeServer,
    GpsInputSetup,
    GpsInputEnable,
    AlmanacFromLocalGps,
    EphemerisFromLocalGps,
    GpsOutputSetup,
    GpsOutputEnable,
    GpsArm,
    GpsPostProcess,
    AlmanacFromInternet,
    EphemerisFromInternet,
    AlmanacUrl,
    EphemerisUrl,
    CentreOnFlight,
    OpenStreetMap,
    OpenWebMap,
    WebMapUrl,
    TileUrl,
    StaticMapImage,
    Script,
    MemoryMapOutput,
    UploadData,
    UploadServer,
    LoadRawData,
    ExportParameters,
    ExportHeightProfile,
    LoadGroundTrack,
    CrcCheck,
    ExportCalibration,
    FilePrint,
    FilePrintPreview,
};

enum class MenuPlace {
    File,
    Decode,
    Options,
    OptionsDirectories,
    OptionsOutputData,
    Help,
    ToolbarOnly,
    View,
    OptionsCoordinateDisplay,
    ViewPlotLimits,
    Map,
    MapCalibration,
    MapRangeRings,
    Tools,
    GoogleEarth,
    Gps,
    GpsElements,
    FileExport,
};

struct Command {
    CommandId id;
    MenuPlace place;
    std::string_view text;     // menu text (the toolbar button's text for toolbar-only commands)
    std::string_view status;   // status-bar text
    std::string_view tooltip;  // toolbar tooltip; empty: not on the toolbar
    int decoderMode;           // the decoder the command needs, -1 for none
    // Enabled and checked states; an empty rule means always enabled / never checked.
    bool (*enabled)(const CTeltraceDoc&);
    bool (*checked)(const CTeltraceDoc&);
    // The document operation; empty for commands the front end runs (dialogs, programs).
    void (*run)(CTeltraceDoc&);
    bool separatorBefore = false;
};

// The start command of a decoder mode, and its start from loudspeaker audio (present only for a
// family that decodes such audio).
constexpr CommandId StartCommandOf(DecoderMode mode) {
    return static_cast<CommandId>(static_cast<int>(CommandId::StartModeFirst) +
                                  static_cast<int>(mode));
}
constexpr CommandId SpeakerStartCommandOf(DecoderMode mode) {
    return static_cast<CommandId>(static_cast<int>(CommandId::StartSpeakerFirst) +
                                  static_cast<int>(mode));
}

std::span<const Command> Commands();
const Command& CommandOf(CommandId id);
// Whether the command belongs in this build (its decoder exists).
bool CommandPresent(const Command& command);
// Menu text as shown now ("Source N" carries its device's name).
std::string CommandText(const Command& command, const CTeltraceDoc& doc);
bool CommandEnabled(const Command& command, const CTeltraceDoc& doc);
bool CommandChecked(const Command& command, const CTeltraceDoc& doc);
// The toolbar from left to right, with CommandId::Separator between groups.
std::span<const CommandId> ToolbarCommands();
// The display buttons, a toolbar of their own.
std::span<const CommandId> DisplayToolbarCommands();
// The plot slot (0 .. 7) whose dialog a "Channel N" command opens, or -1.
int PlotChannelSlot(CommandId id);

}  // namespace teltrace
