// The Reed-Solomon parity the Vaisala sondes (RS41, RS92) put into their frames: RS(255,231)
// over GF(256) with the field polynomial x^8+x^4+x^3+x^2+1 (0x11D), primitive element x, and
// the generator (x - a^0)(x - a^1)...(x - a^23). A frame carries a shortened code word: its
// message bytes where the frame has them (the missing high-degree ones are zero) and its 24
// parity bytes side by side.
//
// Coefficient order: message byte i is the coefficient of x^(24 + i), parity byte k that of x^k.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sondegen {

inline constexpr int kVaisalaParityBytes = 24;
inline constexpr int kVaisalaCodeBytes = 255;

// The product of two elements of GF(256) modulo 0x11D.
uint8_t GfMultiply(uint8_t a, uint8_t b);

// The `parityCount` parity bytes of `message` (message[i] the coefficient of
// x^(parityCount + i)) for the generator whose roots are a^0 .. a^(parityCount - 1): the
// remainder of x^parityCount m(x) divided by the generator, parity[k] its coefficient of x^k.
std::vector<uint8_t> ReedSolomonParity(std::span<const uint8_t> message, int parityCount);

// Where one code word lies in a frame.
struct CodeWordPlace {
    int messageFirst;   // frame position of message byte 0
    int messageStride;  // positions from one message byte to the next (2: interleaved)
    int messageLength;  // message bytes the frame carries (at most 231)
    int parityFirst;    // frame position of parity byte 0; the 24 are adjacent
};

// Computes the code word's parity from the message bytes in `frame` and writes it there.
void WriteParity(std::span<uint8_t> frame, const CodeWordPlace& place);

// The frame positions of the code word's bytes: its message bytes, then its parity bytes.
std::vector<int> CodeWordPositions(const CodeWordPlace& place);

}  // namespace sondegen
