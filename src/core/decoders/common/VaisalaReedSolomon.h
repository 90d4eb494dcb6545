// The Reed-Solomon code of the Vaisala frames (RS41, RS92): RS(255,231) over GF(256), field
// polynomial x^8+x^4+x^3+x^2+1 (0x11D), first consecutive root alpha^0, primitive element alpha,
// 24 parity bytes that correct up to 12 wrong bytes (or more where the demodulator says which
// bytes it doubts), shortened to the bytes a frame carries. In the frame a code word's message
// byte i (the coefficient of x^(24+i)) sits at messageFirst + stride * i and its parity byte k
// (the coefficient of x^k) at parityFirst + k; the RS41 interleaves two code words, byte by byte.
//
// The decoding itself is Karn's library (libfec). A result is only taken when it is a proper
// one: no correction in the bytes the shortening leaves out (which only a wrong code word can
// need), and, where doubtful bytes were erased, a spare of parity left over, so that a word
// with more errors than the code can fix stays as received. One object per code word layout,
// made once with its decoder and used on one thread; Correct() allocates nothing.
#pragma once

#include <cstdint>

namespace teltrace {

struct CodeWordLayout {
    int messageFirst;   // frame offset of message byte 0
    int messageStride;  // frame bytes from one message byte to the next
    int messageLength;  // message bytes the frame carries (at most 231)
    int parityFirst;    // frame offset of parity byte 0; the 24 parity bytes are adjacent
};

// A bit the demodulator doubts: its frame offset and its mask in that byte.
struct DoubtfulBit {
    int offset;
    uint8_t mask;
};

// What Correct() did with a code word.
struct CodeWordResult {
    bool corrected = false;  // false: more errors than the code can fix; the bytes are unchanged
    int changedBytes = 0;    // bytes it changed
};

class VaisalaReedSolomon {
  public:
    static constexpr int kParityBytes = 24;
    static constexpr int kMaxMessageBytes = 231;

    explicit VaisalaReedSolomon(const CodeWordLayout& layout);
    ~VaisalaReedSolomon();
    VaisalaReedSolomon(const VaisalaReedSolomon&) = delete;
    VaisalaReedSolomon& operator=(const VaisalaReedSolomon&) = delete;

    // Corrects the code word in `frame` in place. `margin`, when given, holds per frame byte
    // how sure the demodulator was of its weakest bit (smaller: less sure); when the plain
    // decoding fails, the least sure bytes are tried as erasures.
    CodeWordResult Correct(uint8_t* frame, const uint16_t* margin = nullptr) const;
    // Corrects the code word in `frame` in place by trying it with every combination of the
    // doubtful bits flipped (at most kMostFlips bits, each a bit of this code word; the least
    // sure first), for a word with more wrong bytes than the code fixes alone: the bits a
    // soft decision doubts most hold a large share of its errors. The first combination that
    // decodes is taken, under the same rules as Correct().
    CodeWordResult CorrectFlipping(uint8_t* frame, const DoubtfulBit* bits, int count) const;
    // The power of the coefficient at frame offset `offset`, -1 when it is not in this word.
    int PowerAt(int offset) const;
    static constexpr int kMostFlips = 12;

    // Writes the parity bytes of the message in `frame`.
    void Encode(uint8_t* frame) const;

    const CodeWordLayout& Layout() const { return layout_; }

  private:
    static constexpr int kCodeLength = 255;

    // Frame offset of the code word's coefficient of x^power (power < 24 + messageLength).
    int FrameOffset(int power) const;
    // The code word in the library's order: word[j] is the coefficient of x^(254 - j), the
    // shortened part zero.
    void Gather(const uint8_t* frame, uint8_t* word) const;
    // Decodes `word` with these erasures (word indices); false when it cannot be fixed or the
    // result is not trustworthy, and `word` is unchanged then.
    bool Decode(uint8_t* word, const int* erasures, int erasureCount) const;
    // Writes the decoded `word` back into `frame`; the bytes changed.
    CodeWordResult Scatter(const uint8_t* word, uint8_t* frame) const;

    CodeWordLayout layout_;
    int length_;  // code word bytes in the frame: message and parity
    int pad_;     // bytes the shortening leaves out
    void* codec_;
};

}  // namespace teltrace
