// Renders a bit stream as a receiver's FM-discriminator audio at 48 kHz: Gaussian-filtered
// NRZ (binary FSK seen after the discriminator) or the two tones of audio FSK - or, for the
// analogue sondes, a schedule of tones - then the impairments a real station adds.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sondegen {

struct Impairments {
    double snrDb = 60;       // white noise relative to the signal's power
    double level = 0.5;      // peak signal as a share of full scale
    double dcOffset = 0;     // share of full scale
    double clockPpm = 0;     // transmitter bit clock error
    bool invert = false;     // the other sign of discriminator
    double lowpassHz = 0;    // receiver audio bandwidth (0: none)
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
