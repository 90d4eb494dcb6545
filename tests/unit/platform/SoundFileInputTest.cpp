#include "platform/SoundFileInput.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/AudioChecks.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

using test::Captured;
using test::CaptureToEnd;

// Writes interleaved float frames in a libsndfile format; false when libsndfile refuses.
bool WriteSoundFile(const std::string& path, int format, int rate, int channels,
                    const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t count = static_cast<sf_count_t>(frames.size()) / channels;
    const bool ok = sf_writef_float(file, frames.data(), count) == count;
    return sf_close(file) == 0 && ok;
}

TEST(SoundFileInput, EightBitWaveAt48kHzComesThroughByteExactWithAShortLastBlock) {
    test::TempDir dir;
    const std::string path = dir / "u8.wav";
    std::vector<uint8_t> bytes = test::NoiseBytes(2 * kBlockBytes + 1234, 7);
    bytes[0] = 0;  // both ends of the range
    bytes[1] = 255;
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_write_raw(file, bytes.data(), static_cast<sf_count_t>(bytes.size())),
              static_cast<sf_count_t>(bytes.size()));
    sf_close(file);

    SoundFileInput input(path);
    const Captured got = CaptureToEnd(input);
    ASSERT_TRUE(got.opened) << input.ErrorDetail();
    EXPECT_TRUE(got.bytes == bytes);
    EXPECT_EQ(got.blockSizes, (std::vector<size_t>{kBlockBytes, kBlockBytes, 1234}));
    EXPECT_TRUE(input.Exhausted());
    EXPECT_EQ(input.ErrorDetail(), "");
}

TEST(SoundFileInput, ToneKeepsItsFrequencyAndLengthInEveryFormatAndRate) {
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"pcm16-44k1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1},
        {"pcm24-22k05.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 1},
        {"float-96k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, 1},
        {"pcm16-32k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32000, 1},
        {"stereo-48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},
        {"stereo-11k025.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 11025, 2},
    };
    constexpr double kTone = 1000;
    constexpr double kSeconds = 1.5;  // the last block is half full
    constexpr size_t kExpected = static_cast<size_t>(kSeconds * kSampleRate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / c.name;
        const auto count = static_cast<size_t>(kSeconds * c.rate);
        std::vector<float> frames;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / c.rate;
            frames.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kTone * t)));
            // The second channel carries another tone, louder, that must not show through.
            if (c.channels == 2) {
                frames.push_back(
                    static_cast<float>(0.9 * std::sin(2 * std::numbers::pi * 2700 * t)));
            }
        }
        ASSERT_TRUE(WriteSoundFile(path, c.format, c.rate, c.channels, frames));

        SoundFileInput input(path);
        const Captured got = CaptureToEnd(input);
        ASSERT_TRUE(got.opened) << input.ErrorDetail();
        EXPECT_NEAR(static_cast<double>(got.bytes.size()), static_cast<double>(kExpected), 4);
        ASSERT_EQ(got.blockSizes.size(), 2u);
        EXPECT_EQ(got.blockSizes[0], kBlockBytes);
        EXPECT_EQ(got.blockSizes[1], got.bytes.size() - kBlockBytes);
        // Away from the resampler's run-in and run-out.
        const size_t begin = 2000;
        const size_t end = got.bytes.size() - 2000;
        EXPECT_NEAR(test::ToneFrequency(got.bytes, begin, end), kTone, 2);
        EXPECT_NEAR(test::Peak(got.bytes, begin, end), 128 + 64, 2);
    }
}

TEST(SoundFileInput, EmptyRecordingEndsAtOnce) {
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        test::TempDir dir;
        const std::string path = dir / "empty.wav";
        ASSERT_TRUE(WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, {}));
        SoundFileInput input(path);
        const Captured got = CaptureToEnd(input);
        ASSERT_TRUE(got.opened) << input.ErrorDetail();
        EXPECT_TRUE(got.bytes.empty());
        EXPECT_TRUE(input.Exhausted());
    }
}

TEST(SoundFileInput, UnreadableFilesFailToOpenWithTheReason) {
    test::TempDir dir;
    const std::string text = dir / "notes.wav";
    test::WriteBytes(text, std::vector<uint8_t>(300, 'x'));
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "missing.wav", "No such file or directory"},
        {text, "Format not recognised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SoundFileInput input(c.path);
        const Captured got = CaptureToEnd(input);
        EXPECT_FALSE(got.opened);
        EXPECT_NE(input.Open(-1), kWaveOk);
        EXPECT_EQ(got.reports,
                  std::vector<std::string>{"On opening the wave device..device ID out of range"});
        EXPECT_EQ(input.ErrorDetail().rfind(c.path + ": ", 0), 0u) << input.ErrorDetail();
        EXPECT_NE(input.ErrorDetail().find(c.reason), std::string::npos) << input.ErrorDetail();
    }
}

}  // namespace
}  // namespace teltrace
