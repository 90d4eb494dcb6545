// SoundFileInput: an audio file of any format libsndfile reads (WAV, FLAC, ...; 8-, 16-,
// 24-, 32-bit or float; the first channel of a multi-channel file), at any sample rate.
#pragma once

#include <optional>
#include <string>

#include "platform/PullAudioInput.h"

typedef struct sf_private_tag SNDFILE;

namespace teltrace {

class SoundFileInput : public PullAudioInput {
  public:
    explicit SoundFileInput(std::string path) : path_(std::move(path)) {}
    ~SoundFileInput() override;
    const std::string& Path() const { return path_; }
    // The recording's length once opened; none when the file does not tell it.
    std::optional<double> DurationSeconds() const { return duration_; }

  protected:
    bool OpenSource(double& sampleRate) override;
    ReadStatus ReadSource(float* dst, size_t max, size_t& count) override;
    bool SourceIsBytes() const override { return unsignedBytes_; }
    ReadStatus ReadBytes(uint8_t* dst, size_t max, size_t& count) override;
    void CloseSource() override;

  private:
    // What a read left: data, the end, or a failure (then in words).
    ReadStatus Status(size_t count, size_t max);

    std::string path_;
    SNDFILE* file_ = nullptr;
    int channels_ = 1;
    bool unsignedBytes_ = false;  // 8-bit unsigned WAV samples, read as stored
    std::optional<double> duration_;
    std::vector<float> frames_;
    std::vector<uint8_t> byteFrames_;
};

}  // namespace teltrace
