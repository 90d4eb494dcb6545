// FamilyDescriptor: everything the program knows of a sonde family apart from its decoder -
// names, texts, kind, displays, fit rules, awaited calibration and the factory of its decoder.
// Each family defines its descriptors (one per decoder mode) as constants beside its decoder;
// the registry lists them once, and every table, command rule, view rule and printer reads
// them instead of testing mode numbers. Constant data, safe to read from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/model/AnalogueRecords.h"
#include "core/model/DecoderMode.h"
#include "core/model/FamilyTraits.h"

namespace teltrace {

class SampleDecoder;
struct DecoderContext;

using DecoderFactory = std::unique_ptr<SampleDecoder> (*)(const DecoderContext&);

// One channel of an analogue sonde's records, in the order its log lines name them.
struct AnalogueChannel {
    const char* name;
    AnalogueArray record;
};

// A run of view modes; empty when first > last.
struct ViewModeRange {
    int32_t first = 0;
    int32_t last = -1;
    bool Contains(int32_t viewMode) const { return viewMode >= first && viewMode <= last; }
};

// The fragments of the calibration table a family sends; progress is counted against them.
inline constexpr int kDefaultCalibrationFragments = 50;

struct FamilyDescriptor {
    DecoderMode mode;
    std::string_view cliName;           // name on the command line and of the corpus folder
    std::string_view familyName;        // the sonde family in plain words
    std::string_view startCommandText;  // menu text of the start command
    std::string_view infoCaption;       // information window caption; empty: no window
    ModeKind kind;
    DecoderFactory factory = nullptr;  // empty: the mode takes no audio
    // The decoder's folder under src/core/decoders.
    std::string_view sourceFolder = {};

    DisplayFamilies displays = {};
    PlotLimitMenus plotMenus = {};
    // Raw channels the automatic plot limits cover; the slots left take the auxiliary words.
    int autoPlotChannels = 8;
    bool rawChannelLegend = false;   // the parameter graph names its channels
    bool pilotSignalTraces = false;  // the signal view overlays the pilot's raw and threshold
    TrackRules track = {};
    PtuSource ptu = PtuSource::PointValues;
    int calibrationFragments = kDefaultCalibrationFragments;
    std::string_view sondeTypeTag = {};      // set at the start of decoding; empty: left alone
    bool pilotFile = false;                  // decoding writes the pilot balloon file
    bool speakerAudio = false;               // can decode loudspeaker audio
    std::string_view speakerStartText = {};  // then: menu text of the start from such audio
    // The start command: its status-bar text (empty: the menu text), its toolbar tooltip, its
    // place in the Decode menu (lower first, equal in mode order), and whether it shows checked
    // while its mode is selected.
    std::string_view startStatusText = {};
    std::string_view startTooltip = {};
    int startMenuOrder = 100;
    bool startCommandChecked = false;
    std::span<const AnalogueChannel> analogueChannels = {};
    // The commands "GPS arm" and "GPS post-process" apply in this mode.
    bool gpsTracking = false;
    // "Load raw data" names the replayed file in the main window's title.
    bool replayNamesWindow = false;
    // "Export parameters" writes the analogue medians (RS80), or each frame's PTU channels
    // normalised between its two reference channels (RS92, RS41); "Export height profile"
    // applies to the latter.
    bool exportsMedians = false;
    bool exportsPtuChannels = false;
    // The graphs whose left click marks the balloon burst (a digital mode then projects the
    // landing from it).
    ViewModeRange burstMarkViews = {};
};

// The factory of a decoder that needs only its context.
template <typename Decoder>
std::unique_ptr<SampleDecoder> MakeDecoder(const DecoderContext& context) {
    return std::make_unique<Decoder>(context);
}

}  // namespace teltrace
