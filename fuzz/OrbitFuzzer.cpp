// libFuzzer target: the three orbit-file readers on any text, then the orbit model and one
// solve with whatever they stored. Every reader must end, and so must every position.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/gps/OrbitReaders.h"
#include "core/gps/SatelliteOrbitModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    teltrace::OrbitTable orbits{};
    const double target = teltrace::JulianDate(2026, 12, 16, 12, 0, 0);
    {
        std::istringstream in(text);
        teltrace::ParseSemAlmanac(in, 2, orbits);
    }
    {
        std::istringstream in(text);
        teltrace::ParseRinexNavigation(in, target, orbits);
    }
    {
        std::istringstream in(text);
        teltrace::ParseRawEphemeris(in, 2, orbits);
    }
    for (const teltrace::SatelliteOrbit& orbit : orbits) {
        if (orbit.sqrtA == 0) continue;
        const teltrace::Ecef p = teltrace::SatellitePosition(orbit, target);
        volatile double sink = p.x + p.y + p.z + teltrace::SatelliteClockCorrection(orbit, target);
        static_cast<void>(sink);
    }
    return 0;
}
