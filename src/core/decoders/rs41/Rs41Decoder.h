// Vaisala RS41: 4800 bit/s binary FSK, one frame a second, two interleaved Reed-Solomon code
// words over it.
//
// Frame (byte position p from the first header byte, little-endian numbers; every block's
// data is followed by its 16-bit check, CRC-16/V.41 from 0xFFFF, stored little-endian):
//
//   p        width  field                                   check over
//   0..7       8    header 10 B6 CA 11 22 96 12 F8 (96 12 F8 = sync)
//   8..31     24    parity of code word 1: message bytes 56, 58, 60, ... 324
//   32..55    24    parity of code word 2: message bytes 57, 59, 61, ... 323
//                   (RS(255,231), corrected before the block checks; see VaisalaReedSolomon.h)
//   59..60    u16   frame number                            status   59..98  -> 99..100
//   61..68     8    serial number, zero-terminated early
//   82         1    calibration fragment number (0..50)
//   83..98    16    calibration fragment
//   103+3k    u24   PTU channel k, k = 0..11                PTU      103..144 -> 145..146
//   141..142  s16   pressure-sensor temperature, 0.01 degC
//   151..154  u32   GPS time of week, ms                    GPS time 149..178 -> 179..180
//                   raw GPS block, checked only             GPS raw  183..271 -> 272..273
//   276..287  3x s32 ECEF X, Y, Z, cm                       position 276..296 -> 297..298
//   288..293  3x s16 ECEF velocity X, Y, Z, cm/s
//   301..321  21    auxiliary bytes, kept as hex            aux      301..321 -> 322..323
//
// Bytes from p = 8 on are whitened with the 64-byte sequence (byte p ^= seq[p mod 64]).
//
// Demodulator: the discriminator audio (or, from a loudspeaker, its edges rebuilt from
// 7-sample differences) is integrated over 10-sample bit cells; zero crossings nudge the bit
// phase by 0.1 sample. The 24 oldest bits of a 3000-bit ring are compared with the sync word
// in both polarities (up to 3 wrong bits when the Reed-Solomon code then confirms the frame),
// and the 2536 bits behind it form the frame, decided together from their
// integrals with the neighbouring bits' share taken into account (IsiSequenceDecider.h).
// A code word beyond the code's reach, even with its least sure bytes erased, is tried with
// every combination of its least sure bits flipped (Chase decoding): those few bits hold
// most of a weak frame's errors. Only frames that fail pay for it, and only behind a sync
// word with at most one wrong bit or at a whole number of seconds after the newest frame.
#pragma once

#include <array>
#include <cstdint>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/FamilyDescriptor.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/BitSlicer.h"
#include "core/decoders/common/IsiSequenceDecider.h"
#include "core/decoders/common/VaisalaReedSolomon.h"

namespace teltrace {

inline constexpr int kRs41FirstBufferedByte = 8;  // the buffer starts behind the header
inline constexpr int kRs41FrameBytes = 317;       // bytes 8 .. 324
inline constexpr int kRs41RawLineEntries = 320;

class Rs41Decoder final : public SampleDecoder {
  public:
    explicit Rs41Decoder(const DecoderContext& context);

    void ProcessSample(uint8_t sample) override { ProcessRs41Sample(sample); }
    size_t ProcessBlock(std::span<const uint8_t> samples) override {
        return ForEachSample(samples, [this](uint8_t sample) { ProcessRs41Sample(sample); });
    }
    void ResetForCaptureStart() override;

    void ProcessRs41Sample(uint8_t sample);
    // Processes one descrambled frame: bytes 8 .. 324 of the frame (317 bytes). Used by the
    // demodulator and by the replay of recorded frames.
    FrameResult ProcessFrame(const uint8_t* frameBytes);

    // A replayed line holds frame bytes 8 .. 327 as the data file has them. A line whose GPS
    // time block fails takes the time of the replay's newest line with a good one (0 before
    // any), where a live frame has 0: the replayed track keeps its times.
    bool Replays() const override { return true; }
    void ReplayStarting(const std::string& path) override;
    std::optional<FrameResult> ReplayLine(std::string_view line) override;

    // The loudspeaker-audio option of the start commands.
    int32_t rs41SpeakerAudio = 0;
    void Selected(bool speakerAudio) override { rs41SpeakerAudio = speakerAudio ? 1 : 0; }
    // The loudspeaker traces, while that option is on.
    std::span<const int32_t> Trace(DecoderTrace which) const override {
        if (!rs41SpeakerAudio) return {};
        return which == DecoderTrace::SpeakerEdge
                   ? std::span<const int32_t>(speakerEdgeDisplay_)
                   : std::span<const int32_t>(speakerThresholdDisplay_);
    }
    // Set from calibration fragment 33.
    int32_t rs41NoPressureSensor = 0;

    // Loudspeaker mode only, for the signal display: per audio-ring slot the negated edge
    // level and the edge threshold.
    const std::array<int32_t, 512>& SpeakerEdgeDisplay() const { return speakerEdgeDisplay_; }
    const std::array<int32_t, 512>& SpeakerThresholdDisplay() const {
        return speakerThresholdDisplay_;
    }
    // Bytes the Reed-Solomon correction changed in the newest frame.
    int RsCorrected() const { return rsCorrected_; }

    // Whitening byte of frame position p.
    static uint8_t WhiteningByte(int position);

  private:
    static constexpr int kAudioRing = 512;  // a power of two
    static constexpr int kBitRing = 3000;
    static constexpr int kLevelRange = 256;
    // Bits of the sync word's end decided with the frame, before its first byte.
    static constexpr int kFrameBitsBeforeData = 2;
    // Bits a code word beyond the code's reach is tried with flipped: 2^12 decodings at most,
    // and 2^10 for the second word when the first stayed beyond reach.
    static constexpr int kFlippedBits = 12;
    static constexpr int kFlippedBitsAfterFailure = 10;
    static_assert(kFlippedBits <= VaisalaReedSolomon::kMostFlips);

    int32_t SpeakerEdgeLevel();
    // Reads the frame behind a sync word with `syncErrors` wrong bits.
    void ExtractFrame(bool inverted, int syncErrors);
    // Whether the sync word now in the window comes whole seconds after the newest frame's.
    bool AtFrameTime() const;
    void AddToHistogram(int32_t level, int32_t removed);
    // Decides the frame's bits together from their integrals into its bytes and margins.
    void DecideFrame(bool inverted);
    // Corrects the two code words of the frame in place (with the demodulator's byte margins
    // when given, and then, with `flipBits`, its least sure bits flipped); the bytes changed,
    // and how many code words are whole now.
    int CorrectFrame(const uint16_t* margins, int& wordsCorrected, bool flipBits);
    // Fills doubtful_ with the least sure bits of the code word, least sure first; how many.
    int DoubtfulBits(const VaisalaReedSolomon& code);

    DecoderContext ctx_;

    std::array<int32_t, kAudioRing> audioRing_{};
    int audioIndex_ = 0;
    // Counts of every level held in the audio ring, so that its minimum and maximum follow
    // the ring incrementally.
    std::array<int32_t, kLevelRange> levelCounts_{};
    int32_t ringMin_ = 0;
    int32_t ringMax_ = 0;
    int32_t edgeLevel_ = 50;
    int32_t edgeThreshold_ = 0;
    BitSlicer<kBitRing> slicer_;
    std::array<uint8_t, kRs41RawLineEntries> frameBytes_{};
    // The demodulator's margin per frame byte, for the frame it has just read.
    std::array<uint16_t, kRs41FrameBytes> byteMargins_{};
    bool frameCorrected_ = false;  // the demodulator corrected the frame before processing
    int32_t searchedBits_ = 0;     // bits searched since the newest frame, up to a frame's length
    // Bits searched since the newest frame, up to a few seconds' worth.
    int32_t bitsSinceFrame_ = 0;
    // The frame's bits decided together, from the end of the sync word on.
    IsiSequenceDecider decider_;
    std::array<int32_t, IsiSequenceDecider::kMaxBits> integrals_{};
    std::array<uint8_t, IsiSequenceDecider::kMaxBits> bits_{};
    std::array<uint16_t, IsiSequenceDecider::kMaxBits> bitMargins_{};
    std::array<DoubtfulBit, kFlippedBits> doubtful_{};
    int rsCorrected_ = 0;
    bool replaying_ = false;  // within ReplayLine
    uint32_t replayTowMs_ = 0;
    std::array<int32_t, kAudioRing> speakerEdgeDisplay_{};
    std::array<int32_t, kAudioRing> speakerThresholdDisplay_{};
};

// The descriptor of the mode this decoder serves.
extern const FamilyDescriptor kRs41Family;

}  // namespace teltrace
