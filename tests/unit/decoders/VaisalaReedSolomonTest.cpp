#include "core/decoders/common/VaisalaReedSolomon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace teltrace {
namespace {

// A short code word worked out outside this code (GF(256) with 0x11D, generator roots
// alpha^0 .. alpha^23): message byte i = 7i + 3, and its parity, lowest power first.
constexpr uint8_t kMessage[12] = {0x03, 0x0A, 0x11, 0x18, 0x1F, 0x26,
                                  0x2D, 0x34, 0x3B, 0x42, 0x49, 0x50};
constexpr uint8_t kParity[24] = {0xCC, 0x68, 0x35, 0xE4, 0x0C, 0xEF, 0x9D, 0x7B,
                                 0x42, 0x9E, 0x5B, 0x35, 0xE7, 0xBF, 0x26, 0x3F,
                                 0xF1, 0xCA, 0xFC, 0x84, 0x32, 0x55, 0x73, 0x94};

// Parity in bytes 0 .. 23, the message in every other byte from 24 on; the bytes between
// belong to another code word and must never change.
constexpr CodeWordLayout kLayout{24, 2, 12, 0};
constexpr int kFrameBytes = 24 + 2 * 12;

std::vector<uint8_t> GoodFrame() {
    std::vector<uint8_t> f(kFrameBytes);
    for (int k = 0; k < 24; ++k)
        f[static_cast<size_t>(k)] = kParity[k];
    for (int i = 0; i < 12; ++i) {
        f[static_cast<size_t>(24 + 2 * i)] = kMessage[i];
        f[static_cast<size_t>(25 + 2 * i)] = static_cast<uint8_t>(0xA0 + i);
    }
    return f;
}

// The frame offsets of the code word's bytes.
std::vector<int> CodeWordOffsets() {
    std::vector<int> offsets(24);
    std::iota(offsets.begin(), offsets.end(), 0);
    for (int i = 0; i < 12; ++i)
        offsets.push_back(24 + 2 * i);
    return offsets;
}

// `count` distinct code word bytes, each changed to another value.
std::vector<int> Damage(std::vector<uint8_t>& frame, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> offsets = CodeWordOffsets();
    std::shuffle(offsets.begin(), offsets.end(), rng);
    offsets.resize(static_cast<size_t>(count));
    for (const int at : offsets)
        frame[static_cast<size_t>(at)] ^= static_cast<uint8_t>(1 + rng() % 255);
    return offsets;
}

TEST(VaisalaReedSolomon, EncodesTheIndependentlyComputedParity) {
    const VaisalaReedSolomon code(kLayout);
    std::vector<uint8_t> frame = GoodFrame();
    std::fill(frame.begin(), frame.begin() + 24, 0);
    code.Encode(frame.data());
    EXPECT_EQ(frame, GoodFrame());
}

TEST(VaisalaReedSolomon, CorrectsUpToTwelveWrongBytesAndLeavesMoreAsReceived) {
    const VaisalaReedSolomon code(kLayout);
    {
        std::vector<uint8_t> frame = GoodFrame();
        const CodeWordResult r = code.Correct(frame.data());
        EXPECT_TRUE(r.corrected);
        EXPECT_EQ(r.changedBytes, 0);
    }
    for (const int wrong : {1, 5, 12}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::vector<uint8_t> frame = GoodFrame();
            Damage(frame, wrong, seed);
            const CodeWordResult r = code.Correct(frame.data());
            EXPECT_TRUE(r.corrected) << wrong << " wrong, seed " << seed;
            EXPECT_EQ(r.changedBytes, wrong);
            EXPECT_EQ(frame, GoodFrame());
        }
    }
    // Beyond the code's reach: never a different "corrected" word, the bytes stay as received.
    for (const int wrong : {13, 18, 30}) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::vector<uint8_t> frame = GoodFrame();
            Damage(frame, wrong, seed);
            const std::vector<uint8_t> received = frame;
            const CodeWordResult r = code.Correct(frame.data());
            EXPECT_FALSE(r.corrected) << wrong << " wrong, seed " << seed;
            EXPECT_EQ(r.changedBytes, 0);
            EXPECT_EQ(frame, received);
        }
    }
}

TEST(VaisalaReedSolomon, BytesTheDemodulatorDoubtsAreErasedToReachFurther) {
    const VaisalaReedSolomon code(kLayout);
    constexpr uint16_t kSure = 900, kDoubtful = 3;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::vector<uint8_t> frame = GoodFrame();
        std::vector<uint16_t> margin(kFrameBytes, kSure);
        // 16 wrong bytes: too many alone, but 14 of them are marked doubtful.
        const std::vector<int> hit = Damage(frame, 16, seed);
        for (size_t k = 0; k < 14; ++k)
            margin[static_cast<size_t>(hit[k])] = kDoubtful;
        std::vector<uint8_t> plain = frame;
        EXPECT_FALSE(code.Correct(plain.data()).corrected);
        const CodeWordResult r = code.Correct(frame.data(), margin.data());
        EXPECT_TRUE(r.corrected) << "seed " << seed;
        EXPECT_EQ(r.changedBytes, 16);
        EXPECT_EQ(frame, GoodFrame());
    }
    // Doubt on the wrong bytes does not stretch the code past its parity: 24 wrong, all
    // doubtful, stays as received.
    std::vector<uint8_t> frame = GoodFrame();
    std::vector<uint16_t> margin(kFrameBytes, kSure);
    for (const int at : Damage(frame, 24, 99))
        margin[static_cast<size_t>(at)] = kDoubtful;
    const std::vector<uint8_t> received = frame;
    EXPECT_FALSE(code.Correct(frame.data(), margin.data()).corrected);
    EXPECT_EQ(frame, received);
}

// A word with 15 wrong bytes is beyond the code alone; four of them are one wrong bit each,
// among ten bits the demodulator doubts, and flipping those brings it back. Doubt on bits
// that are right, or on a bit of another word, changes nothing.
TEST(VaisalaReedSolomon, FlippingTheDoubtfulBitsReachesWordsBeyondTheCode) {
    const VaisalaReedSolomon code(kLayout);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::vector<uint8_t> frame = GoodFrame();
        const std::vector<int> hit = Damage(frame, 15, seed);
        std::mt19937 rng(seed);
        std::vector<DoubtfulBit> doubtful;
        for (size_t k = 0; k < 4; ++k) {
            // A single wrong bit in these four bytes, which the list names.
            const int at = hit[k];
            const auto mask = static_cast<uint8_t>(1u << (rng() % 8));
            frame[static_cast<size_t>(at)] = GoodFrame()[static_cast<size_t>(at)] ^ mask;
            doubtful.push_back({at, mask});
        }
        // And six bits that are right.
        for (const int at : CodeWordOffsets()) {
            if (doubtful.size() < 10 && std::find(hit.begin(), hit.end(), at) == hit.end())
                doubtful.push_back({at, 0x10});
        }
        std::vector<uint8_t> plain = frame;
        EXPECT_FALSE(code.Correct(plain.data()).corrected);
        std::shuffle(doubtful.begin(), doubtful.end(), rng);
        const CodeWordResult r =
            code.CorrectFlipping(frame.data(), doubtful.data(), static_cast<int>(doubtful.size()));
        EXPECT_TRUE(r.corrected) << "seed " << seed;
        EXPECT_EQ(r.changedBytes, 15);
        EXPECT_EQ(frame, GoodFrame()) << "seed " << seed;
    }
    std::vector<uint8_t> frame = GoodFrame();
    const std::vector<int> hit = Damage(frame, 15, 42);
    const std::vector<uint8_t> received = frame;
    std::vector<DoubtfulBit> wrongGuesses;
    for (int k = 0; k < 10; ++k)
        wrongGuesses.push_back({2 * k, static_cast<uint8_t>(1u << (k % 8))});
    EXPECT_FALSE(code.CorrectFlipping(frame.data(), wrongGuesses.data(), 10).corrected);
    EXPECT_EQ(frame, received);
    // Byte 25 belongs to the other word.
    const DoubtfulBit elsewhere[] = {{25, 0x01}};
    EXPECT_FALSE(code.CorrectFlipping(frame.data(), elsewhere, 1).corrected);
    EXPECT_EQ(frame, received);
}

}  // namespace
}  // namespace teltrace
