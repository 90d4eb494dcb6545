#include "platform/StreamInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace teltrace {

namespace {

size_t BytesPerSample(RawSampleFormat format) {
    switch (format) {
        case RawSampleFormat::U8:
            return 1;
        case RawSampleFormat::S16LE:
            return 2;
        case RawSampleFormat::F32LE:
            return 4;
    }
    return 1;
}

}  // namespace

std::optional<RawSampleFormat> ParseRawSampleFormat(std::string_view text) {
    if (text == "u8") return RawSampleFormat::U8;
    if (text == "s16le" || text == "s16") return RawSampleFormat::S16LE;
    if (text == "f32le" || text == "f32") return RawSampleFormat::F32LE;
    return std::nullopt;
}

bool StreamInput::OpenSource(double& sampleRate) {
    if (rate_ <= 0) {
        SetError(name_ + ": the sample rate must be positive");
        return false;
    }
    sampleRate = rate_;
    carried_ = 0;
    total_ = 0;
    return true;
}

bool StreamInput::Fill(uint8_t* buffer, size_t wanted, size_t& have, bool& interrupted) {
    // Blocks until the whole request is there or the stream ends. A signal the program
    // handles (the runner's SIGTERM) cuts the wait short with what has come, so that a
    // stalled stream cannot keep the program from stopping.
    interrupted = false;
    while (have < wanted && !interrupted) {
        const ssize_t n = ::read(fd_, buffer + have, wanted - have);
        if (n > 0) {
            have += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            interrupted = true;
        } else {
            SetError(name_ + ": " + std::strerror(errno));
            return false;
        }
    }
    return true;
}

PullAudioInput::ReadStatus StreamInput::Status(size_t count, bool whole, bool interrupted) {
    total_ += count;
    if (interrupted) return ReadStatus::NothingYet;
    if (!whole) {
        if (total_ == 0) {
            SetError(name_ + " closed before any audio arrived");
            return ReadStatus::Failed;
        }
        return ReadStatus::End;
    }
    return ReadStatus::Data;
}

PullAudioInput::ReadStatus StreamInput::ReadBytes(uint8_t* dst, size_t max, size_t& count) {
    count = 0;
    bool interrupted = false;
    if (!Fill(dst, max, count, interrupted)) return ReadStatus::Failed;
    return Status(count, count == max, interrupted);
}

PullAudioInput::ReadStatus StreamInput::ReadSource(float* dst, size_t max, size_t& count) {
    const size_t width = BytesPerSample(format_);
    raw_.resize(max * width);
    size_t have = carried_;
    bool interrupted = false;
    if (!Fill(raw_.data(), max * width, have, interrupted)) return ReadStatus::Failed;
    count = have / width;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = raw_.data() + i * width;
        switch (format_) {
            case RawSampleFormat::U8:
                dst[i] = (static_cast<float>(s[0]) - 128.0f) / 128.0f;
                break;
            case RawSampleFormat::S16LE:
                dst[i] = static_cast<float>(static_cast<int16_t>(s[0] | s[1] << 8)) / 32768.0f;
                break;
            case RawSampleFormat::F32LE: {
                const uint32_t bits = uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 |
                                      uint32_t{s[3]} << 24;
                float value;
                std::memcpy(&value, &bits, sizeof value);
                dst[i] = value;
                break;
            }
        }
    }
    carried_ = have - count * width;
    if (carried_) std::memmove(raw_.data(), raw_.data() + count * width, carried_);
    return Status(count, have == max * width, interrupted);
}

}  // namespace teltrace
