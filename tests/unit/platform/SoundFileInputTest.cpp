#include "platform/SoundFileInput.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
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

// An 8-bit WAV file written byte by byte, with a chunk of text after the samples when asked.
void WriteU8Wave(const std::string& path, int channels, const std::vector<uint8_t>& frames,
                 bool chunkAfterSamples) {
    auto u32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [](std::string& out, uint32_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    const std::string info = "INFOICMT\x06\0\0\0noted\0";
    const auto dataBytes = static_cast<uint32_t>(frames.size());
    std::string body = "WAVEfmt ";
    u32(body, 16);
    u16(body, 1);  // PCM
    u16(body, static_cast<uint32_t>(channels));
    u32(body, kSampleRate);
    u32(body, kSampleRate * static_cast<uint32_t>(channels));
    u16(body, static_cast<uint32_t>(channels));
    u16(body, 8);
    body += "data";
    u32(body, dataBytes);
    body.append(frames.begin(), frames.end());
    if (dataBytes % 2) body.push_back('\0');
    if (chunkAfterSamples) {
        body += "LIST";
        u32(body, static_cast<uint32_t>(info.size()));
        body += info;
    }
    std::string file = "RIFF";
    u32(file, static_cast<uint32_t>(body.size()));
    file += body;
    std::ofstream(path, std::ios::binary) << file;
}

TEST(SoundFileInput, EightBitWaveAt48kHzComesThroughByteExactWithAShortLastBlock) {
    // The bytes go to the blocks as stored: only the first channel's, and none of a chunk
    // after the samples.
    struct Case {
        const char* name;
        int channels;
        bool chunkAfterSamples;
    };
    for (const Case c : {Case{"mono", 1, false}, Case{"stereo", 2, false},
                         Case{"chunk after", 1, true}, Case{"odd length, chunk after", 1, true}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir / "u8.wav";
        const size_t count =
            2 * kBlockBytes + (std::string_view(c.name).starts_with("odd") ? 1235 : 1234);
        std::vector<uint8_t> bytes = test::NoiseBytes(count, 7);
        bytes[0] = 0;  // both ends of the range
        bytes[1] = 255;
        std::vector<uint8_t> frames;
        for (size_t i = 0; i < bytes.size(); ++i) {
            frames.push_back(bytes[i]);
            if (c.channels == 2) frames.push_back(static_cast<uint8_t>(255 - bytes[i] / 2));
        }
        WriteU8Wave(path, c.channels, frames, c.chunkAfterSamples);

        SoundFileInput input(path);
        const Captured got = CaptureToEnd(input);
        ASSERT_TRUE(got.opened) << input.ErrorDetail();
        EXPECT_TRUE(got.bytes == bytes);
        EXPECT_EQ(got.blockSizes,
                  (std::vector<size_t>{kBlockBytes, kBlockBytes, count - 2 * kBlockBytes}));
        EXPECT_TRUE(input.Exhausted());
        EXPECT_EQ(input.ErrorDetail(), "");
    }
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
