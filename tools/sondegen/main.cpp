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
#include "SondeModule.h"

namespace {

using namespace sondegen;

void Usage(const SondeModule* module) {
    std::fprintf(
        stderr,
        "Usage: teltrace-sondegen FAMILY -o OUT.wav [options]\n"
        "Families: %s\n"
        "\n"
        "Output:\n"
        "  -o FILE               8-bit 48 kHz audio to write (WAV, or FLAC by extension)\n"
        "  --truth FILE          the true values of every frame, one JSON line each\n"
        "  --seconds N           length (default 10)\n"
        "  --seed N              noise seed (default 1)\n"
        "Flight:\n"
        "  --launch LAT,LON,ALT  launch site (default 52.2,13.4,100)\n"
        "  --start-height M      metres into the ascent at the first frame (default 0)\n"
        "  --climb M/S           ascent rate (default 5)\n"
        "  --burst M             burst height (default 30000)\n"
        "  --descent M/S         descent rate near the ground (default 15)\n"
        "  --wind SPEED,FROM     wind in m/s and the direction it comes from (default 10,270)\n"
        "Impairments:\n"
        "  --snr DB              white noise (default 60)\n"
        "  --level L             peak level, share of full scale (default 0.5)\n"
        "  --dc D                DC offset, share of full scale (default 0)\n"
        "  --ppm P               transmitter clock error (default 0)\n"
        "  --invert              inverted discriminator polarity\n"
        "  --lowpass HZ          receiver audio low-pass\n"
        "  --lowpass-order N     its poles: 1 (default) a simple RC roll-off, 2 .. 8 Butterworth\n"
        "  --highpass HZ         AC coupling high-pass\n"
        "  --speaker             loudspeaker path (strong high-pass)\n"
        "  --dropout START,LEN   no signal for LEN seconds from START; may be repeated\n"
        "Weak signals (instead of --snr; without --level the level leaves the noise room):\n"
        "  --ebn0 DB             white audio noise by the energy of an information bit: the\n"
        "                        levels of peak A get noise of standard deviation\n"
        "                        A sqrt(sps / (2 Eb/N0)), sps = 48000 / information bit rate\n"
        "                        (a bi-phase bit counts both halves; a tone's peak is A), before\n"
        "                        the low-pass (e.g. --lowpass 3500 --lowpass-order 4)\n"
        "  --cnr DB              an FM channel: the audio modulates a carrier, complex white\n"
        "                        noise of this carrier-to-noise ratio in the IF bandwidth is\n"
        "                        added, an IF filter and a discriminator make the audio again\n"
        "  --deviation HZ        the carrier's peak deviation for --cnr (default 2400)\n"
        "  --if-bandwidth HZ     the IF bandwidth for --cnr (default 12000)\n",
        SondeFamilies().c_str());
    if (module)
        std::fprintf(stderr, "%.*s", static_cast<int>(module->OptionsHelp().size()),
                     module->OptionsHelp().data());
}

bool ParsePair(const char* text, double& a, double& b) {
    return std::sscanf(text, "%lf,%lf", &a, &b) == 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "teltrace-sondegen: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        Usage(nullptr);
        return argc < 2 ? 2 : 0;
    }
    const std::unique_ptr<SondeModule> module = MakeSondeModule(argv[1]);
    if (!module) return Fail(std::string("unknown family '") + argv[1] + "'");

    std::string outPath, truthPath;
    int seconds = 10;
    uint32_t seed = 1;
    FlightParameters flight;
    Impairments imp;
    std::vector<Dropout> dropouts;
    bool levelGiven = false;

    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) std::exit(Fail(a + " needs a value"));
            return argv[++i];
        };
        std::string error;
        if (a == "-o") {
            outPath = value();
        } else if (a == "--truth") {
            truthPath = value();
        } else if (a == "--seconds") {
            seconds = std::atoi(value());
        } else if (a == "--seed") {
            seed = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
        } else if (a == "--launch") {
            if (std::sscanf(value(), "%lf,%lf,%lf", &flight.launchLat, &flight.launchLon,
                            &flight.launchAlt) != 3) {
                return Fail("--launch takes LAT,LON,ALT");
            }
        } else if (a == "--start-height") {
            flight.startHeightOffset = std::atof(value());
        } else if (a == "--climb") {
            flight.climbRate = std::atof(value());
        } else if (a == "--burst") {
            flight.burstHeight = std::atof(value());
        } else if (a == "--descent") {
            flight.descentRate = std::atof(value());
        } else if (a == "--wind") {
            if (!ParsePair(value(), flight.windSpeed, flight.windFrom))
                return Fail("--wind takes SPEED,FROM");
        } else if (a == "--snr") {
            imp.snrDb = std::atof(value());
        } else if (a == "--level") {
            imp.level = std::atof(value());
            levelGiven = true;
        } else if (a == "--dc") {
            imp.dcOffset = std::atof(value());
        } else if (a == "--ppm") {
            imp.clockPpm = std::atof(value());
        } else if (a == "--invert") {
            imp.invert = true;
        } else if (a == "--lowpass") {
            imp.lowpassHz = std::atof(value());
        } else if (a == "--lowpass-order") {
            imp.lowpassOrder = std::atoi(value());
            if (imp.lowpassOrder < 1 || imp.lowpassOrder > 8)
                return Fail("--lowpass-order takes 1 .. 8");
        } else if (a == "--ebn0") {
            imp.ebn0Db = std::atof(value());
        } else if (a == "--cnr") {
            imp.cnrDb = std::atof(value());
        } else if (a == "--deviation") {
            imp.deviationHz = std::atof(value());
            if (!(imp.deviationHz > 0 && imp.deviationHz < 12000))
                return Fail("--deviation takes more than 0 and less than 12000 Hz");
        } else if (a == "--if-bandwidth") {
            imp.ifBandwidthHz = std::atof(value());
            if (!(imp.ifBandwidthHz >= 1000 && imp.ifBandwidthHz <= 40000))
                return Fail("--if-bandwidth takes 1000 .. 40000 Hz");
        } else if (a == "--highpass") {
            imp.highpassHz = std::atof(value());
        } else if (a == "--speaker") {
            imp.speaker = true;
        } else if (a == "--dropout") {
            Dropout d;
            if (!ParsePair(value(), d.start, d.length)) return Fail("--dropout takes START,LEN");
            dropouts.push_back(d);
        } else if (!module->TakeOption(a, value, error)) {
            Usage(module.get());
            return Fail("unknown option '" + a + "'");
        }
        if (!error.empty()) return Fail(error);
    }
    if (outPath.empty() || seconds <= 0) {
        Usage(module.get());
        return 2;
    }

    if (imp.ebn0Db && imp.cnrDb) return Fail("--ebn0 and --cnr are two kinds of noise: take one");

    const FlightModel model(flight);
    const Transmission transmission = module->Transmit(model, seconds);
    if (imp.ebn0Db && !transmission.toneSpans.empty())
        return Fail(std::string("--ebn0 needs a family that sends bits, not ") + argv[1]);
    FskRenderer renderer(transmission.bitRate, transmission.gaussianBt, imp, seed);
    renderer.SetSymbolsPerBit(transmission.symbolsPerBit);
    if (!levelGiven) renderer.LeaveHeadroom();
    renderer.SetTones(transmission.tones);
    renderer.SetBitPhase(transmission.bitPhase);
    renderer.SetToneSchedule(transmission.toneSpans);
    std::vector<uint8_t> audio;
    renderer.Render(transmission.bits, seconds, dropouts, audio);
    if (!WriteAudio8(outPath, audio)) {
        std::fprintf(stderr, "teltrace-sondegen: cannot write %s\n", outPath.c_str());
        return 3;
    }
    if (!truthPath.empty()) {
        std::ofstream out(truthPath);
        for (const std::string& line : transmission.truth)
            out << line << '\n';
        if (!out) {
            std::fprintf(stderr, "teltrace-sondegen: cannot write %s\n", truthPath.c_str());
            return 3;
        }
    }
    return 0;
}
