// The synthesizer's weak-signal definitions: the audio noise by Eb/N0, the FM channel at a
// carrier-to-noise ratio, and the receiver's Butterworth low-pass.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "AudioFilters.h"
#include "FmChannel.h"
#include "Modem.h"

namespace sondegen {
namespace {

std::vector<uint8_t> RandomBits(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bits(count);
    for (uint8_t& b : bits)
        b = static_cast<uint8_t>(rng() & 1);
    return bits;
}

std::vector<uint8_t> Render(double bitRate, double symbolsPerBit, const Impairments& imp,
                            double seconds, bool headroom = false) {
    FskRenderer renderer(bitRate, 0.5, imp, 7);
    renderer.SetSymbolsPerBit(symbolsPerBit);
    if (headroom) renderer.LeaveHeadroom();
    std::vector<uint8_t> audio;
    renderer.Render(RandomBits(static_cast<size_t>(bitRate * seconds) + 1, 3), seconds, {}, audio);
    return audio;
}

// The noise of a clip is what it differs from the same clip rendered clean, in units of the
// signal's peak level.
TEST(SondegenNoise, EbN0GivesTheNoiseOfItsDefinition) {
    struct Case {
        double bitRate, symbolsPerBit, ebn0Db;
    };
    const Case cases[] = {
        {4800, 1, 6},   // RS41: 10 samples a bit
        {4800, 1, 12},  //
        {2500, 2, 10},  // DFM: a bi-phase bit is two symbols, 38.4 samples
        {9600, 1, 16},  // LMS-6
        {1200, 1, 12},  // iMet's bits, sent as tones (the level of a tone's peak)
    };
    constexpr double kSeconds = 2;
    for (const Case& c : cases) {
        const double samplesPerBit = 48000 * c.symbolsPerBit / c.bitRate;
        const double sigma = std::sqrt(samplesPerBit / (2 * std::pow(10, c.ebn0Db / 10)));
        Impairments imp;
        imp.level = 8.0 / (127 * sigma);  // the noise about 8 steps of the 8-bit sample
        Impairments clean = imp;
        clean.snrDb = 300;
        imp.ebn0Db = c.ebn0Db;
        const std::vector<uint8_t> noisy = Render(c.bitRate, c.symbolsPerBit, imp, kSeconds);
        const std::vector<uint8_t> quiet = Render(c.bitRate, c.symbolsPerBit, clean, kSeconds);
        ASSERT_EQ(noisy.size(), quiet.size());
        double sum = 0, squares = 0;
        for (size_t i = 0; i < noisy.size(); ++i) {
            ASSERT_TRUE(noisy[i] > 0 && noisy[i] < 255) << "clipped at " << i;
            const double n = (noisy[i] - quiet[i]) / (127 * imp.level);
            sum += n;
            squares += n * n;
        }
        const auto count = static_cast<double>(noisy.size());
        const double measured = std::sqrt(squares / count - (sum / count) * (sum / count));
        EXPECT_NEAR(measured / sigma, 1.0, 0.03) << c.bitRate << " bit/s at " << c.ebn0Db << " dB";
    }
}

TEST(SondegenNoise, HeadroomKeepsEvenStrongNoiseOffFullScale) {
    for (const double ebn0 : {0.0, 5.0, 20.0}) {
        Impairments imp;
        imp.ebn0Db = ebn0;
        const std::vector<uint8_t> audio = Render(4800, 1, imp, 2, true);
        size_t clipped = 0;
        for (const uint8_t s : audio)
            clipped += s == 0 || s == 255;
        EXPECT_LT(static_cast<double>(clipped), 1e-3 * static_cast<double>(audio.size())) << ebn0;
    }
}

TEST(SondegenNoise, ChannelNoiseHasTheCarrierPowerOverTheRatioInTheIf) {
    struct Case {
        double cnrDb, ifHz;
    };
    for (const Case c : {Case{8, 12000}, Case{3, 24000}, Case{20, 6000}}) {
        std::mt19937 rng(5);
        FmChannel channel(2400, c.ifHz, c.cnrDb, rng);
        double power = 0;
        constexpr int kSamples = 200000;
        for (int n = 0; n < kSamples; ++n)
            power += std::norm(channel.Receive(0.3, false));  // the carrier dropped out
        EXPECT_NEAR(power / kSamples / std::pow(10, -c.cnrDb / 10), 1.0, 0.03) << c.cnrDb;
    }
}

TEST(SondegenNoise, ChannelWithoutNoiseGivesTheDiscriminatorAudioBack) {
    struct Case {
        double bitRate, deviationHz, ifHz;
    };
    // RS41, RS92 SGP (twice the symbol rate), M10 on a wide channel.
    for (const Case c :
         {Case{4800, 2400, 12000}, Case{4800, 3000, 15000}, Case{9600, 4800, 30000}}) {
        Impairments direct;
        direct.level = 0.4;
        direct.snrDb = 300;
        Impairments radio = direct;
        radio.cnrDb = 300;
        radio.deviationHz = c.deviationHz;
        radio.ifBandwidthHz = c.ifHz;
        const std::vector<uint8_t> a = Render(c.bitRate, 1, direct, 1);
        const std::vector<uint8_t> b = Render(c.bitRate, 1, radio, 1);
        ASSERT_EQ(a.size(), b.size());
        double squares = 0;
        for (size_t i = 0; i < a.size(); ++i)
            squares += (a[i] - b[i]) * (a[i] - b[i]);
        // The IF filter cuts the outer sidebands a little: within 3 % of the peak.
        EXPECT_LT(std::sqrt(squares / static_cast<double>(a.size())), 0.03 * 127 * 0.4)
            << c.bitRate << " bit/s at " << c.deviationHz << " Hz";
    }
}

TEST(SondegenNoise, ButterworthLowpassIsFlatThenFallsByItsOrder) {
    constexpr double kCorner = 3500;
    auto gain = [](int order, double hz) {
        Lowpass filter(kCorner, order);
        double peak = 0;
        for (int n = 0; n < 48000; ++n) {
            const double y = filter(std::sin(2 * std::numbers::pi * hz * n / 48000));
            if (n > 24000) peak = std::max(peak, std::fabs(y));  // settled
        }
        return 20 * std::log10(peak);
    };
    for (const int order : {2, 4, 5}) {
        EXPECT_NEAR(gain(order, kCorner / 4), 0, 0.05) << order;
        EXPECT_NEAR(gain(order, kCorner), -3.01, 0.1) << order;
        // An analogue prototype falls 6 dB an octave per pole; the bilinear map only steeper.
        EXPECT_LT(gain(order, 2 * kCorner), -6.0 * order + 1) << order;
    }
}

}  // namespace
}  // namespace sondegen
