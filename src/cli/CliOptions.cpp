#include "cli/CliOptions.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "core/decoders/DecoderRegistry.h"
#include "core/interfaces/Clock.h"
#include "core/model/Settings.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

enum LongOnly {
    kSpeaker = 1000,
    kNoEcc,
    kListDevices,
    kLogDir,
    kSettings,
    kStartTime,
    kRealtime,
    kJson,
    kSet,
    kOrbit,
    kOrbitKind,
    kPostProcess,
    kFlightDate,
    kFlightHour,
    kQnh,
    kSolution,
    kKmlServer,
    kKmlHistory,
    kNmeaOut,
    kGpsIn,
    kMapImage,
    kVersion,
    kAgw,
    kScript,
    kReplay,
};

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<int64_t> ParseTimeArgument(const std::string& text) {
    int64_t seconds = 0;
    if (ParseNumber(text, seconds)) return seconds;
    int y, mo, d, h, mi, s;
    char z = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 &&
        z == 'Z' && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 61) {
        return SecondsFromUtc(y, mo, d, h, mi, s);
    }
    return std::nullopt;
}

std::string CliUsage() {
    std::string text =
        "Usage: teltrace-cli [OPTIONS] INPUT\n"
        "       teltrace-cli -m aprs [--agw [HOST:]PORT] [OPTIONS]\n"
        "       teltrace-cli [OPTIONS] --replay FILE\n"
        "Decodes radiosonde telemetry from receiver audio and writes the session files.\n"
        "\n"
        "INPUT is one of:\n"
        "  FILE                an audio file (WAV, FLAC, ... at any rate)\n"
        "  -                   raw audio on standard input (see --format, --rate)\n"
        "  udp:[ADDRESS:]PORT  16-bit 48 kHz audio datagrams from an SDR program\n"
        "                      (listens on 127.0.0.1 unless ADDRESS is given; default port 7355)\n"
        "  device[:N]          sound input N as listed by --list-devices (default input without "
        "N)\n"
        "\n"
        "Options:\n"
        "  -m, --mode MODE     decoder mode, by number or name (default: the Decode setting)\n"
        "      --speaker       RS41 from loudspeaker audio\n"
        "      --no-ecc        RS41 and RS92 frames checked as received, without their\n"
        "                      Reed-Solomon correction (the ErrorCorrection setting)\n"
        "  -f, --format FMT    raw input sample format: u8, s16le or f32le (default s16le)\n"
        "  -r, --rate HZ       raw input sample rate (default 48000)\n"
        "      --log-dir DIR   folder for the session files (default: the LogDirectory setting)\n"
        "      --settings FILE settings file (default $XDG_CONFIG_HOME/Orvane/Teltrace.ini)\n"
        "      --set NAME=VALUE  override one setting for this run (e.g. LaunchLat=52.2)\n"
        "      --start-time T  the recording's start, as seconds since 1970 or\n"
        "                      YYYY-MM-DDTHH:MM:SSZ; the clock then follows the audio\n"
        "      --realtime      read files no faster than real time\n"
        "GPS tracking of the RS92 (launch site: the LaunchLat and LaunchLon settings):\n"
        "      --orbit FILE    arm GPS tracking with this orbit file\n"
        "      --orbit-kind K  almanac (SEM, default), ephemeris (raw) or rinex\n"
        "      --flight-date YYYYMMDD  UTC date of mid flight (default: that of the start)\n"
        "      --flight-hour H UTC hour of mid flight (default: the synoptic hour of the start)\n"
        "      --qnh HPA       launch-site area QNH (default 1013.2)\n"
        "      --solution 2d|3d  height from the pressure (default) or searched\n"
        "      --post-process  decode with tracking off, then solve the stored flight in one\n"
        "                      pass with the --orbit file, as \"GPS post-process\" does\n"
        "Google Earth:\n"
        "      --kml-server [ADDRESS:]PORT  serve the live KML document over HTTP while\n"
        "                      decoding (listens on 127.0.0.1 unless ADDRESS is given)\n"
        "      --kml-history   write the ground track as a KML file at the end\n"
        "Map:\n"
        "      --map-image FILE  save the static map of the flight at the end: a .bmp chart\n"
        "                      with its .clb, with tiles when the TileUrl setting is given\n"
        "Serial ports (PORT: a number, 1-99 /dev/ttyUSB0-98, 101-199 /dev/ttyACM0-98,\n"
        "201-299 /dev/ttyS0-98, 301-399 /dev/pts/0-98, or one of those device paths):\n"
        "      --nmea-out PORT[:RATE]  send the sonde's position as NMEA sentences\n"
        "                      (default rate: the GpsOutRate setting)\n"
        "      --gps-in PORT[:RATE]  read a local GPS receiver for the home position\n"
        "                      (default rate: the GpsRate setting)\n"
        "Unattended station:\n"
        "      --script FILE   run the station commands of FILE (start, stop, com, shell, arm,\n"
        "                      download, local, wait for, wait until, repeat, exit) instead of\n"
        "                      decoding INPUT once; INPUT defaults to device. Ctrl+C ends it\n"
        "      --replay FILE   replay a raw data file of the mode (\"Load raw data\") instead\n"
        "                      of decoding audio; every session file but the raw data file\n"
        "                      is written again (RS80, RS92 KL, RS92, RS41, M10/M20, DFM,\n"
        "                      LMS-6)\n"
        "      --json          one JSON line per decoded frame on standard output\n"
        "  -q, --quiet         no line per frame\n"
        "      --list-devices  list the sound inputs and exit\n"
        "  -h, --help          this text\n"
        "      --version       print the version and exit\n"
        "APRS (-m aprs, no INPUT): positions monitored by a packet engine (AGW protocol):\n"
        "      --agw [HOST:]PORT  the packet engine (default 127.0.0.1:8000); the run ends\n"
        "                      when the packet engine closes the connection\n"
        "\n"
        "Decoder modes:\n";
    for (const FamilyDescriptor* family : Families()) {
        AppendFormat(text, "  %2d  %-9s %s\n", static_cast<int>(family->mode),
                     std::string(family->cliName).c_str(), std::string(family->familyName).c_str());
    }
    text +=
        "\n"
        "Exit status: 0 done, 2 usage error, 3 input error (also a log directory that cannot\n"
        "be made or written), 4 decoded to the end but lines of the output files could not\n"
        "be written (disk full, file-size limit, folder removed). With --script: 2 also for\n"
        "a script line not understood (nothing runs), 3 for a script that cannot be read or\n"
        "that a serial port or orbit file error ended.\n";
    return text;
}

const option* CliLongOptions() {
    static const option kOptions[] = {
        {"mode", required_argument, nullptr, 'm'},
        {"speaker", no_argument, nullptr, kSpeaker},
        {"no-ecc", no_argument, nullptr, kNoEcc},
        {"format", required_argument, nullptr, 'f'},
        {"rate", required_argument, nullptr, 'r'},
        {"log-dir", required_argument, nullptr, kLogDir},
        {"settings", required_argument, nullptr, kSettings},
        {"start-time", required_argument, nullptr, kStartTime},
        {"realtime", no_argument, nullptr, kRealtime},
        {"json", no_argument, nullptr, kJson},
        {"set", required_argument, nullptr, kSet},
        {"orbit", required_argument, nullptr, kOrbit},
        {"orbit-kind", required_argument, nullptr, kOrbitKind},
        {"post-process", no_argument, nullptr, kPostProcess},
        {"flight-date", required_argument, nullptr, kFlightDate},
        {"flight-hour", required_argument, nullptr, kFlightHour},
        {"qnh", required_argument, nullptr, kQnh},
        {"solution", required_argument, nullptr, kSolution},
        {"kml-server", required_argument, nullptr, kKmlServer},
        {"kml-history", no_argument, nullptr, kKmlHistory},
        {"nmea-out", required_argument, nullptr, kNmeaOut},
        {"gps-in", required_argument, nullptr, kGpsIn},
        {"map-image", required_argument, nullptr, kMapImage},
        {"agw", required_argument, nullptr, kAgw},
        {"script", required_argument, nullptr, kScript},
        {"replay", required_argument, nullptr, kReplay},
        {"quiet", no_argument, nullptr, 'q'},
        {"list-devices", no_argument, nullptr, kListDevices},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    return kOptions;
}

CliParseResult ParseCliOptions(int argc, char** argv) {
    const option* const kOptions = CliLongOptions();
    CliParseResult result;
    CliOptions& o = result.options;
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":m:f:r:qh", kOptions, nullptr)) != -1) {
        const std::string value = optarg ? optarg : "";
        switch (c) {
            case 'm':
                o.mode = ParseDecoderMode(value);
                if (!o.mode) result.error = "unknown decoder mode '" + value + "'";
                break;
            case kSpeaker:
                o.speaker = true;
                break;
            case kNoEcc:
                o.noErrorCorrection = true;
                break;
            case 'f':
                o.rawFormat = value;
                break;
            case 'r':
                if (!ParseNumber(value, o.rawRate) || o.rawRate <= 0) {
                    result.error = "the rate must be a positive whole number of samples a second";
                }
                break;
            case kLogDir:
                o.logDir = value;
                break;
            case kSettings:
                o.settingsFile = value;
                break;
            case kStartTime:
                o.startTime = ParseTimeArgument(value);
                if (!o.startTime) result.error = "cannot read the start time '" + value + "'";
                break;
            case kRealtime:
                o.realtime = true;
                break;
            case kJson:
                o.json = true;
                break;
            case kSet: {
                const size_t equals = value.find('=');
                if (equals == std::string::npos || equals == 0) {
                    result.error = "--set takes NAME=VALUE";
                } else {
                    o.settingOverrides.emplace_back(value.substr(0, equals),
                                                    value.substr(equals + 1));
                }
                break;
            }
            case kOrbit:
                o.orbitFile = value;
                break;
            case kPostProcess:
                o.postProcess = true;
                break;
            case kOrbitKind:
                if (value == "almanac") {
                    o.orbitKind = 0;
                } else if (value == "ephemeris") {
                    o.orbitKind = 1;
                } else if (value == "rinex") {
                    o.orbitKind = 2;
                } else {
                    result.error = "--orbit-kind takes almanac, ephemeris or rinex";
                }
                break;
            case kFlightDate:
                o.flightDate = value;
                break;
            case kFlightHour: {
                int hour = 0;
                if (!ParseNumber(value, hour) || hour < 0 || hour > 23) {
                    result.error = "--flight-hour takes an hour 0 ... 23";
                }
                o.flightHour = hour;
                break;
            }
            case kQnh: {
                const ClassicLocaleScope classic;
                char* end = nullptr;
                o.qnh = std::strtod(value.c_str(), &end);
                if (value.empty() || *end != '\0' || !(o.qnh > 0)) {
                    result.error = "--qnh takes a pressure in hPa";
                }
                break;
            }
            case kSolution:
                if (value == "2d" || value == "2D") {
                    o.solutionMode = 0;
                } else if (value == "3d" || value == "3D") {
                    o.solutionMode = 1;
                } else {
                    result.error = "--solution takes 2d or 3d";
                }
                break;
            case kKmlServer: {
                const size_t colon = value.rfind(':');
                const std::string port =
                    colon == std::string::npos ? value : value.substr(colon + 1);
                int number = 0;
                if (!ParseNumber(port, number) || number < 0 || number > 65535) {
                    result.error = "--kml-server takes [ADDRESS:]PORT";
                }
                o.kmlServerPort = number;
                if (colon != std::string::npos) o.kmlServerAddress = value.substr(0, colon);
                break;
            }
            case kKmlHistory:
                o.kmlHistory = true;
                break;
            case kNmeaOut:
                o.nmeaOut = value;
                break;
            case kGpsIn:
                o.gpsIn = value;
                break;
            case kMapImage:
                o.mapImage = value;
                break;
            case kAgw:
                o.agw = value;
                break;
            case kScript:
                o.script = value;
                break;
            case kReplay:
                o.replay = value;
                break;
            case 'q':
                o.quiet = true;
                break;
            case kListDevices:
                o.listDevices = true;
                break;
            case 'h':
                o.help = true;
                break;
            case kVersion:
                o.version = true;
                break;
            case ':':
                result.error = std::string("option ") + argv[optind - 1] + " needs a value";
                break;
            default:
                result.error = std::string("unknown option ") + argv[optind - 1];
                break;
        }
        if (!result.error.empty()) return result;
    }
    if (o.help || o.listDevices || o.version) return result;
    // The APRS mode reads the packet engine, not audio.
    const bool network = o.mode && IsNetworkMode(static_cast<int32_t>(*o.mode));
    if (o.agw && !network) {
        result.error = "--agw applies to the APRS mode only (-m aprs)";
    } else if (network) {
        if (optind < argc)
            result.error = "the APRS mode takes no input: it reads the packet engine";
    } else if (o.replay) {
        if (optind < argc) result.error = "--replay takes no INPUT";
    } else if (optind >= argc && o.script) {
        o.input = "device";
    } else if (optind >= argc) {
        result.error = "no input given";
    } else if (optind + 1 < argc) {
        result.error = "more than one input given";
    } else {
        o.input = argv[optind];
    }
    if (o.postProcess && !o.orbitFile) result.error = "--post-process needs an --orbit file";
    if (o.speaker && o.mode && !FamilyOf(*o.mode).speakerAudio) {
        result.error = "--speaker applies to the RS41 only";
    }
    return result;
}

std::string ApplySettingText(Settings& settings, const std::string& name,
                             const std::string& value) {
    const SettingDef* def = FindSetting(name);
    if (!def) return "there is no setting called '" + name + "'";
    switch (def->form) {
        case SettingForm::Int: {
            int32_t number = 0;
            if (!ParseNumber(value, number)) return name + " takes a whole number";
            def->intField(settings) = number;
            return {};
        }
        case SettingForm::Double: {
            const ClassicLocaleScope classic;
            char* end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0') return name + " takes a number";
            if (std::string problem = SettingValueProblem(*def, number); !problem.empty()) {
                return problem;
            }
            def->doubleField(settings) = number;
            return {};
        }
        case SettingForm::Text:
            if (value.size() > kMaxSettingText) return name + " takes at most 126 characters";
            def->textField(settings) = value;
            return {};
        case SettingForm::Record:
            return name + " cannot be set from the command line";
    }
    return {};
}

}  // namespace teltrace
