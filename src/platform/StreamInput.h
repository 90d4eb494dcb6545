// StreamInput: raw audio from a file descriptor, normally standard input of a receiver
// pipeline such as `rtl_fm ... | teltrace-cli -m rs41 -`. Samples are unsigned 8-bit,
// signed 16-bit little-endian or 32-bit float little-endian, mono, at a given rate.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/PullAudioInput.h"

namespace teltrace {

enum class RawSampleFormat { U8, S16LE, F32LE };

std::optional<RawSampleFormat> ParseRawSampleFormat(std::string_view text);

class StreamInput : public PullAudioInput {
  public:
    StreamInput(int fd, RawSampleFormat format, int sampleRate, std::string name = "standard input")
        : fd_(fd), format_(format), rate_(sampleRate), name_(std::move(name)) {}

  protected:
    bool OpenSource(double& sampleRate) override;
    ReadStatus ReadSource(float* dst, size_t max, size_t& count) override;
    bool SourceIsBytes() const override { return format_ == RawSampleFormat::U8; }
    ReadStatus ReadBytes(uint8_t* dst, size_t max, size_t& count) override;
    void CloseSource() override {}

  private:
    // Reads into buffer[have .. wanted); false on a read error (then in words).
    bool Fill(uint8_t* buffer, size_t wanted, size_t& have, bool& interrupted);
    // What a read of `count` samples left; `whole` when it got all it asked for.
    ReadStatus Status(size_t count, bool whole, bool interrupted);

    int fd_;
    RawSampleFormat format_;
    int rate_;
    std::string name_;
    std::vector<uint8_t> raw_;
    size_t carried_ = 0;  // bytes of an incomplete sample kept for the next read
    uint64_t total_ = 0;
};

}  // namespace teltrace
