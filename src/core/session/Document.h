// CTeltraceDoc: the program's one document. It owns the settings, the flight's store, the
// analogue records, the session files, the publisher of decoded fixes and its outputs, the
// decoders (one per mode, from the registry) and the capture pipeline, and it runs the start
// and stop of decoding and the two periodic ticks. The GUI, the command-line runner and the
// tests each build one with their own UiHost, Clock, SettingsStore and AudioInput.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/decoders/SampleDecoder.h"
#include "core/decoders/aprs/AprsReceiver.h"
#include "core/decoders/common/PointMeasurements.h"
#include "core/decoders/common/TrackRegressions.h"
#include "core/display/MapState.h"
#include "core/display/SondeFinder.h"
#include "core/display/ViewPainter.h"
#include "core/gps/LocalGpsLink.h"
#include "core/gps/NmeaOutput.h"
#include "core/gps/Rs92GpsSolution.h"
#include "core/model/AnalogueRecords.h"
#include "core/model/DecoderMode.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/LiveGoogleEarth.h"
#include "core/output/MemoryMap.h"
#include "core/output/ReportUpload.h"
#include "core/output/SessionFiles.h"
#include "core/session/CapturePipeline.h"

namespace teltrace {

class AudioInput;
class Clock;
class SettingsStore;
class UiHost;
class JpegDecoder;
class HttpClient;

inline constexpr int kDeviceSlots = 6;

struct DeviceSlot {
    int id = -1;  // -1: the default input
    std::string name;
};

struct DocumentServices {
    DocumentServices(UiHost& host, Clock& time, SettingsStore* store = nullptr,
                     AudioInput* input = nullptr)
        : ui(host), clock(time), settingsStore(store), audioInput(input) {}

    UiHost& ui;
    Clock& clock;
    SettingsStore* settingsStore = nullptr;  // none: defaults, nothing saved
    AudioInput* audioInput = nullptr;        // the sound card (or the runner's one input)
    // Opens a recording to be read as if it were live audio (the "Source from file" choice).
    std::function<std::unique_ptr<AudioInput>(const std::string& path)> openFileSource;
    bool saveSettingsAtExit = true;            // false: read the settings, never write them
    JpegDecoder* jpegDecoder = nullptr;        // none: JPEG charts cannot be shown
    SerialPortFactory* serialPorts = nullptr;  // none: no serial port can be opened
    HttpClient* httpClient = nullptr;          // none: no report is uploaded
};

class CTeltraceDoc {
  public:
    explicit CTeltraceDoc(const DocumentServices& services);
    ~CTeltraceDoc();
    CTeltraceDoc(const CTeltraceDoc&) = delete;
    CTeltraceDoc& operator=(const CTeltraceDoc&) = delete;

    Settings settings;
    SondeStore store;
    AnalogueRecords analogue;
    SessionFiles files;
    FixPublisher publisher{store};

  private:
    // Before the outputs that are built on them.
    TrackRegressions regressions_;
    SignalDisplay signalDisplay_;

  public:
    SondeFinder finder;
    MapState map;
    Rs92GpsSolution gps;
    LiveGoogleEarth googleEarth;
    NmeaOutput nmea;
    LocalGpsLink localGps;
    // The live track for mapping programs: the GPX stand-in behind the Memory-Map calls.
    GpxTrackMap memoryMapTrack;
    MemoryMapOutput memoryMap{memoryMapTrack};
    ReportUpload upload;

    std::array<DeviceSlot, kDeviceSlots> devices;

    // The pipeline is active. Decoders read it as "a live capture"; benchmarks and tests set it
    // to decode without a start.
    bool running = false;
    // The audio input is capturing / a block is being decoded.
    bool Capturing() const { return capturing_; }
    bool ProcessingBusy() const { return processingBusy_; }
    // When the last capture start happened (seconds since 1970).
    int64_t CaptureStartTime() const { return captureStartTime_; }
    // The T-phi command was given with the Ctrl key held: an option of the diagram views.
    bool DiagramControlOption() const { return diagramControlOption_; }
    void SetDiagramControlOption(bool on) { diagramControlOption_ = on; }
    // The climb, wind and landing fits over the stored points.
    TrackRegressions& Regressions() { return regressions_; }
    // The signal traces the decoders leave for the signal views.
    const SignalDisplay& Signals() const { return signalDisplay_; }

    // Swaps the audio source (sound card, pipe, socket) while stopped, and refreshes the
    // device table from it.
    void SetAudioInput(AudioInput* input);
    // Chooses a recording as the source of the next starts ("Source from file...").
    bool UseSourceFile(const std::string& path);
    AudioInput* Input() const { return pipeline_.Input(); }
    void RefreshDeviceTable();

    // How a start went: the reason is the message the user was shown (empty when nothing was
    // said, e.g. a start while already running).
    struct StartResult {
        bool ok = false;
        std::string reason;
        explicit operator bool() const { return ok; }
    };

    // The start commands: mode and, for the RS41, the loudspeaker-audio option.
    StartResult StartDecoding(DecoderMode mode, bool speakerAudio = false);
    // The generic "Start": the last mode again (RS41 without loudspeaker audio).
    void StartLastMode();
    // The mode buttons: choose the mode for the next "Start".
    void SelectMode(DecoderMode mode);

    // Opens the selected input and starts the pipeline in the current mode.
    StartResult StartCapture();
    void StopCapture();
    // Pipeline tick (every 250 ms): decodes at most one finished block; returns the number
    // of samples decoded.
    size_t ProcessAudioBuffer();
    // What the 250 ms timer runs: decoding in the audio modes (APRS polls its engine instead).
    void PipelineTick();
    // The APRS start: connects to the packet engine at `packetEngineAddress` and port
    // `packetEnginePort` without waiting; the connection completes in the ticks.
    StartResult ConnectPacketEngine();
    // Every pipeline tick in APRS mode: the connection, then the positions that arrived.
    void PollPacketEngine();
    // Where the packet engine listens (the runner may name another; not a setting).
    std::string packetEngineAddress{kPacketEngineAddress};
    int packetEnginePort = kPacketEnginePort;
    const AprsReceiver& Aprs() const { return *aprs_; }
    // Housekeeping tick (every 4 s).
    void HousekeepingTick();
    // Tells the user why the input did not open, and returns the text told.
    std::string ReportWaveError(std::string_view prefix, int code);

    // "Load raw data": a raw data file this program wrote, replayed line by line through the
    // frame entry of the current mode's decoder into a store emptied first, so that every
    // display, file and output shows the flight as it did live (the raw data file itself is
    // not written again). Nothing happens in a mode without a replay or while decoding runs.
    struct ReplayResult {
        bool replayed = false;  // the mode replays and the file could be read
        int64_t lines = 0;
        int64_t frames = 0;   // lines the frame processing took
        int64_t skipped = 0;  // lines that hold no frame of the mode (malformed ones too)
    };
    ReplayResult LoadRawData(const std::string& path);
    // The "Load raw data" command: asks before it loads over a flight, chooses the file in the
    // log directory and replays it; the main window's title then names the file.
    void LoadRawDataCommand();
    // Whether the current mode has a replay.
    bool ModeReplays() const;

    // "G-E history": the flight so far as a KML file in the log directory; false when it
    // could not be written (the menu command says nothing then, the runner does).
    bool WriteHistoryKml();

    // "Data directory": chooses the log directory and checks that it can be written.
    void ChooseLogDirectory();

    // Every view paints the document afresh.
    void UpdateAllViews();
    // What the main view paints.
    ViewSources ViewData() const {
        return {settings,
                store,
                analogue,
                signalDisplay_,
                map,
                DecoderFor(settings.decode),
                diagramControlOption_};
    }
    // The right button: closes the open cursor data window, keeping its position in PopX/PopY,
    // or opens it there, in a digital mode with points and a view that reads them. True when
    // it opened or closed.
    bool ToggleCursorDataWindow();
    // Keeps the cursor data window's position in PopX/PopY and closes it.
    void CloseCursorDataWindow();
    bool CursorDataShown() const { return cursorShown_; }
    const CurrentSondeRecord& CursorRecord() const { return cursorRecord_; }
    // Pointer movement without the left button on a view of width x height: while the cursor
    // window or the finder is open, the map's point under the pointer fills the window and,
    // with decoding stopped, becomes the finder's target. With `goodOnly`, only points whose
    // blocks were all good. The point read, if any.
    std::optional<int32_t> ReadPointUnderPointer(int x, int y, int width, int height,
                                                 bool goodOnly);

    // Puts another decoder behind a mode (tests, benchmarks, tools).
    void InstallDecoder(DecoderMode mode, std::unique_ptr<SampleDecoder> decoder) {
        decoders_[static_cast<size_t>(mode)] = std::move(decoder);
    }

    int32_t DecoderModeNumber() const { return settings.decode; }
    SampleDecoder* DecoderFor(int32_t mode) const;
    const CapturePipeline& Pipeline() const { return pipeline_; }
    const Clock& DocumentClock() const { return clock_; }
    // The interface the document's commands ask the user through.
    UiHost& Ui() const { return ui_; }

  private:
    void ResetSessionState();
    // Tells the user, once per capture, that session-file lines are being lost.
    void ReportWriteFailure();
    // The local GPS receiver's port, read after every pipeline tick.
    void PollLocalGps() { localGps.PollGpsInput(); }
    void CloseMemoryMapTrack() { memoryMap.Close(); }
    void CheckReportUpload() { upload.UploadSondeReport(); }
    void CloseAprsConnection() { aprs_->Close(); }
    // The housekeeping tick's part for the sonde finder window.
    void RefreshFinder() { finder.Refresh(); }

    UiHost& ui_;
    Clock& clock_;
    SettingsStore* settingsStore_;
    bool saveSettingsAtExit_;
    bool closing_ = false;  // the document is being destroyed
    bool capturing_ = false;
    bool processingBusy_ = false;
    int64_t captureStartTime_ = 0;
    bool diagramControlOption_ = false;
    AudioInput* soundCard_;
    std::function<std::unique_ptr<AudioInput>(const std::string&)> openFileSource_;
    std::unique_ptr<AudioInput> fileSource_;
    CapturePipeline pipeline_;
    std::array<std::unique_ptr<SampleDecoder>, kDecoderModeCount> decoders_;
    ImplausibleMeasurementCounter implausibleCounter_;
    FixCallback infoWindow_;
    CurrentSondeRecord cursorRecord_;
    bool cursorShown_ = false;
    std::unique_ptr<AprsReceiver> aprs_;
};

}  // namespace teltrace
