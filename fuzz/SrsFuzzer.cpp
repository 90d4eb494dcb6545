// libFuzzer target: the SRS-C34 / C50 message decoding on any characters; the first byte picks
// the variant.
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
    (isC50 ? c50 : c34).DecodeMessage(std::span<const uint8_t>(data + 1, size - 1));
    return 0;
}
