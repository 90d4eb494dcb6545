// libFuzzer target: the ".clb" calibration reader and the fit on any text. At most 63 points are
// kept, a fit that succeeds gives numbers, and what is written reads back as as many points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/display/ChartCalibration.h"

using teltrace::ChartCalibration;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ChartCalibration calibration;
    teltrace::ReadCalibrationText(text, calibration);
    if (calibration.pointCount < 0 || calibration.pointCount > teltrace::kMaxCalibrationPoints)
        __builtin_trap();
    teltrace::CalibrationRandom random(1);
    if (calibration.Fit(random)) {
        const teltrace::CalibrationPoint& p = calibration.points[0];
        const teltrace::ImagePoint at = calibration.PixelOf(p.latitude, p.longitude);
        if (!std::isfinite(calibration.pixelsPerMinute) || !std::isfinite(at.x + at.y))
            __builtin_trap();
    }
    ChartCalibration again;
    teltrace::ReadCalibrationText(teltrace::CalibrationText(calibration), again);
    if (again.pointCount != calibration.pointCount) __builtin_trap();
    return 0;
}
