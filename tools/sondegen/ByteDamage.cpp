#include "ByteDamage.h"

#include <cmath>
#include <cstdlib>

namespace sondegen {

namespace {

// SplitMix64: a small generator whose sequence depends on nothing but its seed.
uint64_t Next(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

bool ByteDamage::TakeOption(const std::string& name, const std::function<const char*()>& value,
                            std::string& error) {
    if (name == "--damage-bytes") {
        const char* text = value();
        bytesPerCodeWord = std::atoi(text);
        if (bytesPerCodeWord < 0 || bytesPerCodeWord > 100)
            error = std::string("--damage-bytes takes 0 .. 100, not ") + text;
    } else if (name == "--damage-share") {
        const char* text = value();
        share = std::atof(text);
        if (!(share >= 0 && share <= 1))
            error = std::string("--damage-share takes 0 .. 1, not ") + text;
    } else if (name == "--corrupt-before-parity") {
        beforeParity = true;
    } else {
        return false;
    }
    return true;
}

bool ByteDamage::Hits(int index) const {
    if (bytesPerCodeWord == 0) return false;
    // Frame k is hit when the running count of share * frames steps up at it.
    return std::floor((index + 1) * share + 1e-9) > std::floor(index * share + 1e-9);
}

std::vector<int> PickPositions(const std::vector<int>& candidates, int count, uint64_t seed) {
    std::vector<int> pool = candidates;
    std::vector<int> picked;
    uint64_t state = seed;
    while (static_cast<int>(picked.size()) < count && !pool.empty()) {
        const size_t at = static_cast<size_t>(Next(state) % pool.size());
        picked.push_back(pool[at]);
        pool[at] = pool.back();
        pool.pop_back();
    }
    return picked;
}

void DamageBytes(uint8_t* frame, const std::vector<int>& positions, uint64_t seed) {
    uint64_t state = seed ^ 0xD1B54A32D192ED03ULL;
    for (const int p : positions)
        frame[p] ^= static_cast<uint8_t>(1 + Next(state) % 255);
}

}  // namespace sondegen
