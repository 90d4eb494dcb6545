#include "core/util/NumericHelpers.h"

#include <array>
#include <cmath>

#include "core/util/Calendar.h"
#include "core/util/Text.h"
#include "core/util/Thermodynamics.h"

namespace teltrace {

namespace {

constexpr uint16_t kCrcPolynomial = 0x1021;

constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? (crc << 1) ^ kCrcPolynomial : crc << 1;
        }
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

// Built once, at compile time.
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr double kRadToDeg = 57.29577951289617;

// WGS-84
constexpr double kSemiMajor = 6378137.0;
constexpr double kSemiMinor = 6356752.314245180;
constexpr double kEccentricitySq = 0.006694379990141124;
constexpr double kSecondEccentricitySq = 0.006739496742276239;

// Standard atmosphere layers.
constexpr double kSeaLevelPressure = 1013.25;
constexpr double kTropopauseHeight = 11000.0;
constexpr double kTropopausePressure = 226.3202;
constexpr double kTropopausePressureLimit = 226.32;
constexpr double kStratosphereHeight = 20000.0;
constexpr double kStratospherePressure = 54.749;
constexpr double kTroposphereScale = 44330.8;
constexpr double kTroposphereExponent = 0.190263;
constexpr double kIsothermalScale = 6341.624;
constexpr double kStratosphereScale = 216650.0;
constexpr double kStratosphereExponent = -0.0292173;
constexpr double kMaxPressureAltitude = 40000.0;

// The dew point is the Magnus form of the saturation vapour pressure (Thermodynamics.h).
constexpr double kMinDewPointHumidity = 3.0;

struct Range {
    double low, high;
};
// Indexed by Atmospheric.
constexpr Range kAtmosphere[] = {{0.0, 1100.0}, {-100.0, 60.0}, {0.0, 110.0}};

}  // namespace

uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFF]);
}

uint16_t Crc16UpdateBitwise(uint16_t crc, uint8_t byte) {
    unsigned value = crc ^ (unsigned{byte} << 8);
    for (int bit = 0; bit < 8; ++bit) {
        value = (value & 0x8000) ? (value << 1) ^ kCrcPolynomial : value << 1;
    }
    return static_cast<uint16_t>(value);
}

uint16_t Crc16(const uint8_t* data, size_t count, uint16_t start) {
    uint16_t crc = start;
    for (size_t i = 0; i < count; ++i)
        crc = Crc16Update(crc, data[i]);
    return crc;
}

bool BlockCheckGood(const uint8_t* data, size_t count) {
    const uint16_t stored = static_cast<uint16_t>(data[count] | data[count + 1] << 8);
    return Crc16(data, count) == stored;
}

Geodetic EcefToGeodetic(double x, double y, double z) {
    const double p = std::sqrt(x * x + y * y);
    const double theta = std::atan2(z * kSemiMajor, p * kSemiMinor);
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);
    const double lat =
        std::atan2(z + kSecondEccentricitySq * kSemiMinor * sinTheta * sinTheta * sinTheta,
                   p - kEccentricitySq * kSemiMajor * cosTheta * cosTheta * cosTheta);
    const double lon = std::atan2(y, x);
    const double sinLat = std::sin(lat);
    const double n = kSemiMajor / std::sqrt(1.0 - kEccentricitySq * sinLat * sinLat);
    return {lat * kRadToDeg, lon * kRadToDeg, p / std::cos(lat) - n};
}

LocalVelocity EcefVelocityToLocal(double vx, double vy, double vz, double latitudeDeg,
                                  double longitudeDeg) {
    const double lat = latitudeDeg / kRadToDeg;
    const double lon = longitudeDeg / kRadToDeg;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double sinLon = std::sin(lon), cosLon = std::cos(lon);
    LocalVelocity local;
    local.east = -sinLon * vx + cosLon * vy;
    local.north = -sinLat * cosLon * vx - sinLat * sinLon * vy + cosLat * vz;
    local.up = cosLat * cosLon * vx + cosLat * sinLon * vy + sinLat * vz;
    return local;
}

Ecef GeodeticToEcef(const Ellipsoid& e, double lat, double lon, double h) {
    const double sinLat = std::sin(lat);
    const double n = e.semiMajor / std::sqrt(1.0 - e.eccentricitySq * sinLat * sinLat);
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1.0 - e.eccentricitySq) + h) * sinLat};
}

double PressureFromHeight(double h) {
    if (h <= kTropopauseHeight) {
        return kSeaLevelPressure *
               std::pow(1.0 - h / kTroposphereScale, 1.0 / kTroposphereExponent);
    }
    if (h < kStratosphereHeight) {
        return kTropopausePressure * std::exp(-(h - kTropopauseHeight) / kIsothermalScale);
    }
    return kStratospherePressure * std::pow(1.0 + (h - kStratosphereHeight) / kStratosphereScale,
                                            1.0 / kStratosphereExponent);
}

double PressureAltitude(double p) {
    double h;
    if (p >= kTropopausePressureLimit) {
        h = kTroposphereScale * (1.0 - std::pow(p / kSeaLevelPressure, kTroposphereExponent));
    } else if (p > kStratospherePressure) {
        h = kTropopauseHeight - kIsothermalScale * std::log(p / kTropopausePressure);
    } else if (p > 0) {
        h = kStratosphereHeight +
            kStratosphereScale * (std::pow(p / kStratospherePressure, kStratosphereExponent) - 1.0);
    } else {
        return 0;
    }
    return (h < 0 || h > kMaxPressureAltitude) ? 0 : h;
}

Reading ClassifyAtmospheric(Atmospheric quantity, double value) {
    if (std::isnan(value)) return Reading::Unknown;
    const Range& r = kAtmosphere[static_cast<size_t>(quantity)];
    return value >= r.low && value <= r.high ? Reading::Plausible : Reading::Impossible;
}

std::string MeasurementText(Atmospheric quantity, double value, int decimals,
                            std::string_view unit) {
    if (!PlausibleAtmospheric(quantity, value)) return std::string(kUnknownText);
    std::string text = Format("%.*f", decimals, value);
    text += unit;
    return text;
}

std::string MeasurementField(Atmospheric quantity, double value, int width, int decimals) {
    if (!PlausibleAtmospheric(quantity, value)) return std::string(static_cast<size_t>(width), ' ');
    return Format("%*.*f", width, decimals, value);
}

std::optional<double> DewPoint(double t, double rh) {
    if (!PlausibleAtmospheric(Atmospheric::Temperature, t) ||
        !PlausibleAtmospheric(Atmospheric::Humidity, rh)) {
        return std::nullopt;
    }
    if (rh < kMinDewPointHumidity) return std::nullopt;
    const double gamma = std::log(rh / 100.0) + kMagnusB * t / (kMagnusC + t);
    return kMagnusC * gamma / (kMagnusB - gamma);
}

std::string DewPointText(double t, double rh) {
    const auto dew = DewPoint(t, rh);
    return dew ? Format(
                     "%3.1lf\xB0"
                     "C",
                     *dew)
               : std::string(kUnknownText);
}

double JulianDate(int year, int month, int day, int hour, int minute, double second) {
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + 2 -
           year / 100 + year / 400 - 1524.5 + (hour + (minute + second / 60.0) / 60.0) / 24.0;
}

CalendarDate CalendarFromDublinDate(double d) {
    d += 0.5;
    double i = std::floor(d);
    double f = d - i;
    if (f == 1.0) {
        i += 1;
        f = 0;
    }
    if (i >= -115859) {
        const double a = std::floor(i / 36524.25 + 0.99835726) + 14;
        i = i + a - std::floor(a / 4.0) + 1;
    }
    const double yy = std::floor(i / 365.25 + 0.802601);
    const double c = i - std::floor(yy * 365.25 + 0.750001) + 416;
    const double g = std::floor(c / 30.6001);
    CalendarDate out;
    out.month = static_cast<int>(g > 13.5 ? g - 13 : g - 1);
    out.year = static_cast<int>(yy + 1899 + (out.month < 2.5 ? 1 : 0));
    if (out.year <= 0) out.year -= 1;
    out.day = c - std::floor(g * 30.6001) + f;
    return out;
}

std::string FileNameSafe(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        const bool printable = byte > 0x20 && byte < 0x7F;
        if (!printable || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|') {
            c = '_';
        }
    }
    // A name made only of dots (".", "..") would name a folder.
    if (!out.empty() && out.find_first_not_of('.') == std::string::npos)
        out.assign(out.size(), '_');
    return out;
}

std::string SynopticFileName(int64_t t, std::string_view serial) {
    const CalendarTime utc = UtcCalendar(t);
    const double j = JulianDate(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    const double whole = std::floor(j);
    const double g = j - whole;
    double synoptic;
    if (g < 0.125) {
        synoptic = whole;
    } else if (g < 0.375) {
        synoptic = whole + 0.25;
    } else if (g < 0.625) {
        synoptic = whole + 0.5;
    } else if (g < 0.875) {
        synoptic = whole + 0.75;
    } else {
        synoptic = whole + 1.0;
    }
    const CalendarDate date = CalendarFromDublinDate(synoptic - kDublinEpochJulianDate);
    const double dayWhole = std::floor(date.day);
    const int hour = static_cast<int>(std::floor((date.day - dayWhole) * 24.0 + 0.5));
    return Format("%04d%02d%02d%02dZ_%s.txt", date.year, date.month, static_cast<int>(dayWhole),
                  hour, FileNameSafe(serial).c_str());
}

double Median7(const double* values, int i) {
    double v[7];
    for (int k = 0; k < 7; ++k)
        v[k] = values[i - 3 + k];
    for (int pass = 0; pass < 8; ++pass) {
        for (int k = 0; k < 6; ++k) {
            if (v[k] > v[k + 1]) {
                const double swap = v[k];
                v[k] = v[k + 1];
                v[k + 1] = swap;
            }
        }
    }
    return v[3];
}

double IntPower(double x, int n) {
    double result = 1.0;
    const int count = n < 0 ? -n : n;
    for (int k = 0; k < count; ++k)
        result *= x;
    return n < 0 ? 1.0 / result : result;
}

}  // namespace teltrace
