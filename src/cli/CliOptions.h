// Command-line options of teltrace-cli.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/DecoderMode.h"

struct option;

namespace teltrace {

struct CliOptions {
    std::optional<DecoderMode> mode;  // none: the Decode setting
    bool speaker = false;
    bool noErrorCorrection = false;  // --no-ecc: frames checked as received
    bool listDevices = false;
    bool help = false;
    std::string input;  // file, "-", "udp:[ADDRESS:]PORT", "device[:N]"
    std::string rawFormat = "s16le";
    int rawRate = 48000;
    std::optional<std::string> logDir;
    std::optional<std::string> settingsFile;
    std::optional<int64_t> startTime;  // the audio's first sample, seconds since 1970
    std::vector<std::pair<std::string, std::string>> settingOverrides;  // --set NAME=VALUE
    // GPS tracking of the RS92 armed from an orbit file (the launch site from the settings).
    std::optional<std::string> orbitFile;
    int orbitKind = 0;                      // 0 almanac, 1 ephemeris, 2 RINEX
    std::optional<std::string> flightDate;  // YYYYMMDD; default: the synoptic date of the start
    std::optional<int> flightHour;          // default: the synoptic hour of the start
    double qnh = 1013.2;
    int solutionMode = 0;  // 0: 2D, 1: 3D
    // Decode with tracking off, then solve the stored flight with the orbit file.
    bool postProcess = false;
    // The live Google Earth server (none: not served, whatever the GEserver setting says).
    std::optional<int> kmlServerPort;
    std::string kmlServerAddress = "127.0.0.1";
    bool kmlHistory = false;  // the ground track KML file at the end
    // The static map image (a .bmp with its .clb) of the flight at the end, with tiles when
    // the TileUrl setting is given.
    std::optional<std::string> mapImage;
    // Serial ports as PORT[:RATE] (a port number or a device the port rule covers).
    std::optional<std::string> nmeaOut;  // the sonde's position as NMEA sentences
    std::optional<std::string> gpsIn;    // a local GPS receiver: the home position follows it
    bool realtime = false;
    // The packet engine of the APRS mode, as [HOST:]PORT (default 127.0.0.1:8000).
    std::optional<std::string> agw;
    // A script of station commands run headless (the input then defaults to "device").
    std::optional<std::string> script;
    bool json = false;
    bool quiet = false;
    bool version = false;
    // A raw data file to replay instead of decoding audio (no INPUT then).
    std::optional<std::string> replay;
};

struct CliParseResult {
    CliOptions options;
    std::string error;  // not empty: a usage error
};

CliParseResult ParseCliOptions(int argc, char** argv);
std::string CliUsage();
// The long options, ended by an entry without a name (getopt_long's table; the shell
// completion is made from it).
const ::option* CliLongOptions();
// "1700000000" or "2026-12-15T10:30:00Z"
std::optional<int64_t> ParseTimeArgument(const std::string& text);

struct Settings;
// Sets a setting of the settings table from text; an error message, or empty when done.
std::string ApplySettingText(Settings& settings, const std::string& name, const std::string& value);

}  // namespace teltrace
