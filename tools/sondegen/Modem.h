// Renders a bit stream as a receiver's FM-discriminator audio at 48 kHz: Gaussian-filtered
// NRZ (binary FSK seen after the discriminator) or the two tones of audio FSK - or, for the
// analogue sondes, a schedule of tones - then the impairments a real station adds.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sondegen {

struct Impairments {
    double snrDb = 60;  // white noise relative to the signal's power
    // White noise by the energy of an information bit instead: standard deviation
    // A sqrt(sps / (2 Eb/N0)) for levels of peak A (1 before `level`) and sps samples a bit.
    std::optional<double> ebn0Db;
    // The FM channel instead of audio noise: the audio modulates a carrier at `deviationHz`
    // peak deviation, complex noise at this carrier-to-noise ratio in `ifBandwidthHz` is
    // added, a discriminator makes the audio again.
    std::optional<double> cnrDb;
    double deviationHz = 2400;
    double ifBandwidthHz = 12000;
    double level = 0.5;      // peak signal as a share of full scale
    double dcOffset = 0;     // share of full scale
    double clockPpm = 0;     // transmitter bit clock error
    bool invert = false;     // the other sign of discriminator
    double lowpassHz = 0;    // receiver audio bandwidth (0: none)
    int lowpassOrder = 1;    // its poles (Butterworth from 2)
    double highpassHz = 0;   // AC coupling (0: none)
    bool speaker = false;    // through a loudspeaker output: strongly high-passed
    double speakerHz = 150;  // corner of the loudspeaker path
};

// Audio FSK: the filtered level steers a tone of continuous phase between the two
// frequencies instead of being the audio itself (both 0: plain FSK).
struct AudioTones {
    double one = 0;   // Hz of a 1 bit
    double zero = 0;  // Hz of a 0 bit
    bool Active() const { return one > 0 && zero > 0; }
};

// One tone of an analogue sonde's sequence.
struct ToneSpan {
    double hz = 0;
    double seconds = 0;  // of transmitter time
};

struct Dropout {
    double start = 0;   // seconds
    double length = 0;  // seconds
};

class FskRenderer {
  public:
    FskRenderer(double bitRate, double gaussianBt, const Impairments& imp, uint32_t seed);
    void SetTones(const AudioTones& tones) { tones_ = tones; }
    // The first bit begins this many bit periods after the first sample.
    void SetBitPhase(double bits) { bitPhase_ = bits; }
    // Tones one after the other with continuous phase instead of bits (the clock error
    // stretches or shortens them); silence after the last.
    void SetToneSchedule(const std::vector<ToneSpan>& spans) { toneSpans_ = spans; }

    // Line-coded families send an information bit as several symbols (bi-phase: 2); the
    // energy of a bit counts all of them.
    void SetSymbolsPerBit(double symbols) { symbolsPerBit_ = symbols; }
    // The standard deviation of the audio noise that --ebn0 asks for, in units of the peak
    // level (0 without it).
    double EbN0Sigma() const;
    // A peak level that leaves the noise room below full scale: with --ebn0 four standard
    // deviations beyond the signal's peak, with --cnr four times the deviation (what lies
    // beyond are the discriminator's clicks). Nothing changes without either.
    void LeaveHeadroom();

    // Bits in transmission order (0/1), `bits` per second of transmitter time (ignored when a
    // tone schedule is set).
    void Render(const std::vector<uint8_t>& bits, double seconds,
                const std::vector<Dropout>& dropouts, std::vector<uint8_t>& out);

  private:
    double PulseAt(double t) const;  // the filtered pulse of one bit, t in bit periods

    double bitRate_;
    double sigma_;  // Gaussian spread in bit periods
    Impairments imp_;
    AudioTones tones_;
    double bitPhase_ = 0;
    double symbolsPerBit_ = 1;
    std::vector<ToneSpan> toneSpans_;
    std::mt19937 rng_;
    std::vector<double> pulse_;
    static constexpr int kPulseSteps = 256;  // table steps per bit period
    static constexpr int kPulseHalfWidth = 4;
};

// Writes 8-bit mono 48 kHz audio: unsigned WAV, or FLAC when the name ends in ".flac"
// (in the tool, not the library, which needs no audio file support).
bool WriteAudio8(const std::string& path, const std::vector<uint8_t>& samples);

}  // namespace sondegen
