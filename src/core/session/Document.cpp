#include "core/session/Document.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/display/CursorData.h"
#include "core/interfaces/AudioInput.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/SettingsStore.h"
#include "core/interfaces/UiHost.h"
#include "core/output/KmlHistory.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// What the report's RS92 SGP type says of the orbit data behind its positions.
std::string_view OrbitKindSuffix(OrbitDataKind kind) {
    switch (kind) {
        case OrbitDataKind::Almanac:
            return "a";
        case OrbitDataKind::Ephemeris:
            return "e";
        case OrbitDataKind::Rinex:
            break;
    }
    return "";
}

constexpr std::string_view kAnalogueTitle =
    "Teltrace from Orvane - processing live analogue signals";
constexpr std::string_view kDigitalTitle = "Teltrace from Orvane - processing live digital signals";
constexpr int kMedianRecordsForFile = 7;

constexpr std::string_view kLogDirectoryTitle = "Choose the directory for Teltrace log files";
constexpr std::string_view kLogDirectoryNotWritable =
    "Please select Options..Directories..Teltrace log files.\n"
    "You will see that currently it points to a directory that Teltrace cannot write to.\n"
    "Please change the directory to one where you may create files.\n"
    "You may need to move files from the old directory to the new one.\n"
    "If you do not make this change, some features of Teltrace will not work.";
constexpr std::string_view kRecordingEnded = "The recording has ended";
constexpr std::string_view kSourceFileTooLong =
    "The chosen file's path is too long: at most 126 characters can be kept.\n"
    "Please move the recording to a folder with a shorter path.";
constexpr std::string_view kLogDirectoryTooLong =
    "The chosen directory path is too long: at most 126 characters can be kept.\n"
    "Please choose a directory with a shorter path.";

}  // namespace

CTeltraceDoc::CTeltraceDoc(const DocumentServices& services)
    : files(settings, store.flight, services.clock),
      regressions_(store, settings.decode, TrackRulesOf, settings.launchLat,
                   [&ui = services.ui] { ui.redrawAllViews(); }),
      finder(settings, store.flight, services.ui),
      map(settings, services.ui, services.jpegDecoder),
      gps({store, settings, files, publisher, regressions_, services.clock, services.ui}),
      googleEarth(settings, store.flight, services.ui),
      nmea(settings, gps.gpsArmed, services.ui, services.clock, services.serialPorts),
      localGps({settings, store.flight, files,
                [this](const GeoPosition& reference, double course) {
                    finder.SetReference(reference, course);
                },
                gps.gpsArmed, running, services.clock, services.ui, services.serialPorts}),
      memoryMapTrack(settings, services.clock),
      upload(
          settings, store, running, [this] { return OrbitKindSuffix(gps.orbitKind); },
          services.clock, services.ui, services.httpClient),
      ui_(services.ui),
      clock_(services.clock),
      settingsStore_(services.settingsStore),
      saveSettingsAtExit_(services.saveSettingsAtExit),
      soundCard_(services.audioInput),
      openFileSource_(services.openFileSource),
      implausibleCounter_(store, settings.decode),
      infoWindow_([this](const DecodedFix&) { ui_.refreshInfoWindow(); }) {
    const DecoderContext context{store, settings, files,          publisher, regressions_, clock_,
                                 ui_,   running,  signalDisplay_, analogue,  &gps};
    for (const FamilyDescriptor* family : Families()) {
        decoders_[static_cast<size_t>(family->mode)] = CreateDecoder(family->mode, context);
    }
    aprs_ = std::make_unique<AprsReceiver>(context);
    // The climb rate of the RS92 modes runs on the RS92's own pressures.
    regressions_.SetRs92Pressure([this](int64_t point) {
        return Rs92PressureOf(store.calibration, store.points.PointAt(point).ptuRaw);
    });
    // The outputs of a decoded fix; the publisher runs its steps in their fixed order. The
    // implausible measurements are counted before any other observer hears of the point.
    publisher.Subscribe(FixStep::SessionFiles, &files);
    publisher.Subscribe(FixStep::Nmea, &nmea);
    publisher.Subscribe(FixStep::LiveKml, &googleEarth);
    publisher.Subscribe(FixStep::MemoryMap, &memoryMap);
    publisher.Subscribe(FixStep::Finder, &finder);
    publisher.Subscribe(FixStep::InfoWindow, &infoWindow_);
    publisher.Subscribe(FixStep::PointAdded, &implausibleCounter_);
    SetAudioInput(services.audioInput);
    if (settingsStore_) LoadSettings(settings, *settingsStore_);
    // Chosen once and kept with the settings, so that the reports of one station belong together.
    if (settings.installationNumber <= 0) settings.installationNumber = NewInstallationNumber();
    store.flight.reference = {settings.homeLat, settings.homeLon, settings.homeAlt};
    if (!settings.mapname.empty()) map.LoadCalibration();
    googleEarth.StartIfEnabled();
}

CTeltraceDoc::~CTeltraceDoc() {
    closing_ = true;
    StopCapture();
    // An open finder window goes like a closed one, keeping its position.
    if (finder.Shown()) finder.Toggle();
    CloseCursorDataWindow();
    googleEarth.StopServer();
    localGps.Close();
    nmea.Close();
    if (settingsStore_ && saveSettingsAtExit_) SaveSettings(settings, *settingsStore_);
}

bool CTeltraceDoc::WriteHistoryKml() {
    if (store.points.pointCount <= 0) return true;
    // Without a capture start (none has run yet) the date is today's.
    const int64_t start = captureStartTime_ != 0 ? captureStartTime_ : clock_.now();
    const std::string path =
        files.InLogDirectory(HistoryKmlFileName(store.points, gps.flightDate, start));
    return ::teltrace::WriteHistoryKml(path, store.points, settings.launchLat, settings.launchLon);
}

void CTeltraceDoc::SetAudioInput(AudioInput* input) {
    if (running) return;
    soundCard_ = input;
    pipeline_.SetInput(input);
    RefreshDeviceTable();
}

bool CTeltraceDoc::UseSourceFile(const std::string& path) {
    if (running || !openFileSource_) return false;
    if (path.size() > kMaxSettingText) {
        ui_.messageBox(kSourceFileTooLong);
        return false;
    }
    settings.sourceFile = path;
    settings.useSourceFile = 1;
    return true;
}

void CTeltraceDoc::RefreshDeviceTable() {
    devices = {};
    if (!soundCard_) return;
    for (const AudioDeviceInfo& device : soundCard_->ListDevices()) {
        if (device.id >= 0 && device.id < kDeviceSlots) {
            devices[static_cast<size_t>(device.id)] = {device.id, device.name};
        }
    }
}

SampleDecoder* CTeltraceDoc::DecoderFor(int32_t mode) const {
    if (mode < 0 || mode >= kDecoderModeCount) return nullptr;
    return decoders_[static_cast<size_t>(mode)].get();
}

void CTeltraceDoc::SelectMode(DecoderMode mode) {
    if (running) return;
    settings.decode = static_cast<int32_t>(mode);
    if (SampleDecoder* decoder = DecoderFor(settings.decode)) {
        decoder->Selected(false);
        decoder->ResumeSearch();
    }
}

CTeltraceDoc::StartResult CTeltraceDoc::StartDecoding(DecoderMode mode, bool speakerAudio) {
    if (running) return {};
    settings.decode = static_cast<int32_t>(mode);
    const std::string_view sondeTypeTag = FamilyOf(mode).sondeTypeTag;
    if (!sondeTypeTag.empty()) store.flight.sondeTypeTag = sondeTypeTag;
    SampleDecoder* decoder = DecoderFor(settings.decode);
    if (decoder) decoder->Selected(speakerAudio);
    StartResult result = StartCapture();
    if (decoder) decoder->ResumeSearch();
    return result;
}

void CTeltraceDoc::StartLastMode() {
    if (running) return;
    if (SampleDecoder* decoder = DecoderFor(settings.decode)) decoder->Selected(false);
    StartCapture();
}

CTeltraceDoc::StartResult CTeltraceDoc::StartCapture() {
    if (running) return {};
    const int32_t mode = settings.decode;
    const FamilyDescriptor* family = FindFamily(mode);
    if (family && family->kind == ModeKind::Network) return ConnectPacketEngine();
    if (!family || !DecoderFor(mode)) {
        const std::string name = family ? std::string(family->familyName) : Format("mode %d", mode);
        StartResult result{
            false,
            Format("%s decoding is not available in this version of Teltrace.", name.c_str())};
        ui_.messageBox(result.reason);
        return result;
    }

    // A recording chosen as the source is opened afresh for every start.
    fileSource_.reset();
    if (settings.useSourceFile && openFileSource_) {
        fileSource_ = openFileSource_(settings.sourceFile);
        pipeline_.SetInput(fileSource_.get());
    } else {
        pipeline_.SetInput(soundCard_);
    }
    const int slot =
        settings.soundcard >= 0 && settings.soundcard < kDeviceSlots ? settings.soundcard : 0;
    StartResult result;
    const bool opened = pipeline_.Open(devices[static_cast<size_t>(slot)].id,
                                       [this, &result](std::string_view prefix, int code) {
                                           result.reason = ReportWaveError(prefix, code);
                                       });
    if (opened) {
        running = true;
        capturing_ = true;
        const bool digital = family->kind == ModeKind::Digital;
        ui_.setMainTitle(digital ? kDigitalTitle : kAnalogueTitle);
        ui_.startPipelineTimers();
        ui_.redrawAllViews();
        ResetSessionState();
        if (digital) {
            store.record.Reset();
            ui_.showInfoWindow({settings.infX, settings.infY}, family->infoCaption);
            if (family->pilotFile) files.OpenM10PilotFile();
            ui_.refreshInfoWindow();
        }
    }
    captureStartTime_ = clock_.now();
    result.ok = opened;
    if (opened) result.reason.clear();
    return result;
}

bool CTeltraceDoc::ModeReplays() const {
    const SampleDecoder* decoder = DecoderFor(settings.decode);
    return decoder && decoder->Replays();
}

CTeltraceDoc::ReplayResult CTeltraceDoc::LoadRawData(const std::string& path) {
    ReplayResult result;
    SampleDecoder* decoder = DecoderFor(settings.decode);
    if (running || !decoder || !decoder->Replays()) return result;
    std::ifstream in(path, std::ios::binary);
    if (!in) return result;
    result.replayed = true;
    ResetSessionState();
    store.ClearForReplay();
    decoder->ReplayStarting(path);
    files.KeepRawLines(false);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++result.lines;
        const std::optional<FrameResult> frame = decoder->ReplayLine(line);
        if (frame && *frame != FrameResult::NoSync) {
            ++result.frames;
        } else {
            ++result.skipped;
        }
    }
    // The end of the file is the end of the flight, as a stop ends a live one.
    decoder->CaptureStopped();
    if (settings.outputGpxTrack) files.CloseGpx();
    files.KeepRawLines(true);
    // The flight is named after its file: "digitalsonde" and the stem's first 11 characters.
    const std::string name = std::filesystem::path(path).filename().string();
    static constexpr std::string_view kDataPrefix = "digitalsonde";
    const size_t at = name.find(kDataPrefix);
    store.flight.missiondatetime =
        at == std::string::npos ? name : name.substr(at + kDataPrefix.size(), 11);
    UpdateAllViews();
    return result;
}

void CTeltraceDoc::LoadRawDataCommand() {
    if (running || !ModeReplays()) return;
    const bool analogueMode = IsAnalogueMode(settings.decode);
    if (analogueMode ? analogue.medianCount != 0 : store.points.pointCount != 0) {
        // The analogue question is worded as it always was.
        if (ui_.messageBox(
                analogueMode ? "Load over the exiting data?" : "Load over the existing data?",
                MessageButtons::YesNo) != MessageAnswer::Yes) {
            return;
        }
    }
    const std::optional<std::string> path =
        ui_.chooseOpenFile("Open", settings.logDirectory,
                           analogueMode ? "Analog Log Files (*.log;*.txt)|*.log; *.txt||"
                                        : "Digital Log Files (*.log;*.txt)|*.log; *.txt||");
    if (!path) return;
    if (!LoadRawData(*path).replayed) return;
    if (FamilyOf(static_cast<DecoderMode>(settings.decode)).replayNamesWindow)
        ui_.setMainTitle("Teltrace from Orvane - File: " + *path);
}

void CTeltraceDoc::ResetSessionState() {
    store.ResetAtCaptureStart(IsDigitalMode(settings.decode));
    analogue.medianCount = 0;
    analogue.ratioMax = kRatioMaxStart;
    analogue.ratioMin = kRatioMinStart;
    files.CloseM10PilotFile();
    files.ResetWriteFailures();
    for (const auto& decoder : decoders_) {
        if (decoder) {
            decoder->ResetCounts();
            decoder->ResetForCaptureStart();
        }
    }
}

void CTeltraceDoc::StopCapture() {
    const bool wasRunning = running;
    if (running) {
        running = false;
        pipeline_.Close();
        capturing_ = false;
        ui_.stopPipelineTimers();
        if (const auto position = ui_.closeInfoWindow()) {
            settings.infX = position->x;
            settings.infY = position->y;
        }
        if (settings.outputGpxTrack) files.CloseGpx();
        if (SampleDecoder* decoder = DecoderFor(settings.decode)) decoder->CaptureStopped();
    }
    if (analogue.medianCount > kMedianRecordsForFile) files.WriteMedianFile(analogue);
    CloseMemoryMapTrack();
    if (IsNetworkMode(settings.decode)) CloseAprsConnection();
    if (files.M10PilotFileOpen()) files.CloseM10PilotFile();
    // The last lines of a flight are written at the stop; at exit there is nobody to tell.
    if (wasRunning && !closing_) ReportWriteFailure();
}

void CTeltraceDoc::ReportWriteFailure() {
    if (const auto failure = files.TakeWriteFailureToReport()) {
        ui_.messageBox(WriteFailureMessage(*failure));
    }
}

size_t CTeltraceDoc::ProcessAudioBuffer() {
    if (processingBusy_) return 0;
    processingBusy_ = true;
    size_t decoded = 0;
    const std::span<const uint8_t> samples = pipeline_.TakeFinishedBlock();
    // The mode holds for every sample, and a stop ends the block at the next sample: only
    // frame work can change either, and the decoder hands back after a sample that ran it.
    while (decoded < samples.size() && running) {
        SampleDecoder* decoder = DecoderFor(settings.decode);
        if (!decoder) {
            // Nothing decodes the rest, which still counts as taken.
            decoded = samples.size();
            break;
        }
        decoded += decoder->ProcessBlock(samples.subspan(decoded));
    }
    PollLocalGps();
    processingBusy_ = false;
    return decoded;
}

void CTeltraceDoc::PipelineTick() {
    if (!running) return;
    if (IsNetworkMode(settings.decode)) {
        PollPacketEngine();
        PollLocalGps();
        return;
    }
    ProcessAudioBuffer();
    // A recording played as live audio stops decoding when it ends.
    if (running && fileSource_ && pipeline_.Input() == fileSource_.get() && pipeline_.Exhausted()) {
        StopCapture();
        ui_.setStatusText(kRecordingEnded);
    }
}

CTeltraceDoc::StartResult CTeltraceDoc::ConnectPacketEngine() {
    if (running) return {};
    if (!aprs_->Connect(packetEngineAddress, packetEnginePort)) {
        return {false, std::string(kPacketEngineConnectFailed)};
    }
    running = true;
    captureStartTime_ = clock_.now();
    ui_.startPipelineTimers();
    ui_.redrawAllViews();
    // A connection on this computer is usually made at once: said now, not a tick later.
    PollPacketEngine();
    if (!running) return {false, std::string(kPacketEngineConnectFailed)};
    return {true, {}};
}

void CTeltraceDoc::PollPacketEngine() {
    // The connection failed: stopped, as if it had failed at the start.
    if (aprs_->Poll() == PacketEngineClient::Event::ConnectFailed) StopCapture();
}

void CTeltraceDoc::HousekeepingTick() {
    // Told here rather than where the write failed: the message box waits for the user, and
    // the pipeline tick keeps decoding meanwhile.
    ReportWriteFailure();
    ui_.redrawAllViews();
    RefreshFinder();
    CheckReportUpload();
}

std::string CTeltraceDoc::ReportWaveError(std::string_view prefix, int code) {
    std::string text(prefix);
    text += WaveErrorText(code);
    // A recording chosen as the source says what is wrong with it.
    if (fileSource_ && !fileSource_->ErrorDetail().empty()) {
        text += "\n" + fileSource_->ErrorDetail();
    }
    ui_.messageBox(text, MessageButtons::Ok);
    return text;
}

void CTeltraceDoc::UpdateAllViews() {
    ui_.redrawAllViews();
}

void CTeltraceDoc::ChooseLogDirectory() {
    const auto chosen = ui_.chooseFolder(kLogDirectoryTitle, settings.logDirectory);
    if (!chosen) return;
    std::string directory = *chosen;
    if (directory.empty() || directory.back() != '/') directory.push_back('/');
    if (directory.size() > kMaxSettingText) {
        ui_.messageBox(kLogDirectoryTooLong);
        return;
    }
    settings.logDirectory = directory;
    if (files.LogDirectoryWriteError() != 0) ui_.messageBox(kLogDirectoryNotWritable);
}

namespace {

constexpr std::string_view kCursorDataCaption = "Cursor data";

}  // namespace

bool CTeltraceDoc::ToggleCursorDataWindow() {
    const FamilyDescriptor* family = FindFamily(settings.decode);
    if (!family || family->kind != ModeKind::Digital || store.points.pointCount <= 0 ||
        !CursorWindowOpensIn(settings.viewState))
        return false;
    if (cursorShown_) {
        CloseCursorDataWindow();
        return true;
    }
    ResetCursorRecord(cursorRecord_, store.record);
    ui_.showCursorWindow({settings.popX, settings.popY}, kCursorDataCaption, cursorRecord_);
    cursorShown_ = true;
    return true;
}

void CTeltraceDoc::CloseCursorDataWindow() {
    if (!cursorShown_) return;
    if (const auto position = ui_.closeCursorWindow()) {
        settings.popX = position->x;
        settings.popY = position->y;
    }
    cursorShown_ = false;
}

std::optional<int32_t> CTeltraceDoc::ReadPointUnderPointer(int x, int y, int width, int height,
                                                           bool goodOnly) {
    if (!cursorShown_ && !finder.Shown()) return std::nullopt;
    const FamilyDescriptor* family = FindFamily(settings.decode);
    if (!family || family->kind != ModeKind::Digital || store.points.pointCount <= 0 ||
        settings.viewState != kMapViewState)
        return std::nullopt;
    const std::optional<int32_t> point = NearestMapPoint(map, x, y, width, height, store, goodOnly);
    if (!point) return std::nullopt;
    const auto k = static_cast<size_t>(*point);
    double towMs = -1;
    if (const SampleDecoder* decoder = DecoderFor(settings.decode)) {
        if (const auto tow = decoder->PointTimeOfWeekMs(*point)) towMs = *tow;
    }
    if (towMs < 0 && store.points.pointGpsTowMs[k] > 0) towMs = store.points.pointGpsTowMs[k];
    if (cursorShown_) {
        FillCursorRecord(cursorRecord_, store, *point, towMs);
        ui_.refreshCursorWindow();
    }
    if (finder.Shown()) {
        if (!capturing_) {
            finder.SetTarget(
                {store.points.pointLat[k], store.points.pointLon[k], store.points.pointHeight[k]},
                store.flight.landingPrediction);
        }
        ui_.refreshFinderWindow();
    }
    return point;
}

}  // namespace teltrace
