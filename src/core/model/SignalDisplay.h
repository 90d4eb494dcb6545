// The signal traces the signal displays draw, owned by the document and written by the
// decoders (plain rings, so that the per-sample writes cost no call): the
// raw ring (sample - 128), the decoder's processed signal, and a third ring the M10 pilot
// decoder keeps. The view draws entries 0 .. 1023 as stored, wherever the write position is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace teltrace {

inline constexpr int kSignalRingEntries = 1024;

struct SignalRing {
    std::array<int32_t, kSignalRingEntries> entries{};
    int index = 0;

    // Writes at the write position and advances it, wrapping after `length` entries (a decoder
    // whose own ring is shorter wraps there).
    void Write(int32_t value, int length = kSignalRingEntries) {
        entries[static_cast<size_t>(index)] = value;
        ++index;
        if (index >= length || index >= kSignalRingEntries) index = 0;
    }
};

struct SignalDisplay {
    SignalRing raw;
    SignalRing processed;
    SignalRing pilot;
};

}  // namespace teltrace
