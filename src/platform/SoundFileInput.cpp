#include "platform/SoundFileInput.h"

#include <sndfile.h>

#include <filesystem>

namespace teltrace {

SoundFileInput::~SoundFileInput() {
    Close();
}

bool SoundFileInput::OpenSource(double& sampleRate) {
    // The sound file library would open a folder and call its format unknown.
    if (std::error_code ignored; std::filesystem::is_directory(path_, ignored)) {
        SetError(path_ + ": is a directory, not a recording");
        return false;
    }
    SF_INFO info{};
    file_ = sf_open(path_.c_str(), SFM_READ, &info);
    if (!file_) {
        SetError(path_ + ": " + sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.samplerate <= 0) {
        SetError(path_ + ": no audio channels in the file");
        CloseSource();
        return false;
    }
    channels_ = info.channels;
    sampleRate = info.samplerate;
    // A stream without a length reads as the largest count.
    if (info.frames > 0 && info.frames < SF_COUNT_MAX) {
        duration_ = static_cast<double>(info.frames) / info.samplerate;
    }
    // A WAV file's 8-bit samples are stored unsigned, as the pipeline takes them.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    unsignedBytes_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 &&
                     (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX ||
                      container == SF_FORMAT_RF64 || container == SF_FORMAT_W64);
    // Reading floats normalises every sample format to -1..1 (8-bit values stay exact).
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return true;
}

PullAudioInput::ReadStatus SoundFileInput::ReadSource(float* dst, size_t max, size_t& count) {
    count = 0;
    if (channels_ == 1) {
        count = static_cast<size_t>(sf_readf_float(file_, dst, static_cast<sf_count_t>(max)));
    } else {
        frames_.resize(max * static_cast<size_t>(channels_));
        count = static_cast<size_t>(
            sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(max)));
        for (size_t i = 0; i < count; ++i)
            dst[i] = frames_[i * static_cast<size_t>(channels_)];
    }
    return Status(count, max);
}

PullAudioInput::ReadStatus SoundFileInput::ReadBytes(uint8_t* dst, size_t max, size_t& count) {
    const auto width = static_cast<size_t>(channels_);
    if (width == 1) {
        count = static_cast<size_t>(sf_read_raw(file_, dst, static_cast<sf_count_t>(max)));
    } else {
        byteFrames_.resize(max * width);
        count = static_cast<size_t>(
                    sf_read_raw(file_, byteFrames_.data(), static_cast<sf_count_t>(max * width))) /
                width;
        for (size_t i = 0; i < count; ++i)
            dst[i] = byteFrames_[i * width];
    }
    return Status(count, max);
}

PullAudioInput::ReadStatus SoundFileInput::Status(size_t count, size_t max) {
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        SetError(path_ + ": " + sf_strerror(file_));
        return ReadStatus::Failed;
    }
    return count < max ? ReadStatus::End : ReadStatus::Data;
}

void SoundFileInput::CloseSource() {
    if (file_) sf_close(file_);
    file_ = nullptr;
}

}  // namespace teltrace
