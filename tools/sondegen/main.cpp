// teltrace-sondegen: renders synthetic radiosonde transmissions as receiver audio, with the
// truth of every frame, for the decoder tests, the regression corpus and the benchmarks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FlightModel.h"
#include "Modem.h"
#include "Rs41Module.h"

namespace {

using namespace sondegen;

void Usage() {
    std::fputs(
        "Usage: teltrace-sondegen FAMILY -o OUT.wav [options]\n"
        "Families: rs41\n"
        "\n"
        "Output:\n"
        "  -o FILE               8-bit 48 kHz audio to write (WAV, or FLAC by extension)\n"
        "  --truth FILE          the true values of every frame, one JSON line each\n"
        "  --seconds N           length (default 10)\n"
        "  --seed N              noise seed (default 1)\n"
        "Sonde and flight:\n"
        "  --serial TEXT         serial number (default S3210123)\n"
        "  --frame N             first frame number (default 4000)\n"
        "  --fragment N          first calibration fragment (default 0)\n"
        "  --launch LAT,LON,ALT  launch site (default 52.2,13.4,100)\n"
        "  --start-height M      metres into the ascent at the first frame (default 0)\n"
        "  --climb M/S           ascent rate (default 5)\n"
        "  --burst M             burst height (default 30000)\n"
        "  --descent M/S         descent rate near the ground (default 15)\n"
        "  --wind SPEED,FROM     wind in m/s and the direction it comes from (default 10,270)\n"
        "  --no-fix              the GPS reports no position (all zero)\n"
        "  --no-pressure-sensor  calibration says the sonde has no pressure sensor\n"
        "  --corrupt BLOCK@K     damage a block of frame K (status, ptu, gpstime, gpsraw,\n"
        "                        position, aux); may be repeated\n"
        "Impairments:\n"
        "  --snr DB              white noise (default 60)\n"
        "  --level L             peak level, share of full scale (default 0.5)\n"
        "  --dc D                DC offset, share of full scale (default 0)\n"
        "  --ppm P               transmitter clock error (default 0)\n"
        "  --invert              inverted discriminator polarity\n"
        "  --lowpass HZ          receiver audio low-pass\n"
        "  --highpass HZ         AC coupling high-pass\n"
        "  --speaker             loudspeaker path (strong high-pass)\n"
        "  --dropout START,LEN   no signal for LEN seconds from START; may be repeated\n",
        stderr);
}

bool ParsePair(const char* text, double& a, double& b) {
    return std::sscanf(text, "%lf,%lf", &a, &b) == 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    const std::string family = argv[1];
    if (family != "rs41") {
        std::fprintf(stderr, "teltrace-sondegen: unknown family '%s'\n", family.c_str());
        return 2;
    }
    std::string outPath, truthPath;
    int seconds = 10;
    uint32_t seed = 1;
    FlightParameters flight;
    Rs41Options rs41;
    Impairments imp;
    std::vector<Dropout> dropouts;

    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "teltrace-sondegen: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-o")
            outPath = value();
        else if (a == "--truth")
            truthPath = value();
        else if (a == "--seconds")
            seconds = std::atoi(value());
        else if (a == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
        else if (a == "--serial")
            rs41.serial = value();
        else if (a == "--frame")
            rs41.firstFrame = std::atoi(value());
        else if (a == "--fragment")
            rs41.firstFragment = std::atoi(value());
        else if (a == "--launch") {
            if (std::sscanf(value(), "%lf,%lf,%lf", &flight.launchLat, &flight.launchLon,
                            &flight.launchAlt) != 3) {
                std::fputs("teltrace-sondegen: --launch takes LAT,LON,ALT\n", stderr);
                return 2;
            }
        } else if (a == "--start-height")
            flight.startHeightOffset = std::atof(value());
        else if (a == "--climb")
            flight.climbRate = std::atof(value());
        else if (a == "--burst")
            flight.burstHeight = std::atof(value());
        else if (a == "--descent")
            flight.descentRate = std::atof(value());
        else if (a == "--wind") {
            if (!ParsePair(value(), flight.windSpeed, flight.windFrom)) {
                std::fputs("teltrace-sondegen: --wind takes SPEED,FROM\n", stderr);
                return 2;
            }
        } else if (a == "--no-fix")
            rs41.noFix = true;
        else if (a == "--no-pressure-sensor")
            rs41.noPressureSensor = true;
        else if (a == "--corrupt") {
            const std::string spec = value();
            const size_t at = spec.find('@');
            const std::string block = spec.substr(0, at);
            if (at == std::string::npos || !Rs41BlockNameValid(block)) {
                std::fprintf(stderr, "teltrace-sondegen: bad --corrupt '%s'\n", spec.c_str());
                return 2;
            }
            rs41.corrupt.insert({block, std::atoi(spec.c_str() + at + 1)});
        } else if (a == "--snr")
            imp.snrDb = std::atof(value());
        else if (a == "--level")
            imp.level = std::atof(value());
        else if (a == "--dc")
            imp.dcOffset = std::atof(value());
        else if (a == "--ppm")
            imp.clockPpm = std::atof(value());
        else if (a == "--invert")
            imp.invert = true;
        else if (a == "--lowpass")
            imp.lowpassHz = std::atof(value());
        else if (a == "--highpass")
            imp.highpassHz = std::atof(value());
        else if (a == "--speaker")
            imp.speaker = true;
        else if (a == "--dropout") {
            Dropout d;
            if (!ParsePair(value(), d.start, d.length)) {
                std::fputs("teltrace-sondegen: --dropout takes START,LEN\n", stderr);
                return 2;
            }
            dropouts.push_back(d);
        } else {
            std::fprintf(stderr, "teltrace-sondegen: unknown option '%s'\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (outPath.empty() || seconds <= 0) {
        Usage();
        return 2;
    }

    const FlightModel model(flight);
    const Rs41Module module(rs41, model);
    std::vector<std::string> truth;
    const std::vector<uint8_t> bits = module.Bits(seconds, &truth);
    FskRenderer renderer(Rs41Module::kBitRate, Rs41Module::kGaussianBt, imp, seed);
    std::vector<uint8_t> audio;
    renderer.Render(bits, seconds, dropouts, audio);
    if (!WriteAudio8(outPath, audio)) {
        std::fprintf(stderr, "teltrace-sondegen: cannot write %s\n", outPath.c_str());
        return 3;
    }
    if (!truthPath.empty()) {
        std::ofstream out(truthPath);
        for (const std::string& line : truth)
            out << line << '\n';
        if (!out) {
            std::fprintf(stderr, "teltrace-sondegen: cannot write %s\n", truthPath.c_str());
            return 3;
        }
    }
    return 0;
}
