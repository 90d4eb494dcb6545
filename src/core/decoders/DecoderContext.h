// DecoderContext: what a decoder writes and calls - the store, the analogue records, the
// settings, the session files, the frame outputs, the regressions, the clock, the user
// interface and the signal displays' rings - handed to it by the document instead of the whole
// document.
#pragma once

namespace teltrace {

struct SondeStore;
struct AnalogueRecords;
struct Settings;
class SessionFiles;
class FrameOutputs;
class TrackRegressions;
class Clock;
class UiHost;
struct SignalDisplay;

struct DecoderContext {
    SondeStore& store;
    Settings& settings;
    SessionFiles& files;
    FrameOutputs& outputs;
    TrackRegressions& regressions;
    const Clock& clock;
    UiHost& ui;
    const bool& running;  // the pipeline's running flag: a live capture, not a replay
    SignalDisplay& signalDisplay;
    AnalogueRecords& analogue;  // the analogue sondes' records, beside the store
};

}  // namespace teltrace
