// libFuzzer target: the BMP chart reader on any bytes. It must never read outside the data (the
// sanitizers watch), and a picture it returns holds exactly width x height pixels.
#include <cstddef>
#include <cstdint>

#include "core/display/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = teltrace::ReadBmp({data, size});
    if (image && (image->width <= 0 || image->height <= 0 ||
                  image->pixels.size() !=
                      static_cast<size_t>(image->width) * static_cast<size_t>(image->height))) {
        __builtin_trap();
    }
    return 0;
}
