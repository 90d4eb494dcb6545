// libFuzzer target: "Load raw data" on any file. The first byte picks one of the modes that
// replay; the rest is the file, read line by line through that decoder's frame entry.
#include <array>
#include <fstream>
#include <string>

#include "core/model/DecoderMode.h"
#include "fuzz/FamilyFuzzRig.h"

using namespace teltrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr std::array kModes = {
        DecoderMode::Rs80,   DecoderMode::Rs92Sgp, DecoderMode::Rs92Agp,
        DecoderMode::Rs92Kl, DecoderMode::M10,     DecoderMode::Dfm06,
        DecoderMode::Rs41,   DecoderMode::Lms6,    DecoderMode::Dfm09,
    };
    static fuzz::FamilyFuzzRig rig(DecoderMode::Rs41);
    if (size == 0) return 0;
    rig.SetMode(kModes[data[0] % kModes.size()]);
    const std::string path = rig.Doc().settings.logDirectory + "replayed.txt";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    if (!rig.Doc().LoadRawData(path).replayed) __builtin_trap();
    return 0;
}
