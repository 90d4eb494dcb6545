#include "ReedSolomon.h"

#include <cassert>

namespace sondegen {

namespace {

constexpr unsigned kFieldPolynomial = 0x11D;
constexpr uint8_t kPrimitive = 0x02;

// The generator's coefficients, lowest degree first (monic: the last one is 1).
std::vector<uint8_t> Generator(int roots) {
    std::vector<uint8_t> g{1};
    uint8_t root = 1;  // a^0
    for (int i = 0; i < roots; ++i) {
        // g(x) (x + root): in GF(2^m) subtraction is addition.
        std::vector<uint8_t> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= GfMultiply(g[k], root);
        }
        g = std::move(next);
        root = GfMultiply(root, kPrimitive);
    }
    return g;
}

}  // namespace

uint8_t GfMultiply(uint8_t a, uint8_t b) {
    // Shift and add, reducing by the field polynomial whenever the degree reaches 8.
    unsigned x = a, product = 0;
    for (unsigned y = b; y != 0; y >>= 1) {
        if (y & 1) product ^= x;
        x <<= 1;
        if (x & 0x100) x ^= kFieldPolynomial;
    }
    return static_cast<uint8_t>(product);
}

std::vector<uint8_t> ReedSolomonParity(std::span<const uint8_t> message, int parityCount) {
    const std::vector<uint8_t> g = Generator(parityCount);
    const auto r = static_cast<size_t>(parityCount);
    // Long division of x^r m(x) by g(x), highest degree first; `rest` keeps the running
    // remainder's coefficients of x^0 .. x^(r-1).
    std::vector<uint8_t> rest(r, 0);
    for (size_t i = message.size(); i-- > 0;) {
        const uint8_t factor = static_cast<uint8_t>(message[i] ^ rest[r - 1]);
        for (size_t k = r - 1; k > 0; --k)
            rest[k] = static_cast<uint8_t>(rest[k - 1] ^ GfMultiply(factor, g[k]));
        rest[0] = GfMultiply(factor, g[0]);
    }
    return rest;
}

void WriteParity(std::span<uint8_t> frame, const CodeWordPlace& place) {
    assert(place.messageLength <= kVaisalaCodeBytes - kVaisalaParityBytes);
    std::vector<uint8_t> message(static_cast<size_t>(place.messageLength));
    for (int i = 0; i < place.messageLength; ++i)
        message[static_cast<size_t>(i)] =
            frame[static_cast<size_t>(place.messageFirst + place.messageStride * i)];
    const std::vector<uint8_t> parity = ReedSolomonParity(message, kVaisalaParityBytes);
    for (int k = 0; k < kVaisalaParityBytes; ++k)
        frame[static_cast<size_t>(place.parityFirst + k)] = parity[static_cast<size_t>(k)];
}

std::vector<int> CodeWordPositions(const CodeWordPlace& place) {
    std::vector<int> positions;
    for (int i = 0; i < place.messageLength; ++i)
        positions.push_back(place.messageFirst + place.messageStride * i);
    for (int k = 0; k < kVaisalaParityBytes; ++k)
        positions.push_back(place.parityFirst + k);
    return positions;
}

}  // namespace sondegen
