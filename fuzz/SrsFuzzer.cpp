// libFuzzer target: the SRS-C34 / C50 message decoding on any characters, or the demodulator
// and message search on any audio; the first byte picks the variant (bit 0) and the path
// (bit 1: audio, the rest of the input repeated to more than a message's length).
#include <span>

#include "core/decoders/srs/SrsDecoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::SrsC34);
    static SrsDecoder c34(rig.Context(), SrsVariant::C34);
    static SrsDecoder c50(rig.Context(), SrsVariant::C50);
    if (size == 0) return 0;
    const bool isC50 = data[0] & 1;
    rig.SetMode(isC50 ? DecoderMode::SrsC50 : DecoderMode::SrsC34);
    SrsDecoder& decoder = isC50 ? c50 : c34;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 2) == 0) {
        decoder.DecodeMessage(rest);
        return 0;
    }
    if (rest.empty()) return 0;
    constexpr size_t kSamples = 6000;  // more than a C34 message and its search delay
    for (size_t k = 0; k < kSamples; ++k)
        decoder.ProcessSample(rest[k % rest.size()]);
    return 0;
}
