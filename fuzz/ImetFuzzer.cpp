// libFuzzer target: the iMet message decoding on any received characters. A character is ten
// bits (start, eight data bits, stop) taken from two input bytes, so that framing errors are
// fuzzed too; the first is the message start the demodulator has already found.
#include <vector>

#include "core/decoders/imet/ImetDecoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

namespace {
constexpr uint16_t kMessageStart = 0x202;  // start bit, 0x01, stop bit
constexpr uint16_t kCharacterBits = 0x3FF;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::Imet);
    static ImetDecoder decoder(rig.Context());
    std::vector<uint16_t> characters{kMessageStart};
    for (size_t i = 0; i + 1 < size; i += 2) {
        characters.push_back(static_cast<uint16_t>((data[i] << 8 | data[i + 1]) & kCharacterBits));
    }
    decoder.DecodeMessage(characters);
    return 0;
}
