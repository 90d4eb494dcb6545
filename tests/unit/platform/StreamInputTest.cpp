#include "platform/StreamInput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "support/AudioChecks.h"

namespace teltrace {
namespace {

using test::Captured;
using test::CaptureToEnd;

// A real pipe whose writing end is fed from a thread in uneven pieces (so that samples are
// split between reads) and then closed.
class FedPipe {
  public:
    explicit FedPipe(std::vector<uint8_t> bytes) {
        if (::pipe(fds_) != 0) return;
        writer_ = std::thread([this, bytes = std::move(bytes)] {
            size_t at = 0;
            while (at < bytes.size()) {
                const size_t piece = std::min<size_t>(bytes.size() - at, 1001);
                const ssize_t n = ::write(fds_[1], bytes.data() + at, piece);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            ::close(fds_[1]);
        });
    }
    ~FedPipe() {
        if (writer_.joinable()) writer_.join();
        if (fds_[0] >= 0) ::close(fds_[0]);
    }
    FedPipe(const FedPipe&) = delete;
    FedPipe& operator=(const FedPipe&) = delete;

    int ReadEnd() const { return fds_[0]; }

  private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

std::vector<uint8_t> LittleEndian(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (const int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

std::vector<uint8_t> LittleEndian(const std::vector<float>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());  // this machine is little-endian
    return bytes;
}

TEST(StreamInput, UnsignedBytesAt48kHzPassUnchanged) {
    const std::vector<uint8_t> bytes = test::NoiseBytes(kBlockBytes + 5000, 3);
    FedPipe pipe(bytes);
    StreamInput input(pipe.ReadEnd(), RawSampleFormat::U8, kSampleRate);
    const Captured got = CaptureToEnd(input);
    ASSERT_TRUE(got.opened);
    EXPECT_TRUE(got.bytes == bytes);
    EXPECT_EQ(got.blockSizes, (std::vector<size_t>{kBlockBytes, 5000}));
    EXPECT_EQ(input.ErrorDetail(), "");
}

TEST(StreamInput, SixteenBitSamplesBecomeRoundedBytes) {
    // The extremes, the rounding edges around silence, then noise across a block boundary.
    std::vector<int16_t> samples = {-32768, 32767, -129, -128, -127, 0, 127, 128, 383, 384, -1};
    const std::vector<uint8_t> noise = test::NoiseBytes(2 * (kBlockBytes + 321), 11);
    for (size_t i = 0; i + 1 < noise.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(noise[i] | noise[i + 1] << 8));
    }
    std::vector<uint8_t> bytes = LittleEndian(samples);
    bytes.push_back(0x7F);  // half a sample at the end is dropped
    FedPipe pipe(bytes);
    StreamInput input(pipe.ReadEnd(), RawSampleFormat::S16LE, kSampleRate);
    const Captured got = CaptureToEnd(input);
    ASSERT_TRUE(got.opened);
    std::vector<uint8_t> expected;
    for (const int16_t s : samples)
        expected.push_back(test::S16ToU8(s));
    ASSERT_EQ(got.bytes.size(), expected.size());
    EXPECT_TRUE(got.bytes == expected);
    EXPECT_EQ(std::vector<uint8_t>(got.bytes.begin(), got.bytes.begin() + 11),
              (std::vector<uint8_t>{0, 255, 127, 128, 128, 128, 128, 129, 129, 130, 128}));
}

TEST(StreamInput, FloatSamplesAreScaledAndClipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        uint8_t expected;
    };
    const Case cases[] = {
        {0.0f, 128}, {0.5f, 192}, {-0.5f, 64},       {-1.0f, 0},         {1.0f, 255},
        {-1.5f, 0},  {1.5f, 255}, {1.0f / 256, 129}, {-1.0f / 256, 128}, {inf, 255},
        {-inf, 0},   {nan, 128},  // a broken sample becomes silence
    };
    std::vector<float> samples;
    std::vector<uint8_t> expected;
    for (const Case& c : cases) {
        samples.push_back(c.value);
        expected.push_back(c.expected);
    }
    FedPipe pipe(LittleEndian(samples));
    StreamInput input(pipe.ReadEnd(), RawSampleFormat::F32LE, kSampleRate);
    const Captured got = CaptureToEnd(input);
    ASSERT_TRUE(got.opened);
    EXPECT_EQ(got.bytes, expected);
}

TEST(StreamInput, OtherRatesAreResampledTo48kHz) {
    constexpr int kRate = 24000;
    std::vector<int16_t> samples;
    for (int i = 0; i < kRate * 3 / 2; ++i) {
        samples.push_back(static_cast<int16_t>(
            std::lround(16384 * std::sin(2 * std::numbers::pi * 1000 * i / kRate))));
    }
    FedPipe pipe(LittleEndian(samples));
    StreamInput input(pipe.ReadEnd(), RawSampleFormat::S16LE, kRate);
    const Captured got = CaptureToEnd(input);
    ASSERT_TRUE(got.opened);
    EXPECT_NEAR(static_cast<double>(got.bytes.size()), 72000, 4);
    EXPECT_NEAR(test::ToneFrequency(got.bytes, 2000, got.bytes.size() - 2000), 1000, 2);
}

TEST(StreamInput, PipeClosedBeforeAnyAudioSaysSo) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string name;
        std::string detail;
    };
    const Case cases[] = {
        {{}, "", "standard input closed before any audio arrived"},
        {{0x12}, "rtl_fm", "rtl_fm closed before any audio arrived"},  // not one whole sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        FedPipe pipe(c.bytes);
        auto input =
            c.name.empty()
                ? std::make_unique<StreamInput>(pipe.ReadEnd(), RawSampleFormat::S16LE, kSampleRate)
                : std::make_unique<StreamInput>(pipe.ReadEnd(), RawSampleFormat::S16LE, kSampleRate,
                                                c.name);
        const Captured got = CaptureToEnd(*input);
        EXPECT_TRUE(got.opened);
        EXPECT_TRUE(got.bytes.empty());
        EXPECT_TRUE(input->Exhausted());
        EXPECT_EQ(input->ErrorDetail(), c.detail);
    }
}

}  // namespace
}  // namespace teltrace
