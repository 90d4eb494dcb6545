#include "core/decoders/common/VaisalaReedSolomon.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

extern "C" {
#include <fec.h>
}

namespace teltrace {

namespace {

constexpr int kSymbolBits = 8;
constexpr int kFieldPolynomial = 0x11D;
constexpr int kFirstRoot = 0;
constexpr int kRootSpacing = 1;
// Erasure sets tried, least sure bytes first, when the plain decoding fails. More erasures
// leave fewer parity bytes to check the rest, so the largest set stays well below 24.
constexpr int kErasureTries[] = {8, 14, 18};

}  // namespace

VaisalaReedSolomon::VaisalaReedSolomon(const CodeWordLayout& layout)
    : layout_(layout),
      length_(kParityBytes + std::clamp(layout.messageLength, 0, kMaxMessageBytes)),
      pad_(kCodeLength - length_),
      codec_(init_rs_char(kSymbolBits, kFieldPolynomial, kFirstRoot, kRootSpacing, kParityBytes,
                          pad_)) {
    layout_.messageLength = length_ - kParityBytes;
    if (!codec_) throw std::bad_alloc();
}

VaisalaReedSolomon::~VaisalaReedSolomon() {
    free_rs_char(codec_);
}

int VaisalaReedSolomon::FrameOffset(int power) const {
    if (power < kParityBytes) return layout_.parityFirst + power;
    return layout_.messageFirst + layout_.messageStride * (power - kParityBytes);
}

void VaisalaReedSolomon::Gather(const uint8_t* frame, uint8_t* word) const {
    std::memset(word, 0, static_cast<size_t>(pad_));
    for (int power = 0; power < length_; ++power)
        word[kCodeLength - 1 - power] = frame[FrameOffset(power)];
}

bool VaisalaReedSolomon::Decode(uint8_t* word, const int* erasures, int erasureCount) const {
    std::array<uint8_t, kCodeLength> trial;
    std::memcpy(trial.data(), word, kCodeLength);
    // The library is told the length of the zero part the shortening leaves out and skips it;
    // its positions count from the end of that part. It still says where it found the errors:
    // one in that part means the word was not near a code word of this frame at all.
    std::array<int, kParityBytes> positions{};
    for (int k = 0; k < erasureCount; ++k)
        positions[static_cast<size_t>(k)] = erasures[k] - pad_;
    const int found = decode_rs_char(codec_, trial.data() + pad_, positions.data(), erasureCount);
    if (found < 0) return false;
    for (int k = 0; k < found; ++k) {
        if (positions[static_cast<size_t>(k)] < 0) return false;
    }
    if (erasureCount > 0) {
        // Errors outside the erased bytes cost two parity bytes each, an erasure one; one
        // parity byte must be left over, so that a word beyond the code's reach is not taken
        // for a near one.
        int errors = 0;
        for (int j = pad_; j < kCodeLength; ++j) {
            if (trial[static_cast<size_t>(j)] == word[j]) continue;
            if (std::find(erasures, erasures + erasureCount, j) == erasures + erasureCount)
                ++errors;
        }
        if (2 * errors + erasureCount >= kParityBytes) return false;
    }
    std::memcpy(word, trial.data(), kCodeLength);
    return true;
}

CodeWordResult VaisalaReedSolomon::Correct(uint8_t* frame, const uint16_t* margin) const {
    std::array<uint8_t, kCodeLength> word;
    Gather(frame, word.data());
    bool decoded = Decode(word.data(), nullptr, 0);
    if (!decoded && margin) {
        // The word's bytes by how sure the demodulator was of them, least sure first.
        std::array<int, kCodeLength> order;
        for (int power = 0; power < length_; ++power)
            order[static_cast<size_t>(power)] = power;
        auto lessSure = [this, margin](int a, int b) {
            return margin[FrameOffset(a)] < margin[FrameOffset(b)];
        };
        constexpr int kMostErasures = kErasureTries[std::size(kErasureTries) - 1];
        const int considered = std::min(kMostErasures, length_);
        std::partial_sort(order.begin(), order.begin() + considered, order.begin() + length_,
                          lessSure);
        std::array<int, kParityBytes> erasures;
        for (const int tries : kErasureTries) {
            const int count = std::min(tries, considered);
            for (int k = 0; k < count; ++k) {
                erasures[static_cast<size_t>(k)] = kCodeLength - 1 - order[static_cast<size_t>(k)];
            }
            if ((decoded = Decode(word.data(), erasures.data(), count))) break;
        }
    }
    if (!decoded) return {};
    return Scatter(word.data(), frame);
}

CodeWordResult VaisalaReedSolomon::Scatter(const uint8_t* word, uint8_t* frame) const {
    CodeWordResult result;
    result.corrected = true;
    for (int power = 0; power < length_; ++power) {
        uint8_t& byte = frame[FrameOffset(power)];
        const uint8_t fixed = word[kCodeLength - 1 - power];
        if (byte != fixed) {
            byte = fixed;
            ++result.changedBytes;
        }
    }
    return result;
}

int VaisalaReedSolomon::PowerAt(int offset) const {
    const int parity = offset - layout_.parityFirst;
    if (parity >= 0 && parity < kParityBytes) return parity;
    const int message = offset - layout_.messageFirst;
    if (message < 0 || message % layout_.messageStride != 0) return -1;
    const int index = message / layout_.messageStride;
    return index < layout_.messageLength ? kParityBytes + index : -1;
}

CodeWordResult VaisalaReedSolomon::CorrectFlipping(uint8_t* frame, const DoubtfulBit* bits,
                                                   int count) const {
    count = std::min(count, kMostFlips);
    std::array<uint8_t, kCodeLength> word;
    Gather(frame, word.data());
    std::array<int, kMostFlips> index{};
    for (int k = 0; k < count; ++k) {
        const int power = PowerAt(bits[k].offset);
        if (power < 0) return {};
        index[static_cast<size_t>(k)] = kCodeLength - 1 - power;
    }
    // Gray-code order: each trial flips one bit more or back, so the word is never gathered
    // again; the combinations of the least sure bits come first.
    for (uint32_t trial = 1; trial < (uint32_t{1} << count); ++trial) {
        const int k = std::countr_zero(trial);
        word[static_cast<size_t>(index[static_cast<size_t>(k)])] ^= bits[k].mask;
        if (Decode(word.data(), nullptr, 0)) return Scatter(word.data(), frame);
    }
    return {};
}

void VaisalaReedSolomon::Encode(uint8_t* frame) const {
    std::array<uint8_t, kCodeLength> word;
    Gather(frame, word.data());
    std::array<uint8_t, kParityBytes> parity;
    encode_rs_char(codec_, word.data() + pad_, parity.data());
    // The library writes the parity highest power first.
    for (int k = 0; k < kParityBytes; ++k)
        frame[FrameOffset(k)] = parity[static_cast<size_t>(kParityBytes - 1 - k)];
}

}  // namespace teltrace
