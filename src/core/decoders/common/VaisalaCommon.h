// What the Vaisala decoders do alike with a frame: its raw data line and its serial number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/decoders/common/RawFrameLines.h"

namespace teltrace {

struct SondeStore;

// The characters of a serial field, ended early by a zero byte.
std::string SerialField(const uint8_t* bytes, size_t length);
// The flight's serial from a good status block; the point's serial falls back to the
// received characters. Leading blanks are trimmed from both.
void TakeSerial(SondeStore& store, int point, std::string_view received, bool statusOk);

}  // namespace teltrace
