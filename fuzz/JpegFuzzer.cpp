// libFuzzer target: JPEG charts through libjpeg with our error handling on any bytes. Damage
// must come back as a failure, never end the program, and a picture holds all its pixels.
#include <cstddef>
#include <cstdint>

#include "platform/LibJpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    teltrace::LibJpegDecoder decoder;
    const auto image = decoder.Decode({data, size});
    if (image && image->pixels.size() !=
                     static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) {
        __builtin_trap();
    }
    return 0;
}
