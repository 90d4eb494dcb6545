// Vaisala RS92: the frame content both demodulators deliver (SGP audio in mode 1, AGP in
// mode 2) and its processing into the history, the record and the session files.
//
// Decoded frame (byte position v from the first header byte; little-endian numbers; every
// checked block is followed by its CRC-16/V.41 from 0xFFFF, stored little-endian):
//
//   v         width  field                                       check over
//   0..2        3    header 10 65 10 (SGP) / 40 65 10 (AGP)
//   3..4       u16   frame number                                status 3..34 -> 35..36
//   5..14      10    serial number, zero-terminated early
//   18          1    calibration fragment number (SGP 0..32, AGP 0..50)
//   19..34     16    calibration fragment
//   39+3k      u24   PTU channel k, k = 0..7                     PTU 39..62 -> 63..64
//   67..70     u32   GPS time of week, ms                        GPS 67..188 -> 189..190
//   73..80   4x u16  three 5-bit satellite numbers each (bits 0-4, 5-9, 10-14)
//   81..92   12x u8  receiver channel status (level in the high nibble when the low is F)
//   93+8k     8      satellite record: u32 pseudorange, u24 Doppler, u8
//   195..202   u64   auxiliary value                             aux 193..202 -> 203..204 (SGP)
//                                                                    193..228 -> 229..230 (AGP)
//   211..234   24    Reed-Solomon parity of bytes 1..210 (SGP)
//   232..255   24    Reed-Solomon parity of bytes 1..231 (AGP)
//
// The code word (RS(255,231), see VaisalaReedSolomon.h) is corrected before the header and
// block checks when the ErrorCorrection setting is on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/decoders/DecoderContext.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/VaisalaReedSolomon.h"

namespace teltrace {

struct Rs92Variant {
    uint8_t headerFirstByte;
    int auxLength;
    int rawLineBytes;  // how many decoded bytes the data file line shows
    int lastFragment;
    bool commaBeforeAux;  // the AGP's PTU line separates the auxiliary value with a comma
    CodeWordLayout codeWord;
};

inline constexpr int kRs92MaxFrameBytes = 300;
// The calibration fragments the RS92 modes count their calibration progress against.
inline constexpr int kRs92CalibrationFragments = 32;

class Rs92FrameDecoder : public SampleDecoder {
  public:
    Rs92FrameDecoder(const DecoderContext& context, const Rs92Variant& variant);

    // Processes one decoded frame of `length` bytes from the first header byte; a short frame
    // reads as zeros behind its end. Used by the demodulator and by the replay.
    FrameResult ProcessFrame(const uint8_t* frame, size_t length) {
        return ProcessFrame(frame, length, nullptr);
    }

    // A replayed line holds at most 256 bytes of a frame from its first header byte, as the
    // data file has them; the bytes behind them keep the previous line's.
    bool Replays() const override { return true; }
    void ReplayStarting(const std::string& path) override;
    std::optional<FrameResult> ReplayLine(std::string_view line) override;

    // Bytes the Reed-Solomon correction changed in the newest frame.
    int RsCorrected() const { return rsCorrected_; }

    // The frame limit announced in calibration fragment 0 (0: none).
    int32_t FrameLimit() const { return frameLimit_; }

  protected:
    // As above, with the demodulator's margin per frame byte (smaller: less sure), which lets
    // the correction erase the least sure bytes.
    FrameResult ProcessFrame(const uint8_t* frame, size_t length, const uint16_t* margins);
    // Whether the frame would have the expected header and pass all four block checks once
    // corrected (with the ErrorCorrection setting), without processing it.
    bool WouldPass(const uint8_t* frame, size_t length, const uint16_t* margins) const;

    DecoderContext ctx_;

  private:
    // The frame into `out` (kRs92MaxFrameBytes), zeros behind its end, corrected when the
    // setting says so.
    CodeWordResult Prepare(uint8_t* out, const uint8_t* frame, size_t length,
                           const uint16_t* margins) const;
    bool HeaderMatches(const uint8_t* f) const;

    Rs92Variant variant_;
    static constexpr size_t kReplayBytes = 256;
    std::array<uint8_t, kReplayBytes> replayBytes_{};
    size_t replayLength_ = 0;  // the longest replayed line's bytes
    VaisalaReedSolomon code_;
    int rsCorrected_ = 0;
    std::array<uint8_t, kRs92MaxFrameBytes> frame_{};
    int32_t frameLimit_ = 0;
};

}  // namespace teltrace
