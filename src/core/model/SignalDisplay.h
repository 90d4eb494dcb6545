// The signal traces the signal displays draw, owned by the document and written by the
// decoders (plain rings, so that the per-sample writes cost no call): the
// raw ring (sample - 128), the decoder's processed signal, and a third ring the M10 pilot
// decoder keeps. The view draws entries 0 .. 1023 as stored, wherever the write position is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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

    // The same as Write(sample - 128, length) for each sample in turn, for a block whose
    // samples the decoder does not need in the ring as it goes: only the last lap is written.
    void WriteSamples(std::span<const uint8_t> samples, int length = kSignalRingEntries) {
        size_t next = 0;
        // A write position beyond this decoder's lap (left by one with a longer ring) takes
        // one more sample before it wraps.
        if (next < samples.size() && (index >= length || index >= kSignalRingEntries))
            Write(samples[next++] - 128, length);
        const auto lap =
            static_cast<size_t>(length < kSignalRingEntries ? length : kSignalRingEntries);
        size_t left = samples.size() - next;
        if (left > lap) {
            // Whole laps before the last one are overwritten within this block.
            const size_t skipped = left - lap;
            index = static_cast<int>((static_cast<size_t>(index) + skipped) % lap);
            next += skipped;
        }
        for (; next < samples.size(); ++next) {
            entries[static_cast<size_t>(index)] = samples[next] - 128;
            if (++index >= static_cast<int>(lap)) index = 0;
        }
    }
};

struct SignalDisplay {
    SignalRing raw;
    SignalRing processed;
    SignalRing pilot;
};

}  // namespace teltrace
