// The Reed-Solomon code words in the synthesizer's RS41 and RS92 frames, gathered the way the
// sondes lay them out, and the two kinds of byte damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlightModel.h"
#include "ReedSolomon.h"
#include "Rs41Module.h"
#include "Rs92Module.h"
#include "Whitening.h"

namespace sondegen {
namespace {

constexpr int kRs41Bytes = 325;

// The code word's value at a^0 .. a^23, cw[i] the coefficient of x^i: all zero for a code word.
bool IsCodeWord(const std::vector<uint8_t>& cw) {
    uint8_t root = 1;
    for (int j = 0; j < 24; ++j) {
        uint8_t value = 0;
        for (size_t i = cw.size(); i-- > 0;)
            value = static_cast<uint8_t>(GfMultiply(value, root) ^ cw[i]);
        if (value != 0) return false;
        root = GfMultiply(root, 2);
    }
    return true;
}

// RS41: parity of word w at 8 + 24 w .. , its message from byte 56 + w in steps of two to the
// frame's end; the frame as sent is whitened from byte 8 on.
std::vector<uint8_t> Rs41CodeWord(const std::vector<uint8_t>& plain, int w) {
    std::vector<uint8_t> cw;
    for (int k = 0; k < 24; ++k)
        cw.push_back(plain[static_cast<size_t>(8 + 24 * w + k)]);
    for (int p = 56 + w; p < kRs41Bytes; p += 2)
        cw.push_back(plain[static_cast<size_t>(p)]);
    return cw;
}

std::vector<uint8_t> Rs41Plain(const Rs41Options& options, int index, std::string* truth) {
    const FlightModel flight(FlightParameters{});
    const Rs41Frame frame = Rs41Module(options, flight).Frame(index);
    std::vector<uint8_t> plain = frame.bytes;
    for (int p = 8; p < kRs41Bytes; ++p)
        plain[static_cast<size_t>(p)] ^= Rs41WhiteningByte(p);
    if (truth) *truth = frame.truthJson;
    return plain;
}

int Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST(SondegenVaisalaParity, Rs41TwoInterleavedCodeWords) {
    const std::vector<uint8_t> plain = Rs41Plain({}, 3, nullptr);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kRs41Bytes));
    for (int w = 0; w < 2; ++w) {
        EXPECT_TRUE(IsCodeWord(Rs41CodeWord(plain, w))) << w;
        std::vector<uint8_t> cw = Rs41CodeWord(plain, w);
        cw[30] ^= 1;
        EXPECT_FALSE(IsCodeWord(cw));
    }
}

TEST(SondegenVaisalaParity, Rs41DamageAfterAndBeforeTheParity) {
    const std::vector<uint8_t> clean = Rs41Plain({}, 5, nullptr);
    for (const int bytes : {1, 12, 13}) {
        Rs41Options options;
        options.damage.bytesPerCodeWord = bytes;
        std::string truth;
        const std::vector<uint8_t> hit = Rs41Plain(options, 5, &truth);
        EXPECT_NE(truth.find("\"damaged\":[],\"rs_damaged\":" + std::to_string(bytes)),
                  std::string::npos)
            << truth;
        for (int w = 0; w < 2; ++w) {
            EXPECT_EQ(Differences(Rs41CodeWord(hit, w), Rs41CodeWord(clean, w)), bytes);
            EXPECT_FALSE(IsCodeWord(Rs41CodeWord(hit, w)));
        }
        EXPECT_EQ(Differences(hit, clean), 2 * bytes);
    }

    Rs41Options before;
    before.damage.bytesPerCodeWord = 3;
    before.damage.beforeParity = true;
    std::string truth;
    const std::vector<uint8_t> hit = Rs41Plain(before, 5, &truth);
    for (int w = 0; w < 2; ++w)
        EXPECT_TRUE(IsCodeWord(Rs41CodeWord(hit, w)));
    EXPECT_EQ(truth.find("rs_damaged"), std::string::npos);
    EXPECT_EQ(truth.find("\"damaged\":[]"), std::string::npos) << truth;
    // Only the message was hit; the parity follows it.
    EXPECT_EQ(Differences(std::vector<uint8_t>(hit.begin() + 56, hit.end()),
                          std::vector<uint8_t>(clean.begin() + 56, clean.end())),
              6);
}

// RS92: one code word from the byte behind the header's first: message bytes 1 .. 210 and
// parity 211 .. 234 in the SGP frame; the AGP's 300-byte frame a whole message 1 .. 231 and
// parity 232 .. 255.
std::vector<uint8_t> Rs92CodeWord(const std::vector<uint8_t>& frame, bool agp) {
    const int message = agp ? 231 : 210;
    std::vector<uint8_t> cw;
    for (int k = 0; k < 24; ++k)
        cw.push_back(frame[static_cast<size_t>(1 + message + k)]);
    for (int i = 0; i < message; ++i)
        cw.push_back(frame[static_cast<size_t>(1 + i)]);
    return cw;
}

TEST(SondegenVaisalaParity, Rs92OneCodeWordInEitherVariant) {
    const FlightModel flight(FlightParameters{});
    for (const bool agp : {false, true}) {
        Rs92Module clean(agp);
        const std::vector<uint8_t> frame = clean.Frame(flight, 4, nullptr);
        ASSERT_EQ(frame.size(), agp ? 300u : 235u);
        EXPECT_TRUE(IsCodeWord(Rs92CodeWord(frame, agp))) << agp;
        // The aux block's check lies in the message, in front of the parity.
        EXPECT_NE(frame[agp ? 230 : 204] | frame[agp ? 229 : 203], 0);

        Rs92Module after(agp);
        after.Options().damage.bytesPerCodeWord = 10;
        after.Options().damage.share = 0.4;
        int hitFrames = 0;
        for (int k = 0; k < 10; ++k) {
            std::string truth;
            const std::vector<uint8_t> f = after.Frame(flight, k, &truth);
            const int differing = Differences(f, clean.Frame(flight, k, nullptr));
            EXPECT_TRUE(differing == 0 || differing == 10) << differing;
            EXPECT_EQ(differing == 10, truth.find("\"rs_damaged\":10") != std::string::npos);
            hitFrames += differing == 10;
        }
        EXPECT_EQ(hitFrames, 4);

        Rs92Module before(agp);
        before.Options().damage.bytesPerCodeWord = 2;
        before.Options().damage.beforeParity = true;
        std::string truth;
        const std::vector<uint8_t> f = before.Frame(flight, 4, &truth);
        EXPECT_TRUE(IsCodeWord(Rs92CodeWord(f, agp)));
        EXPECT_NE(f, frame);
        EXPECT_EQ(truth.find("\"damaged\":[]"), std::string::npos) << truth;
    }
}

}  // namespace
}  // namespace sondegen
