#include "core/display/InfoWindowPainter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kBaseWidth = 250;
constexpr int kBaseHeight = 390;
constexpr int kPaintWidth = 300;
constexpr Colour kBackground = Rgb(240, 240, 255);
constexpr Colour kLampGood = Rgb(0, 255, 0);
constexpr Colour kLampBad = Rgb(255, 0, 0);
constexpr int kLampLeft = 25;
constexpr int kLampSize = 10;
constexpr int kLampOffset = 5;
// The empty rows above the groups identity, measurements, GPS and auxiliary data.
constexpr int kLampRows[4] = {0, 6, 13, 19};
constexpr int kAuxRow = 20;
constexpr int kAuxPieceLength = 16;
constexpr int kAuxPiecePitch = 20;
constexpr std::string_view kColumnProbe = "Abcdefghijklmn :";

}  // namespace

WindowSize InfoWindowSize(int screenWidth, int screenHeight) {
    int w = screenWidth * 3 / 5;
    int h;
    if (w >= kBaseWidth) {
        w = kBaseWidth;
        h = kBaseHeight;
    } else {
        h = w * kBaseHeight / kBaseWidth;
    }
    const int s = screenHeight * 3 / 5;
    if (h > s) {
        w = w * s / h;
        h = s;
    }
    return {w, h + kInfoCaptionHeight};
}

double CalibrationShown(uint64_t calibrationMissing) {
    const int missing = std::popcount(calibrationMissing & 0xFFFFFFFFULL);
    return (32 - missing) * 100 * 0.03125;
}

void PaintInfoWindow(Canvas& canvas, const CurrentSondeRecord& r) {
    canvas.FillRect(0, 0, kPaintWidth, kBaseHeight, kBackground);
    canvas.SetTextBackground(kBackground);
    canvas.SetTextColour(Rgb(0, 0, 0));
    const TextExtent probe = canvas.MeasureText(kColumnProbe);
    const int vx = probe.width;
    const int rh = probe.height;

    canvas.SetDefaultPen();
    for (int i = 0; i < 4; ++i) {
        canvas.SetBrush((r.blockFlags >> i) & 1 ? kLampGood : kLampBad);
        const int top = kLampRows[i] * rh + kLampOffset;
        canvas.Ellipse(kLampLeft, top, kLampLeft + kLampSize, top + kLampSize);
    }

    auto row = [&](int n, std::string_view label, const std::string& value) {
        canvas.Text(0, n * rh, label);
        canvas.Text(vx, n * rh, value);
    };
    row(1, "Hardware", r.hardware);
    row(2, "Tx Frequency", Format("%1.3lfMHz", r.txfreq));
    std::string frame =
        r.frameOf != 0 ? Format("%d of %d", r.frame, r.frameOf) : Format("%d unltd", r.frame);
    // Bytes the Reed-Solomon code put right in the newest frame.
    if (r.rsCorrected > 0) AppendFormat(frame, " (%d fixed)", r.rsCorrected);
    row(3, "Frame", frame);
    row(4, "Date time", r.dateTime);
    std::string calibration = Format("%1.0lf%%", CalibrationShown(r.calibrationMissing));
    if (r.implausiblePoints > 0)
        AppendFormat(calibration, " (%d implausible)", r.implausiblePoints);
    row(5, "Calibration", calibration);
    // Measurements not known yet, or that the atmosphere does not allow, show as unknown; so
    // does what is derived from them.
    const bool pressureKnown = PlausibleAtmospheric(Atmospheric::Pressure, r.pressure);
    row(7, "Pressure", MeasurementText(Atmospheric::Pressure, r.pressure, 1, " hP"));
    row(8, "Pressure alt.",
        pressureKnown && std::isfinite(r.pressurealt) ? Format("%1.0lf m", r.pressurealt)
                                                      : std::string(kUnknownText));
    row(9, "Temperature",
        MeasurementText(Atmospheric::Temperature, r.temperature, 1,
                        "\xB0"
                        "C"));
    row(10, "Dew point", r.dewpoint);
    row(11, "Rel humidity", MeasurementText(Atmospheric::Humidity, r.relativehumidity, 0, "%"));
    row(12, "Rate of climb",
        std::isfinite(r.rateofclimb) ? Format("%1.1lf m/s", r.rateofclimb)
                                     : std::string(kUnknownText));
    row(14, "Gps latitude",
        r.latitude < 0 ? Format("%1.5lf\xB0"
                                "S",
                                std::fabs(r.latitude))
                       : Format("%1.5lf\xB0"
                                "N",
                                r.latitude));
    row(15, "Gps longitude",
        r.longitude < 0 ? Format("%1.5lf\xB0"
                                 "W",
                                 std::fabs(r.longitude))
                        : Format("%1.5lf\xB0"
                                 "E",
                                 r.longitude));
    row(16, "Gps altitude", Format("%1.0lfm ^%1.0lfm/s", r.altitude, r.vspeed));
    row(17, "Gps residual", Format("%1.0lf m", r.residual * 1000));
    row(18, "Gps wind", Format("%1.1lfm/s %1.0lf\xB0", r.windspeed, r.winddirection));
    if (r.auxWord != 0) {
        row(kAuxRow, "Aux data", Format("%016llX", static_cast<unsigned long long>(r.auxWord)));
    }
    if (!r.auxData.empty()) {
        canvas.Text(0, kAuxRow * rh, "Aux data");
        const size_t pieces = r.auxData.size() / kAuxPieceLength;
        for (size_t i = 0; i <= pieces; ++i) {
            const std::string piece =
                r.auxData.substr(std::min(i * kAuxPieceLength, r.auxData.size()), kAuxPieceLength);
            canvas.Text(vx, kAuxRow * rh + kAuxPiecePitch * static_cast<int>(i), piece);
        }
    }
}

}  // namespace teltrace
