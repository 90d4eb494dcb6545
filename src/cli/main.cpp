// teltrace-cli: the headless runner. Decodes a file, a pipe, UDP audio or a sound card in any
// decoder mode with the same document as the desktop program, prints each decoded frame and
// writes the session files.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "cli/CliOptions.h"
#include "cli/FramePrinter.h"
#include "cli/ProgressLine.h"
#include "core/control/ScriptEngine.h"
#include "core/decoders/DecoderRegistry.h"
#include "core/display/MapTiles.h"
#include "core/display/StaticMap.h"
#include "core/gps/GpsCommands.h"
#include "core/interfaces/UiHost.h"
#include "core/session/Document.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "platform/CurlHttpClient.h"
#include "platform/CurlTileFetcher.h"
#include "platform/DesktopLauncher.h"
#include "platform/IniSettingsStore.h"
#include "platform/PortAudioInput.h"
#include "platform/PosixSerialPort.h"
#include "platform/SoundFileInput.h"
#include "platform/StreamInput.h"
#include "platform/SystemClock.h"
#include "platform/UdpAudioInput.h"
#include "teltrace/Version.h"

namespace teltrace {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitInput = 3;
constexpr int kExitOutput = 4;  // decoded to the end, but lines of the output files were lost
constexpr auto kIdleWait = std::chrono::milliseconds(20);

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) {
    gInterrupted = 1;
}

constexpr int kMapImageWidth = 1024;
constexpr int kMapImageHeight = 768;
// Tiles still missing after this long are left out of the image.
constexpr auto kTileWait = std::chrono::seconds(60);

// The static map of the flight, with the tile server's tiles when one is set: the tiles are
// asked for by a first drawing and the image drawn once they have come.
bool SaveMapImage(const std::string& path, CTeltraceDoc& doc, HeadlessUiHost& ui) {
    std::unique_ptr<CurlTileFetcher> fetcher;
    std::unique_ptr<TileCache> tiles;
    if (!doc.settings.tileUrl.empty()) {
        fetcher = std::make_unique<CurlTileFetcher>("Teltrace-cli/" TELTRACE_VERSION_TEXT
                                                    " (radiosonde tracker)");
        tiles =
            std::make_unique<TileCache>(DefaultTileCacheDirectory(), *fetcher, DecodeTileImage, ui);
        doc.map.tiles = tiles.get();
        RenderStaticMap(kMapImageWidth, kMapImageHeight, doc.map, doc.settings, doc.store);
        const auto until = std::chrono::steady_clock::now() + kTileWait;
        while (tiles->Pending() > 0 && std::chrono::steady_clock::now() < until && !gInterrupted) {
            tiles->Poll();
            std::this_thread::sleep_for(kIdleWait);
        }
        // A failure of the tile server, said once.
        if (!ui.status.empty()) std::fprintf(stderr, "teltrace-cli: %s\n", ui.status.c_str());
    }
    const std::string error =
        SaveStaticMap(path, kMapImageWidth, kMapImageHeight, doc.map, doc.settings, doc.store);
    doc.map.tiles = nullptr;
    if (error.empty()) return true;
    std::fprintf(stderr, "teltrace-cli: no map image: %s\n", error.c_str());
    return false;
}

// Time that follows the audio: the recording's start plus the seconds decoded so far.
class AudioClock : public Clock {
  public:
    explicit AudioClock(int64_t start) : start_(start) {}
    int64_t now() const override { return start_ + static_cast<int64_t>(samples_ / kSampleRate); }
    std::optional<CalendarTime> local(int64_t t) const override { return system_.local(t); }
    void Advance(uint64_t samples) { samples_ += samples; }

  private:
    int64_t start_;
    uint64_t samples_ = 0;
    SystemClock system_;
};

// Messages may quote received text or a device's own name: no control characters reach the
// terminal.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "teltrace-cli: %s\n", PrintableText(message).c_str());
    return code;
}

// Makes the log directory, wherever it was named (--log-dir, --set, the settings file), and
// tries a file in it: a flight must not be decoded into a folder that takes nothing.
std::string PrepareLogDirectory(const CTeltraceDoc& doc) {
    const std::string& dir = doc.settings.logDirectory;
    if (!dir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) return "cannot create the log directory " + dir + ": " + error.message();
    }
    if (const int error = doc.files.LogDirectoryWriteError(); error != 0) {
        return "cannot write to the log directory " + (dir.empty() ? std::string(".") : dir) +
               ": " + std::strerror(error);
    }
    return {};
}

// Tells of the first session-file write that failed, once; decoding goes on.
void TellWriteFailure(const SessionFiles& files, bool& told, ProgressLine& progress) {
    const std::optional<WriteFailure>& failure = files.FirstWriteFailure();
    if (told || !failure) return;
    told = true;
    progress.Clear();
    std::fprintf(stderr,
                 "teltrace-cli: cannot write %s: %s; decoding goes on, but lines of the session "
                 "files are being lost\n",
                 failure->path.c_str(), std::strerror(failure->error));
}

struct SerialChoice {
    int port = 0;
    int rate = 0;
    std::string error;
};

// "PORT[:RATE]": a port number, or a device path the port rule covers, and a rate.
SerialChoice ParseSerialArgument(const std::string& option, const std::string& text,
                                 int defaultRate) {
    SerialChoice choice;
    choice.rate = defaultRate;
    std::string port = text;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        port = text.substr(0, colon);
        char* end = nullptr;
        const long rate = std::strtol(text.c_str() + colon + 1, &end, 10);
        if (colon + 1 == text.size() || *end != '\0' || rate <= 0 || rate > 4000000) {
            choice.error = option + " " + text + ": the rate must be a whole number of bit/s";
            return choice;
        }
        choice.rate = static_cast<int>(rate);
    }
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (!port.empty() && *end == '\0' && SerialDevicePath(static_cast<int>(number))) {
        choice.port = static_cast<int>(number);
    } else if (const auto fromPath = SerialPortNumber(port)) {
        choice.port = *fromPath;
    } else {
        choice.error = option + " " + text +
                       ": not a serial port (1-99, 101-199, 201-299, 301-399 or "
                       "/dev/ttyUSBn, /dev/ttyACMn, /dev/ttySn, /dev/pts/n)";
    }
    return choice;
}

struct EngineChoice {
    std::string address;  // IPv4, dotted
    int port = 0;
    std::string error;
};

// "[HOST:]PORT" of the packet engine; a host name is looked up here, before the run.
EngineChoice ParseEngineArgument(const std::optional<std::string>& text) {
    EngineChoice choice{std::string(kPacketEngineAddress), kPacketEnginePort, {}};
    if (!text) return choice;
    std::string host = choice.address;
    std::string port = *text;
    if (const size_t colon = text->rfind(':'); colon != std::string::npos) {
        host = text->substr(0, colon);
        port = text->substr(colon + 1);
    }
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || number < 1 || number > 65535) {
        choice.error = "--agw " + *text + ": takes [HOST:]PORT";
        return choice;
    }
    choice.port = static_cast<int>(number);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        choice.error = "--agw " + *text + ": cannot find the host " + host;
        return choice;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &ipv4->sin_addr, dotted, sizeof dotted);
    freeaddrinfo(found);
    choice.address = dotted;
    return choice;
}

int ListDevices() {
    PortAudioInput sound;
    const auto devices = sound.ListDevices();
    if (devices.empty()) {
        std::printf("No sound inputs found%s.\n",
                    sound.ErrorDetail().empty() ? "" : (" (" + sound.ErrorDetail() + ")").c_str());
        return kExitOk;
    }
    for (const AudioDeviceInfo& device : devices) {
        std::printf("device:%d  %s%s\n", device.id + 1, PrintableText(device.name).c_str(),
                    device.id < kDeviceSlots ? "" : "  (beyond the six sources of the menu)");
    }
    return kExitOk;
}

struct InputChoice {
    std::unique_ptr<AudioInput> input;
    bool soundCard = false;
    int slot = -1;  // sound card slot 0..5, or -1 for the default input
    std::string error;
};

InputChoice MakeInput(const CliOptions& o) {
    InputChoice choice;
    const std::string& in = o.input;
    if (in == "-") {
        const auto format = ParseRawSampleFormat(o.rawFormat);
        if (!format) {
            choice.error = "unknown raw sample format '" + o.rawFormat + "' (u8, s16le or f32le)";
            return choice;
        }
        choice.input = std::make_unique<StreamInput>(STDIN_FILENO, *format, o.rawRate);
    } else if (in.rfind("udp:", 0) == 0 || in == "udp") {
        std::string address = "127.0.0.1";
        std::string port = in.size() > 4 ? in.substr(4) : std::to_string(kDefaultUdpAudioPort);
        if (const size_t colon = port.rfind(':'); colon != std::string::npos) {
            address = port.substr(0, colon);
            port = port.substr(colon + 1);
        }
        char* end = nullptr;
        const long number = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || number < 0 || number > 65535) {
            choice.error = "'" + in + "' does not name a UDP port";
            return choice;
        }
        choice.input = std::make_unique<UdpAudioInput>(static_cast<int>(number), address);
    } else if (in == "device" || in.rfind("device:", 0) == 0) {
        choice.soundCard = true;
        if (in.size() > 7) {
            char* end = nullptr;
            const long number = std::strtol(in.c_str() + 7, &end, 10);
            if (*end != '\0' || number < 1 || number > kDeviceSlots) {
                choice.error = "'" + in + "': sound inputs are device:1 ... device:6";
                return choice;
            }
            choice.slot = static_cast<int>(number - 1);
        }
        choice.input = std::make_unique<PortAudioInput>();
    } else {
        auto file = std::make_unique<SoundFileInput>(in);
        file->SetRealtime(o.realtime);
        choice.input = std::move(file);
    }
    return choice;
}

// The APRS mode after its start: the pipeline tick polls the packet engine until it closes the
// connection or the run is interrupted.
int RunAprs(CTeltraceDoc& doc, const FramePrinter& printer, const CliOptions& o,
            const std::string& engineText) {
    constexpr auto kTick = std::chrono::milliseconds(250);
    bool connected = false;
    bool toldWriteFailure = false;
    ProgressLine noProgress(nullptr);  // no file to go through
    while (doc.running && !gInterrupted) {
        const PacketEngineClient::State state = doc.Aprs().ConnectionState();
        if (!connected && state == PacketEngineClient::State::Connected) {
            connected = true;
            std::fprintf(stderr, "teltrace-cli: connected to the packet engine at %s\n",
                         engineText.c_str());
        }
        if (state == PacketEngineClient::State::Disconnected) break;
        std::this_thread::sleep_for(kTick);
        doc.PipelineTick();
        TellWriteFailure(doc.files, toldWriteFailure, noProgress);
    }
    doc.StopCapture();
    TellWriteFailure(doc.files, toldWriteFailure, noProgress);
    if (!connected && !gInterrupted) {
        return Fail(kExitInput, std::string(kPacketEngineConnectFailed) + " (" + engineText + ")");
    }
    const int failedWrites = doc.files.FailedWrites();
    std::fprintf(stderr, "teltrace-cli: %d APRS %s stored from the packet engine at %s\n",
                 printer.Frames(), printer.Frames() == 1 ? "position" : "positions",
                 engineText.c_str());
    if (o.json) {
        std::fprintf(stderr, "{\"summary\":{\"positions\":%d}}\n", printer.Frames());
    }
    return failedWrites > 0 ? kExitOutput : kExitOk;
}

// "Load raw data" without the desktop: the file through the mode's frame entry, then the
// post-processing and the end-of-run files as after a decode.
int Replay(const CliOptions& o, CTeltraceDoc& doc, DecoderMode mode, const FramePrinter& printer,
           const GpsCommandContext& gpsContext, const LaunchData& launch,
           const HeadlessUiHost& ui) {
    const std::string& path = *o.replay;
    doc.settings.decode = static_cast<int32_t>(mode);
    if (!doc.ModeReplays()) {
        return Fail(kExitUsage, std::string(FamilyOf(mode).familyName) + " has no raw data replay");
    }
    if (std::filesystem::is_directory(path)) {
        return Fail(kExitInput, path + " is a directory, not a raw data file");
    }
    const CTeltraceDoc::ReplayResult replayed = doc.LoadRawData(path);
    if (!replayed.replayed) return Fail(kExitInput, "cannot read " + path);
    if (o.postProcess && PostProcessGps(gpsContext, launch, nullptr) == PostProcessResult::Stopped)
        return Fail(kExitInput, Cp1252ToUtf8(ui.messages.back()) + " (" + *o.orbitFile + ")");
    bool toldWriteFailure = false;
    ProgressLine noProgress(nullptr);  // the replay is over before anything is shown
    TellWriteFailure(doc.files, toldWriteFailure, noProgress);
    const int failedWrites = doc.files.FailedWrites();
    bool kmlWritten = true;
    if (o.kmlHistory && !doc.WriteHistoryKml()) {
        kmlWritten = false;
        std::fprintf(stderr, "teltrace-cli: cannot write the ground track KML file in %s\n",
                     doc.settings.logDirectory.empty() ? "." : doc.settings.logDirectory.c_str());
    }
    const std::string logDir =
        std::filesystem::absolute(doc.settings.logDirectory.empty() ? "."
                                                                    : doc.settings.logDirectory)
            .lexically_normal()
            .string();
    const FrameCounts counts = doc.DecoderFor(static_cast<int32_t>(mode))->Counts();
    const std::string lost = failedWrites > 0
                                 ? Format(" (%d %s could not be written)", failedWrites,
                                          failedWrites == 1 ? "line" : "lines")
                                 : std::string();
    std::fprintf(stderr,
                 "teltrace-cli: %lld lines replayed, %d frames decoded, %lld failed checks, "
                 "%lld lines skipped; session files in %s%s\n",
                 static_cast<long long>(replayed.lines), printer.Frames(),
                 static_cast<long long>(counts.checkFailed + counts.badLength),
                 static_cast<long long>(replayed.skipped), logDir.c_str(), lost.c_str());
    if (o.json) {
        std::fprintf(stderr,
                     "{\"summary\":{\"lines\":%lld,\"decoded\":%d,\"frames_found\":%lld,"
                     "\"frames_ok\":%lld,\"check_failed\":%lld,\"bad_length\":%lld,"
                     "\"skipped\":%lld}}\n",
                     static_cast<long long>(replayed.lines), printer.Frames(),
                     static_cast<long long>(counts.found), static_cast<long long>(counts.ok),
                     static_cast<long long>(counts.checkFailed),
                     static_cast<long long>(counts.badLength),
                     static_cast<long long>(replayed.skipped));
    }
    return failedWrites > 0 || !kmlWritten ? kExitOutput : kExitOk;
}

// A station without a screen: the script's titles and messages go to the terminal.
class ScriptUiHost : public HeadlessUiHost {
  public:
    ScriptUiHost() : HeadlessUiHost(stderr) {}
    void setMainTitle(std::string_view t) override {
        HeadlessUiHost::setMainTitle(t);
        std::fprintf(stderr, "teltrace-cli: %s\n", PrintableText(Cp1252ToUtf8(t)).c_str());
    }
};

// --script: the station commands instead of one decode of the input. While the script waits,
// the loop decodes here as the desktop's timers would.
int RunStationScript(const CliOptions& o, CTeltraceDoc& doc, HeadlessUiHost& ui,
                     SerialPortFactory& serialPorts, Clock& clock, AudioClock* audioClock) {
    CurlHttpClient http;
    DesktopLauncher launcher;
    bool toldWriteFailure = false;
    ProgressLine noProgress(nullptr);  // a station's run shows no progress line
    std::unique_ptr<ScriptEngine> engine;
    ScriptServices services{doc, ui, clock};
    services.serialPorts = &serialPorts;
    services.http = &http;
    services.launcher = &launcher;
    services.idle = [&] {
        if (gInterrupted) engine->RequestStop();
        if (!doc.running) return;
        // The 100 ms step is shorter than a block: take every block that is ready.
        for (size_t decoded; (decoded = doc.ProcessAudioBuffer()) > 0;)
            if (audioClock) audioClock->Advance(decoded);
        TellWriteFailure(doc.files, toldWriteFailure, noProgress);
    };
    engine = std::make_unique<ScriptEngine>(services);
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &interrupt, nullptr);
    const ScriptEnd end = engine->RunScript(*o.script);
    if (doc.running) doc.StopCapture();
    TellWriteFailure(doc.files, toldWriteFailure, noProgress);
    switch (end) {
        case ScriptEnd::Finished:
            return doc.files.FailedWrites() > 0 ? kExitOutput : kExitOk;
        case ScriptEnd::Malformed:
            return kExitUsage;
        case ScriptEnd::Unreadable:
            return Fail(kExitInput, "cannot read the script " + *o.script);
        case ScriptEnd::Failed:
            break;
    }
    return kExitInput;
}

int Run(const CliOptions& o) {
    const bool network = o.mode && IsNetworkMode(static_cast<int32_t>(*o.mode));
    InputChoice choice = network || o.replay ? InputChoice{} : MakeInput(o);
    if (!choice.error.empty()) return Fail(kExitUsage, choice.error);
    const auto inputError = [&choice] {
        return choice.input ? choice.input->ErrorDetail() : std::string();
    };
    const EngineChoice engine = ParseEngineArgument(o.agw);
    if (network && !engine.error.empty()) return Fail(kExitUsage, engine.error);

    ScriptUiHost scriptUi;
    HeadlessUiHost plainUi;
    HeadlessUiHost& ui = o.script ? scriptUi : plainUi;
    SystemClock systemClock;
    std::unique_ptr<AudioClock> audioClock;
    if (o.startTime) audioClock = std::make_unique<AudioClock>(*o.startTime);
    Clock& clock = audioClock ? static_cast<Clock&>(*audioClock) : systemClock;
    IniSettingsStore settingsStore(o.settingsFile.value_or(IniSettingsStore::DefaultPath()));

    PosixSerialPortFactory serialPorts;
    DocumentServices services{ui, clock, &settingsStore, choice.input.get()};
    services.saveSettingsAtExit = false;
    services.serialPorts = &serialPorts;
    CTeltraceDoc doc(services);

    for (const auto& [name, value] : o.settingOverrides) {
        if (const std::string error = ApplySettingText(doc.settings, name, value); !error.empty()) {
            return Fail(kExitUsage, error);
        }
    }
    if (o.logDir) doc.settings.logDirectory = *o.logDir;
    if (o.noErrorCorrection) doc.settings.errorCorrection = 0;
    if (const std::string error = PrepareLogDirectory(doc); !error.empty()) {
        return Fail(kExitInput, error);
    }
    // A sound card slot of its own, or the default input when none was named.
    if (choice.soundCard && choice.slot >= 0) {
        doc.settings.soundcard = choice.slot;
        if (doc.devices[static_cast<size_t>(choice.slot)].id < 0) {
            return Fail(kExitInput,
                        o.input + ": there is no such sound input (see --list-devices)");
        }
    } else {
        doc.devices[0] = {-1, ""};
        doc.settings.soundcard = 0;
    }

    // The mid-flight date and hour default to the synoptic hour nearest the start.
    LaunchData launch;
    if (o.orbitFile) {
        const std::string stem = SynopticFileName(clock.now(), "");
        launch.dateText = o.flightDate.value_or(stem.substr(0, 8));
        launch.hour = o.flightHour.value_or(std::atoi(stem.substr(8, 2).c_str()));
        launch.latitude = doc.settings.launchLat;
        launch.longitude = doc.settings.launchLon;
        launch.qnh = o.qnh;
        launch.kind = static_cast<OrbitDataKind>(o.orbitKind);
        launch.solutionMode = o.solutionMode;
        launch.orbitFile = *o.orbitFile;
    }
    const GpsCommandContext gpsContext{doc.gps, doc.store, doc.settings, doc.files, ui, clock};
    // An orbit file that cannot be read is told before a long decode, not after it.
    if (o.orbitFile && !(o.postProcess ? doc.gps.LoadLaunchData(launch, LaunchUse::PostProcess)
                                       : doc.gps.Arm(launch))) {
        return Fail(kExitInput, Cp1252ToUtf8(ui.messages.back()) + " (" + *o.orbitFile + ")");
    }

    // The serial ports open like their menu toggles, with the same messages on failure.
    if (o.nmeaOut) {
        const SerialChoice port =
            ParseSerialArgument("--nmea-out", *o.nmeaOut, doc.settings.gpsOutRate);
        if (!port.error.empty()) return Fail(kExitUsage, port.error);
        doc.settings.gpsOutPort = port.port;
        doc.settings.gpsOutRate = port.rate;
        doc.settings.gpsOutEnable = 0;
        if (const PortResult opened = doc.nmea.Toggle(); !opened) {
            return Fail(kExitInput, Cp1252ToUtf8(opened.reason) + " (" + *o.nmeaOut + ")");
        }
    }
    if (o.gpsIn) {
        const SerialChoice port = ParseSerialArgument("--gps-in", *o.gpsIn, doc.settings.gpsRate);
        if (!port.error.empty()) return Fail(kExitUsage, port.error);
        doc.settings.gpsPort = port.port;
        doc.settings.gpsRate = port.rate;
        if (const PortResult opened = doc.localGps.ToggleInput(); !opened) {
            return Fail(kExitInput, Cp1252ToUtf8(opened.reason) + " (" + *o.gpsIn + ")");
        }
    }

    const DecoderMode mode = o.mode.value_or(static_cast<DecoderMode>(doc.settings.decode));
    const FamilyDescriptor* family = FindFamily(static_cast<int32_t>(mode));
    if (!family) {
        return Fail(kExitUsage, "the Decode setting holds no decoder mode; choose one with --mode");
    }
    if (IsNetworkMode(static_cast<int32_t>(mode)) && !network) {
        return Fail(kExitUsage, "the APRS mode reads the packet engine, not INPUT: use -m aprs");
    }
    if (!DecoderAvailable(mode)) {
        return Fail(kExitUsage, std::string(family->familyName) +
                                    " decoding is not available in this version of Teltrace");
    }
    // The live KML only when asked for here: a batch run should not open a port because the
    // desktop program's settings leave the server on.
    doc.googleEarth.StopServer();
    doc.settings.geServer = 0;
    if (o.kmlServerPort) {
        doc.googleEarth.port = *o.kmlServerPort;
        doc.googleEarth.server.SetBindAddress(o.kmlServerAddress);
        doc.googleEarth.ToggleServer();
        if (!doc.googleEarth.ServerRunning()) {
            return Fail(kExitInput, Format("cannot serve the live KML on %s:%d (see %s)",
                                           o.kmlServerAddress.c_str(), *o.kmlServerPort,
                                           doc.googleEarth.server.LogPath(kServerLogName).c_str()));
        }
        std::fprintf(stderr, "teltrace-cli: live KML at http://%s:%d/\n",
                     o.kmlServerAddress.c_str(), doc.googleEarth.server.Port());
    }
    // Decoding a file on a terminal shows its progress, taken away before each frame's line.
    const auto* file = dynamic_cast<const SoundFileInput*>(choice.input.get());
    ProgressLine progress(file ? stderr : nullptr);
    FixCallback clearProgress([&progress](const DecodedFix&) { progress.Clear(); });
    if (progress.Active()) doc.publisher.Subscribe(FixStep::PointAdded, &clearProgress);
    doc.packetEngineAddress = engine.address;
    doc.packetEnginePort = engine.port;
    const std::string engineText = Format("%s:%d", engine.address.c_str(), engine.port);
    FramePrinter printer(doc, o.quiet ? nullptr : stdout, o.json);
    doc.publisher.Subscribe(FixStep::PointAdded, &printer);
    if (o.script) {
        // "start" lines start the mode chosen here.
        doc.SelectMode(mode);
        return RunStationScript(o, doc, ui, serialPorts, clock, audioClock.get());
    }

    if (o.replay) return Replay(o, doc, mode, printer, gpsContext, launch, ui);

    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const CTeltraceDoc::StartResult started = doc.StartDecoding(mode, o.speaker);
    if (!started) {
        if (network)
            return Fail(kExitInput, Cp1252ToUtf8(started.reason) + " (" + engineText + ")");
        const std::string detail = inputError();
        return Fail(kExitInput, !detail.empty()           ? detail
                                : !started.reason.empty() ? Cp1252ToUtf8(started.reason)
                                                          : "cannot start decoding");
    }

    // SIGTERM and Ctrl+C stop the run the normal way: capture stopped, GPX closed, summary
    // printed. Without SA_RESTART a read waiting on a quiet pipe returns at once; a second
    // signal ends the program the default way.
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &interrupt, nullptr);
    uint64_t samples = 0;
    bool toldWriteFailure = false;
    if (network) return RunAprs(doc, printer, o, engineText);
    while (doc.running && !gInterrupted) {
        const size_t decoded = doc.ProcessAudioBuffer();
        TellWriteFailure(doc.files, toldWriteFailure, progress);
        samples += decoded;
        if (audioClock) audioClock->Advance(decoded);
        if (progress.Active() && decoded > 0) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            progress.Update({static_cast<double>(samples) / kSampleRate, file->DurationSeconds(),
                             printer.Frames(), elapsed,
                             IsAnalogueMode(static_cast<int32_t>(mode))});
        }
        if (decoded == 0) {
            if (doc.Pipeline().Exhausted()) break;
            std::this_thread::sleep_for(kIdleWait);
        }
    }
    progress.Clear();
    doc.StopCapture();
    if (o.postProcess && PostProcessGps(gpsContext, launch, nullptr) == PostProcessResult::Stopped)
        return Fail(kExitInput, Cp1252ToUtf8(ui.messages.back()) + " (" + *o.orbitFile + ")");
    TellWriteFailure(doc.files, toldWriteFailure, progress);
    const int failedWrites = doc.files.FailedWrites();
    bool kmlWritten = true;
    if (o.kmlHistory && !doc.WriteHistoryKml()) {
        kmlWritten = false;
        std::fprintf(stderr, "teltrace-cli: cannot write the ground track KML file in %s\n",
                     doc.settings.logDirectory.empty() ? "." : doc.settings.logDirectory.c_str());
    }
    const bool mapWritten = !o.mapImage || SaveMapImage(*o.mapImage, doc, ui);
    // An input that failed before any audio came has nothing to sum up: the reason alone.
    if (samples == 0 && !inputError().empty()) return Fail(kExitInput, inputError());

    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double audioSeconds = static_cast<double>(samples) / kSampleRate;
    const std::string logDir =
        std::filesystem::absolute(doc.settings.logDirectory.empty() ? "."
                                                                    : doc.settings.logDirectory)
            .lexically_normal()
            .string();
    const int32_t implausible = doc.store.flight.implausiblePoints;
    const std::string implausibleText =
        implausible > 0 ? Format(" (%d with physically impossible values)", implausible)
                        : std::string();
    const std::string lost = failedWrites > 0
                                 ? Format(" (%d %s could not be written)", failedWrites,
                                          failedWrites == 1 ? "line" : "lines")
                                 : std::string();
    // What the decoder's frame processing made of the frames it found (the analogue decoders
    // have no frames).
    const bool analogue = IsAnalogueMode(static_cast<int32_t>(mode));
    const SampleDecoder* decoder = doc.DecoderFor(static_cast<int32_t>(mode));
    const FrameCounts counts = decoder ? decoder->Counts() : FrameCounts{};
    const std::string countsText =
        analogue ? std::string()
                 : Format(", %lld frames found, %lld failed checks",
                          static_cast<long long>(counts.found),
                          static_cast<long long>(counts.checkFailed + counts.badLength));
    std::fprintf(stderr,
                 "teltrace-cli: %.1f s of audio, %d %s decoded%s, %.0fx real time "
                 "(%.2f s CPU)%s; session files in %s%s\n",
                 audioSeconds, printer.Frames(), analogue ? "tone cycles" : "frames",
                 implausibleText.c_str(), wall > 0 ? audioSeconds / wall : 0.0, cpu,
                 countsText.c_str(), logDir.c_str(), lost.c_str());
    if (o.json) {
        // The same figures for scripts, as one JSON object after the words.
        std::fprintf(stderr,
                     "{\"summary\":{\"audio_seconds\":%.1f,\"decoded\":%d,\"frames_found\":%lld,"
                     "\"frames_ok\":%lld,\"check_failed\":%lld,\"bad_length\":%lld,"
                     "\"implausible\":%lld,\"implausible_points\":%d}}\n",
                     audioSeconds, printer.Frames(), static_cast<long long>(counts.found),
                     static_cast<long long>(counts.ok), static_cast<long long>(counts.checkFailed),
                     static_cast<long long>(counts.badLength),
                     static_cast<long long>(counts.implausible), implausible);
    }
    if (!inputError().empty()) return Fail(kExitInput, inputError());
    return failedWrites > 0 || !kmlWritten || !mapWritten ? kExitOutput : kExitOk;
}

}  // namespace
}  // namespace teltrace

int main(int argc, char** argv) {
    using namespace teltrace;
    const CliParseResult parsed = ParseCliOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "teltrace-cli: %s\nTry 'teltrace-cli --help'.\n",
                     parsed.error.c_str());
        return kExitUsage;
    }
    if (parsed.options.help) {
        std::fputs(CliUsage().c_str(), stdout);
        return kExitOk;
    }
    if (parsed.options.version) {
        std::printf("teltrace-cli %s\n", TELTRACE_VERSION_TEXT);
        return kExitOk;
    }
    if (parsed.options.listDevices) return ListDevices();
    return Run(parsed.options);
}
