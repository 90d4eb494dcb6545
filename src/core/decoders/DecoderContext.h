// DecoderContext: what a decoder writes and calls - the store, the analogue records, the
// settings, the session files, the publisher of its fixes, the regressions, the clock, the user
// interface and the signal traces - handed to it by the document (or a test rig) instead of
// the whole document.
#pragma once

namespace teltrace {

struct SondeStore;
struct AnalogueRecords;
struct Settings;
class SessionFiles;
class FixPublisher;
class TrackRegressions;
class Clock;
class UiHost;
struct SignalDisplay;

// The RS92 position solution from the raw pseudoranges of a frame, when the user has armed it;
// it lives with the GPS code, above the decoders.
class RawGpsSolver {
  public:
    virtual ~RawGpsSolver() = default;
    virtual bool Armed() const = 0;
    // Solves the frame stored in point `point` and writes its position there.
    virtual void SolveFrame(int point) = 0;
};

struct DecoderContext {
    SondeStore& store;
    Settings& settings;
    SessionFiles& files;
    FixPublisher& publisher;
    TrackRegressions& regressions;
    const Clock& clock;
    UiHost& ui;
    const bool& running;  // the pipeline's running flag: a live capture, not a replay
    SignalDisplay& signalDisplay;
    AnalogueRecords& analogue;       // the analogue sondes' records, beside the store
    RawGpsSolver* rawGps = nullptr;  // none: the RS92 frames are not solved
};

}  // namespace teltrace
