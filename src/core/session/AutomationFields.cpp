#include "core/session/AutomationFields.h"

#include <cmath>

#include "core/decoders/common/PointMeasurements.h"
#include "core/model/DecoderMode.h"
#include "core/model/SondeStore.h"
#include "core/util/Calendar.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr double kMinDewPointHumidity = 3.0;
constexpr std::string_view kUndefined = "undef";
// The RS41's newest points may still wait for their PTU and auxiliary blocks: read three back.
constexpr int kRs41PointsBack = 3;

// A number, or nothing when it is not known.
SondeDataValue Number(double value) {
    if (!std::isfinite(value)) return std::monostate{};
    return value;
}

// The measurement of the newest point, 0.0 while nothing can be had (stopped, PTU check
// failed), nothing where it is not known or the atmosphere does not allow it.
SondeDataValue Measurement(const SondeStore& store, bool decoding, int32_t mode, int point,
                           Atmospheric quantity) {
    if (!decoding) return 0.0;
    if (mode == static_cast<int32_t>(DecoderMode::M10)) {
        const CurrentSondeRecord& r = store.record;
        const double value = quantity == Atmospheric::Pressure      ? r.pressure
                             : quantity == Atmospheric::Temperature ? r.temperature
                                                                    : r.relativehumidity;
        return PlausibleAtmospheric(quantity, value) ? Number(value) : std::monostate{};
    }
    if (point < 0 || !store.points.pointPtuOk[static_cast<size_t>(point)]) return 0.0;
    if (!MeasurementsPublished(store, point)) return std::monostate{};
    const Measurements m = PointMeasurements(store, mode, point);
    return m.Plausible(quantity) ? Number(m.Value(quantity)) : std::monostate{};
}

std::string DewPointText(const SondeStore& store, bool decoding, int32_t mode) {
    if (!decoding) return std::string(kUndefined);
    const int newest = store.points.pointCount - 1;
    const int point = mode == static_cast<int32_t>(DecoderMode::Rs41)
                          ? store.points.pointCount - kRs41PointsBack
                          : newest;
    const SondeDataValue t = Measurement(store, decoding, mode, point, Atmospheric::Temperature);
    const SondeDataValue rh = Measurement(store, decoding, mode, point, Atmospheric::Humidity);
    if (!std::holds_alternative<double>(t) || !std::holds_alternative<double>(rh) ||
        std::get<double>(rh) < kMinDewPointHumidity) {
        return std::string(kUndefined);
    }
    const auto dewPoint = DewPoint(std::get<double>(t), std::get<double>(rh));
    return dewPoint ? Format("%3.1lf", *dewPoint) : std::string(kUndefined);
}

std::string AuxiliaryText(const SondeStore& store, bool decoding, int32_t mode) {
    if (!decoding || mode != static_cast<int32_t>(DecoderMode::Rs41)) return {};
    const int point = store.points.pointCount - kRs41PointsBack;
    if (point < 0 || !store.points.pointAuxOk[static_cast<size_t>(point)]) return {};
    return PrintableText(store.points.pointAuxHex[static_cast<size_t>(point)]);
}

}  // namespace

SondeDataValue GetSondeData(const SondeStore& store, bool decoding, int32_t mode, int field) {
    const FlightValues& f = store.flight;
    const int newest = store.points.pointCount - 1;
    switch (field) {
        case 0:
            return Cp1252ToUtf8(f.sondeserial);
        case 1:
            return Number(f.lastGoodPosition.latitude);
        case 2:
            return Number(f.lastGoodPosition.longitude);
        case 3:
            return Number(f.lastGoodPosition.height);
        case 4:
            return Number(f.currentWind.direction);
        case 5:
            return Number(f.currentWind.speed);
        case 6: {
            const CalendarTime t = UtcCalendar(f.lastGoodPositionTime);
            return Format("%04d-%02d-%02d %02d:%02d:%02dUTC", t.year, t.month, t.day, t.hour,
                          t.minute, t.second);
        }
        case 7:
            return Cp1252ToUtf8(f.frequencyText);
        case 8:
            return Measurement(store, decoding, mode, newest, Atmospheric::Pressure);
        case 9:
            return Measurement(store, decoding, mode, newest, Atmospheric::Temperature);
        case 10:
            return Measurement(store, decoding, mode, newest, Atmospheric::Humidity);
        case 11:
            return DewPointText(store, decoding, mode);
        case 12:
            return Number(f.currentWind.climb);
        case 13:
            return static_cast<int16_t>(static_cast<uint16_t>(f.lastFrameNumber & 0xFFFF));
        case 14:
            return AuxiliaryText(store, decoding, mode);
        default:
            return std::monostate{};
    }
}

}  // namespace teltrace
