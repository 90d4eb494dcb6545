// Analogue tone sondes, Vaisala RS80 and RS92 KL: a repeating sequence of audio tones, a
// reference tone K1 near 10 kHz, then one tone per sensor channel whose frequency is the
// measurement. One cycle gives one record of channel frequencies (Hz).
//
//   10 ms slot after the last     RS80          RS92 KL
//   reference slot
//   12                            -             T
//   25                            Ts            U1
//   37                            -             U2
//   50                            P             K2
//   62                            -             K3
//   75                            K2            P, end of cycle
//   100                           T
//   125                           U, end of cycle
//
// Demodulator: a 47-tap band-pass FIR (6 .. 12 kHz), the tone frequency from the interval
// between rising zero crossings (interpolated between samples), sampled at the end of every
// 10 ms slot into a ring of ten. A slot whose ten values average 9200 .. 11000 Hz with a
// deviation below 200 Hz is the reference and restarts the slot count; a channel is the
// average of the ten values at its slot. At the end of a cycle the record goes to the analogue
// log, the running 7-point median catches up to four records back, and the next record begins.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/model/AnalogueRecords.h"

namespace teltrace {

enum class AnalogueSonde { Rs80, Rs92Kl };

// The channel slots of a family: slot number after the reference, and the record and median
// arrays it fills.
struct AnalogueSlot {
    int32_t slot;
    AnalogueArray record;
    AnalogueArray median;
};

class AnalogueDecoder final : public SampleDecoder {
  public:
    AnalogueDecoder(const DecoderContext& context, AnalogueSonde sonde);

    void ProcessSample(uint8_t sample) override;
    size_t ProcessBlock(std::span<const uint8_t> samples) override;
    void ResetForCaptureStart() override;

    // The slot table of the family; its last entry ends the cycle.
    std::span<const AnalogueSlot> Slots() const;
    // The cycle's end: log line, medians and channel ratio, next record.
    void EndCycle();
    // The analogue log line of the record being filled.
    std::string LogLine() const;

    // A replayed line is a line of the analogue log; the log's first line is skipped (its
    // cycle was begun before the capture). A value a line lacks keeps what the record held;
    // a line that names no value is skipped.
    bool Replays() const override { return true; }
    void ReplayStarting(const std::string& path) override;
    std::optional<FrameResult> ReplayLine(std::string_view line) override;

    // Inspection for tests.
    int32_t SlotCounter() const { return slotCounter_; }
    double Frequency() const { return frequency_; }

  private:
    static constexpr int kTaps = 47;
    static constexpr int kSlotValues = 10;

    void EndSlot();

    DecoderContext ctx_;
    AnalogueSonde sonde_;
    // Every sample is written twice, `kTaps` apart, so the taps read without wrapping.
    std::array<int32_t, 2 * kTaps> filterRing_{};
    int filterIndex_ = 0;
    double sampleCounter_ = 0;
    double previousOutput_ = 0;
    bool belowZero_ = false;  // the last output other than 0 was negative
    double frequency_ = 0;
    int32_t slotSampleCounter_ = 0;
    int32_t slotCounter_ = 0;
    std::array<double, kSlotValues> frequencyRing_{};
    int frequencyIndex_ = 0;
    bool replayFirstLine_ = false;
};

// End-of-cycle steps 2 of both families: when more than 7 records are held, the medians of the
// family's channels four records back and the channel ratio from them.
void UpdateMedians(AnalogueRecords& records, AnalogueSonde sonde);

// "Filter": each median array smoothed in place by an 80-record running mean, the ratio range
// followed anew (always with the RS92 KL's reference mean).
void FilterMedianRecords(AnalogueRecords& records);

// The descriptors of the modes this decoder serves.
extern const FamilyDescriptor kRs80Family;
extern const FamilyDescriptor kRs92KlFamily;

}  // namespace teltrace
