// libFuzzer target: the analogue tone decoders have no frame of bytes, so any bytes go in as
// audio samples; the first byte picks the RS80 or the RS92 KL.
#include "core/decoders/analogue/AnalogueDecoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::Rs80);
    static AnalogueDecoder rs80(rig.Context(), AnalogueSonde::Rs80);
    static AnalogueDecoder kl(rig.Context(), AnalogueSonde::Rs92Kl);
    if (size == 0) return 0;
    const bool isKl = data[0] & 1;
    rig.SetMode(isKl ? DecoderMode::Rs92Kl : DecoderMode::Rs80);
    AnalogueDecoder& decoder = isKl ? kl : rs80;
    for (size_t i = 1; i < size; ++i)
        decoder.ProcessSample(data[i]);
    return 0;
}
