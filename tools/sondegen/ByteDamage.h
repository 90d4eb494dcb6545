// Bytes of a Reed-Solomon protected frame hit on the way, in a share of the frames: after the
// parity is computed (what the code can correct while at most 12 bytes of a code word are
// hit), or before it (the code word is whole, the block checks fail: nothing to correct).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sondegen {

struct ByteDamage {
    int bytesPerCodeWord = 0;
    double share = 1.0;         // of the frames, spread evenly over them
    bool beforeParity = false;  // damage the checked blocks before the parity is computed

    // Takes --damage-bytes, --damage-share or --corrupt-before-parity; false when `name` is
    // none of them. A bad value sets `error`.
    bool TakeOption(const std::string& name, const std::function<const char*()>& value,
                    std::string& error);
    // Whether frame `index` is one of the damaged share.
    bool Hits(int index) const;
};

// `count` distinct positions of `candidates`, the same ones for the same seed.
std::vector<int> PickPositions(const std::vector<int>& candidates, int count, uint64_t seed);

// Changes the byte at each position to another value (never to itself).
void DamageBytes(uint8_t* frame, const std::vector<int>& positions, uint64_t seed);

inline constexpr std::string_view kByteDamageHelp =
    "  --damage-bytes N      hit N bytes of every Reed-Solomon code word (after the parity:\n"
    "                        correctable up to 12)\n"
    "  --damage-share S      in this share of the frames, spread evenly (default 1)\n"
    "  --corrupt-before-parity  hit the bytes inside the checked blocks before the parity is\n"
    "                        computed: the code word is whole and the blocks' checks fail\n";

}  // namespace sondegen
