// libFuzzer target: the DFM frame-line parsing (configuration channel and two data blocks as
// text) on any text; the first byte picks DFM-06 or DFM-09.
#include <string_view>

#include "core/decoders/dfm/DfmDecoder.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FamilyFuzzRig rig(DecoderMode::Dfm06);
    static DfmDecoder decoder(rig.Context());
    if (size == 0) return 0;
    rig.SetMode(data[0] & 1 ? DecoderMode::Dfm09 : DecoderMode::Dfm06);
    decoder.ParseLine(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
