// SoundFileInput: an audio file of any format libsndfile reads (WAV, FLAC, ...; 8-, 16-,
// 24-, 32-bit or float; the first channel of a multi-channel file), at any sample rate.
#pragma once

#include <string>

#include "platform/PullAudioInput.h"

typedef struct sf_private_tag SNDFILE;

namespace teltrace {

class SoundFileInput : public PullAudioInput {
  public:
    explicit SoundFileInput(std::string path) : path_(std::move(path)) {}
    ~SoundFileInput() override;
    const std::string& Path() const { return path_; }

  protected:
    bool OpenSource(double& sampleRate) override;
    ReadStatus ReadSource(float* dst, size_t max, size_t& count) override;
    void CloseSource() override;

  private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    int channels_ = 1;
    std::vector<float> frames_;
};

}  // namespace teltrace
