// Reading a whole file into memory, for the readers that parse what they are given (charts,
// calibration files, cached map tiles).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace teltrace {

// The file's bytes; nothing when it cannot be opened or a read fails part-way.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

}  // namespace teltrace
