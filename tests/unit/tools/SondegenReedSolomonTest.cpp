// The synthesizer's Reed-Solomon encoder against published and independently computed code
// words, and its byte damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ByteDamage.h"
#include "ReedSolomon.h"

namespace sondegen {
namespace {

TEST(SondegenReedSolomon, FieldProducts) {
    struct Case {
        uint8_t a, b, product;
    };
    // x^7 * x = x^8 = x^4+x^3+x^2+1; a^254 * a = a^255 = 1; a^25 = 0x03 (published log tables
    // of the field 0x11D).
    constexpr Case kCases[] = {{0x80, 0x02, 0x1D}, {0x8E, 0x02, 0x01}, {0x00, 0x57, 0x00},
                               {0x01, 0xC3, 0xC3}, {0x03, 0x03, 0x05}, {0x8F, 0x02, 0x03}};
    for (const Case& c : kCases) {
        EXPECT_EQ(GfMultiply(c.a, c.b), c.product) << int(c.a) << " * " << int(c.b);
        EXPECT_EQ(GfMultiply(c.b, c.a), c.product);
    }
}

// The same field and the same generator roots (a^0 upward) as the QR code's: the published
// "HELLO WORLD" version 1-M symbol, whose 16 data code words (sent highest degree first) get
// these 10 error correction code words.
TEST(SondegenReedSolomon, PublishedQrCodeWord) {
    const std::vector<uint8_t> dataSent = {32, 91, 11,  120, 209, 114, 220, 77,
                                           67, 64, 236, 17,  236, 17,  236, 17};
    const std::vector<uint8_t> eccSent = {196, 35, 39, 119, 235, 215, 231, 226, 93, 23};
    const std::vector<uint8_t> message(dataSent.rbegin(), dataSent.rend());  // lowest first
    std::vector<uint8_t> parity = ReedSolomonParity(message, 10);
    std::reverse(parity.begin(), parity.end());
    EXPECT_EQ(parity, eccSent);
}

// A shortened RS(255,231) code word worked out in Python (a long division of its own).
TEST(SondegenReedSolomon, ShortenedVaisalaCodeWord) {
    std::vector<uint8_t> message(135);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> expected = {0x9F, 0x1D, 0xF0, 0x89, 0x8D, 0x03, 0x43, 0xFE,
                                           0x23, 0x7F, 0x97, 0x5E, 0x18, 0xAD, 0x52, 0x8A,
                                           0x13, 0x0D, 0x4B, 0x3D, 0x3D, 0xC8, 0x5F, 0x54};
    EXPECT_EQ(ReedSolomonParity(message, kVaisalaParityBytes), expected);
}

TEST(SondegenReedSolomon, ParityAndPositionsInAnInterleavedFrame) {
    std::vector<uint8_t> frame(80, 0);
    for (size_t i = 30; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 3);
    const CodeWordPlace even = {30, 2, 24, 0};
    const CodeWordPlace odd = {31, 2, 24, 100};
    WriteParity(frame, even);
    std::vector<uint8_t> message;
    for (int i = 0; i < 24; ++i)
        message.push_back(frame[static_cast<size_t>(30 + 2 * i)]);
    const std::vector<uint8_t> parity = ReedSolomonParity(message, kVaisalaParityBytes);
    EXPECT_TRUE(std::equal(parity.begin(), parity.end(), frame.begin()));
    EXPECT_EQ(frame[24], 0);  // nothing beyond the parity
    const std::vector<int> positions = CodeWordPositions(odd);
    ASSERT_EQ(positions.size(), 48u);
    EXPECT_EQ(positions[0], 31);
    EXPECT_EQ(positions[23], 77);
    EXPECT_EQ(positions[24], 100);
    EXPECT_EQ(positions[47], 123);
}

TEST(SondegenByteDamage, ShareSpreadEvenlyOverTheFrames) {
    struct Case {
        double share;
        int frames, hit;
    };
    for (const Case c : {Case{0.4, 100, 40}, Case{1.0, 30, 30}, Case{0.0, 30, 0}, Case{0.25, 8, 2},
                         Case{0.1, 7, 0}}) {
        ByteDamage damage;
        damage.bytesPerCodeWord = 5;
        damage.share = c.share;
        int hit = 0, run = 0, longestRun = 0;
        for (int k = 0; k < c.frames; ++k) {
            hit += damage.Hits(k);
            run = damage.Hits(k) ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
        EXPECT_EQ(hit, c.hit) << c.share;
        if (c.share < 0.5) {
            EXPECT_LE(longestRun, 1) << c.share;
        }
    }
    ByteDamage none;
    EXPECT_FALSE(none.Hits(0));  // no bytes to damage: no frame is hit
}

TEST(SondegenByteDamage, DistinctPositionsEachChanged) {
    std::vector<int> candidates;
    for (int p = 10; p < 40; ++p)
        candidates.push_back(p);
    const std::vector<int> picked = PickPositions(candidates, 12, 7);
    EXPECT_EQ(picked, PickPositions(candidates, 12, 7));
    EXPECT_NE(picked, PickPositions(candidates, 12, 8));
    EXPECT_EQ(std::set<int>(picked.begin(), picked.end()).size(), 12u);
    for (const int p : picked)
        EXPECT_TRUE(p >= 10 && p < 40);
    EXPECT_EQ(PickPositions(candidates, 50, 1).size(), candidates.size());

    std::vector<uint8_t> frame(40, 0xA5);
    DamageBytes(frame.data(), picked, 3);
    int changed = 0;
    for (const uint8_t b : frame)
        changed += b != 0xA5;
    EXPECT_EQ(changed, 12);
}

TEST(SondegenByteDamage, Options) {
    ByteDamage damage;
    std::string error;
    const char* text = "12";
    auto value = [&text] { return text; };
    EXPECT_TRUE(damage.TakeOption("--damage-bytes", value, error));
    text = "0.4";
    EXPECT_TRUE(damage.TakeOption("--damage-share", value, error));
    EXPECT_TRUE(damage.TakeOption("--corrupt-before-parity", value, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(damage.bytesPerCodeWord, 12);
    EXPECT_DOUBLE_EQ(damage.share, 0.4);
    EXPECT_TRUE(damage.beforeParity);
    EXPECT_FALSE(damage.TakeOption("--corrupt", value, error));
    text = "1.5";
    EXPECT_TRUE(damage.TakeOption("--damage-share", value, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sondegen
