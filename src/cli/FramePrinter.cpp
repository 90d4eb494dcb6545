#include "cli/FramePrinter.h"

#include <bit>
#include <cmath>
#include <span>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/SampleDecoder.h"
#include "core/decoders/common/PointMeasurements.h"
#include "core/session/Document.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

// The JSON keys of the measured quantities, indexed by Atmospheric.
constexpr const char* kQuantityKeys[] = {"pressure", "temperature", "humidity"};

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char c : Cp1252ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            AppendFormat(out, "\\u%04x", byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void AppendJsonNumber(std::string& out, const char* key, double value, int decimals) {
    AppendFormat(out, ",\"%s\":", key);
    if (std::isfinite(value)) {
        AppendFormat(out, "%.*f", decimals, value);
    } else {
        out += "null";
    }
}

// The point's GPS time in ms: the M10/M20 decoder keeps its own; the others' unsigned count.
uint32_t PointTowMs(const CTeltraceDoc& doc, int i) {
    if (const SampleDecoder* decoder = doc.DecoderFor(doc.settings.decode)) {
        if (const std::optional<double> own = decoder->PointTimeOfWeekMs(i))
            return static_cast<uint32_t>(std::llround(*own));
    }
    return static_cast<uint32_t>(doc.store.points.pointGpsTowMs[i]);
}

struct PointView {
    int frame;
    bool status, ptu, gpsTime, gpsRaw, position, aux, published;
    uint32_t towMs;
    int hours, minutes;
    double seconds;
};

std::span<const AnalogueChannel> AnalogueChannels(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    if (family && !family->analogueChannels.empty()) return family->analogueChannels;
    return FamilyOf(DecoderMode::Rs80).analogueChannels;
}

PointView ViewOf(const CTeltraceDoc& doc, int i) {
    const PointHistory& p = doc.store.points;
    PointView v{};
    v.frame = p.pointFrameNumber[i];
    v.status = p.pointStatusOk[i];
    v.ptu = p.pointPtuOk[i];
    v.gpsTime = p.pointGpsTimeOk[i];
    v.gpsRaw = p.pointGpsRawOk[i];
    v.position = p.pointPositionOk[i];
    v.aux = p.pointAuxOk[i];
    v.published = MeasurementsPublished(doc.store, i);
    v.towMs = PointTowMs(doc, i);
    const double secondsOfDay = (v.towMs % 86400000) / 1000.0;
    v.hours = static_cast<int>(secondsOfDay / 3600);
    v.minutes = static_cast<int>((secondsOfDay - v.hours * 3600) / 60);
    v.seconds = secondsOfDay - v.hours * 3600 - v.minutes * 60;
    return v;
}

}  // namespace

int CalibrationPercent(uint64_t missing, int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    const int awaited = family ? family->calibrationFragments : kDefaultCalibrationFragments;
    const int received = awaited - std::popcount(missing & ((uint64_t{1} << awaited) - 1));
    return received * 100 / awaited;
}

std::string PointJson(const CTeltraceDoc& doc, int i) {
    const PointHistory& p = doc.store.points;
    const PointView v = ViewOf(doc, i);
    std::string out;
    AppendFormat(out, "{\"point\":%d,\"frame\":%d,\"serial\":", i, v.frame);
    AppendJsonString(out, p.pointSerial[static_cast<size_t>(i)]);
    if (!doc.store.flight.sentSerial.empty()) {
        out += ",\"sonde_serial\":";
        AppendJsonString(out, doc.store.flight.sentSerial);
    }
    AppendFormat(out,
                 ",\"status_ok\":%d,\"ptu_ok\":%d,\"gps_time_ok\":%d,\"gps_raw_ok\":%d,"
                 "\"position_ok\":%d,\"aux_ok\":%d",
                 v.status, v.ptu, v.gpsTime, v.gpsRaw, v.position, v.aux);
    if (v.gpsTime) {
        AppendFormat(out, ",\"tow_ms\":%u,\"time\":\"%02d:%02d:%06.3f\"", v.towMs, v.hours,
                     v.minutes, v.seconds);
    }
    if (v.position) {
        AppendJsonNumber(out, "lat", p.pointLat[i], 6);
        AppendJsonNumber(out, "lon", p.pointLon[i], 6);
        AppendJsonNumber(out, "alt", p.pointHeight[i], 2);
        AppendJsonNumber(out, "wind_dir", p.pointWindDir[i], 2);
        AppendJsonNumber(out, "wind_speed", p.pointWindSpeed[i], 3);
        AppendJsonNumber(out, "climb", p.pointClimb[i], 3);
    }
    if (v.published) {
        // A value the atmosphere does not allow is no data: null, like one not known.
        const Measurements m = PointMeasurements(doc.store, doc.settings.decode, i);
        for (const Atmospheric q : kMeasuredQuantities)
            AppendJsonNumber(out, kQuantityKeys[static_cast<size_t>(q)],
                             m.Plausible(q) ? m.Value(q) : kUnknownValue, 3);
    }
    if (const int16_t corrected = p.pointRsCorrected[static_cast<size_t>(i)]; corrected > 0)
        AppendFormat(out, ",\"rs_corrected\":%d", corrected);
    if (v.aux) {
        out += ",\"aux\":";
        AppendJsonString(out, p.pointAuxHex[static_cast<size_t>(i)]);
    }
    AppendFormat(out, ",\"calibration\":%d",
                 CalibrationPercent(doc.store.calibration.calibrationMissing, doc.settings.decode));
    // The flight's count of points with impossible values, once there is one.
    if (const int32_t implausible = doc.store.flight.implausiblePoints; implausible > 0)
        AppendFormat(out, ",\"implausible\":%d", implausible);
    out += "}";
    return out;
}

std::string PointText(const CTeltraceDoc& doc, int i) {
    const PointHistory& p = doc.store.points;
    const PointView v = ViewOf(doc, i);
    // A serial from the air may hold any byte: none may steer the terminal or split the line.
    const std::string serial = PrintableText(p.pointSerial[static_cast<size_t>(i)]);
    std::string out = Format("%5d %-9s %c%c%c%c%c%c", v.frame, serial.c_str(), v.status ? 'S' : '-',
                             v.ptu ? 'P' : '-', v.gpsTime ? 'T' : '-', v.gpsRaw ? 'R' : '-',
                             v.position ? 'X' : '-', v.aux ? 'A' : '-');
    if (v.gpsTime) AppendFormat(out, " %02d:%02d:%04.1f", v.hours, v.minutes, v.seconds);
    if (v.position) {
        AppendFormat(out, " %9.5f %10.5f %7.0fm %5.1fm/s %3.0f%c", p.pointLat[i], p.pointLon[i],
                     p.pointHeight[i], p.pointWindSpeed[i], p.pointWindDir[i], kDegreeSign);
    }
    if (v.published) {
        const Measurements m = PointMeasurements(doc.store, doc.settings.decode, i);
        AppendFormat(out, " %6shPa %6s%cC %3s%%",
                     MeasurementText(Atmospheric::Pressure, m.pressure, 1).c_str(),
                     MeasurementText(Atmospheric::Temperature, m.temperature, 1).c_str(),
                     kDegreeSign, MeasurementText(Atmospheric::Humidity, m.humidity, 0).c_str());
    } else {
        AppendFormat(
            out, " cal %d%%",
            CalibrationPercent(doc.store.calibration.calibrationMissing, doc.settings.decode));
    }
    return Cp1252ToUtf8(out);
}

std::string AnalogueRecordJson(const CTeltraceDoc& doc, int i) {
    std::string out = Format("{\"record\":%d", i);
    for (const AnalogueChannel& c : AnalogueChannels(doc.settings.decode))
        AppendJsonNumber(out, c.name, (doc.analogue.*c.record)[static_cast<size_t>(i)], 1);
    out += "}";
    return out;
}

std::string AnalogueRecordText(const CTeltraceDoc& doc, int i) {
    std::string out = Format("%5d", i);
    for (const AnalogueChannel& c : AnalogueChannels(doc.settings.decode))
        AppendFormat(out, " %s %4.0lf", c.name, (doc.analogue.*c.record)[static_cast<size_t>(i)]);
    return out;
}

void FramePrinter::AnalogueRecordAdded(int index) {
    ++frames_;
    if (!out_) return;
    const std::string line =
        json_ ? AnalogueRecordJson(doc_, index) : AnalogueRecordText(doc_, index);
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void FramePrinter::PointAdded(int index) {
    ++frames_;
    if (!out_) return;
    const std::string line = json_ ? PointJson(doc_, index) : PointText(doc_, index);
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

}  // namespace teltrace
