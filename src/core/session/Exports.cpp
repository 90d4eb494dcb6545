#include "core/session/Exports.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "core/decoders/DecoderRegistry.h"
#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/interfaces/UiHost.h"
#include "core/model/AnalogueRecords.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/session/Document.h"
#include "core/util/LinearSolve.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "core/util/TimeOfWeek.h"

namespace teltrace {

namespace {

constexpr std::string_view kSaveTitle = "Save As";

bool ExportsPtuChannels(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    return family && family->exportsPtuChannels;
}
bool ExportsMedians(int32_t mode) {
    const FamilyDescriptor* family = FindFamily(mode);
    return family && family->exportsMedians;
}

std::string DefaultExportPath(const CTeltraceDoc& doc, std::string_view suffix) {
    return doc.settings.logDirectory + doc.store.flight.missiondatetime + "_" +
           doc.store.flight.sondeserial + std::string(suffix);
}

// The save dialog, then the file created anew; a file that cannot be created is skipped. The
// text is made only once a name is chosen, as the calibration's changes the store.
void SaveExport(CTeltraceDoc& doc, UiHost& ui, std::string_view suffix,
                const std::function<std::string()>& text) {
    const std::optional<std::string> path =
        ui.chooseSaveFile(kSaveTitle, DefaultExportPath(doc, suffix), "", "");
    if (!path) return;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (out) out << text();
}

constexpr int kExportedImageBytes = 512;
constexpr int kImageBytesPerLine = 16;
constexpr int kCoefficientRecords = 66;
constexpr int kFirstCoefficientRecord = 64;
constexpr int kCoefficientRecordBytes = 5;
// The fit takes the points below this pressure (hPa) and ends at the first one above it.
constexpr double kFitTopPressure = 100;
constexpr int kFitDegree = 5;

// The month names of the listing's header, by month number.
constexpr const char* kMonthNames[] = {"Nil", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kHeadingLines = 4;
constexpr size_t kRowColumns = 36;
// The listing's wind columns, seven characters each after pressure, height, temperature, dew
// point, humidity and mixing ratio: direction (degrees) and speed (knots).
constexpr size_t kColumnWidth = 7;
constexpr size_t kDirectionColumn = 6 * kColumnWidth;
constexpr size_t kSpeedColumn = 7 * kColumnWidth;
constexpr double kMetresPerSecondPerKnot = 0.514444;
constexpr double kMostWindSpeed = 200;  // m/s

double ColumnValue(const std::string& line, size_t column) {
    if (line.size() <= column) return kUnknownValue;
    double value = 0;
    const std::string field = line.substr(column, kColumnWidth);
    return std::sscanf(field.c_str(), "%lf", &value) == 1 ? value : kUnknownValue;
}

// The row's wind, when both its columns hold a possible one.
std::pair<double, double> PublishedWind(const std::string& line) {
    const double direction = ColumnValue(line, kDirectionColumn);
    const double speed = ColumnValue(line, kSpeedColumn) * kMetresPerSecondPerKnot;
    if (!(direction >= 0 && direction <= 360 && speed >= 0 && speed < kMostWindSpeed))
        return {kUnknownValue, kUnknownValue};
    return {direction, speed};
}

// "Observations at 12Z 14 Dec 2026" for "2026121412Z"; nothing without a month number.
std::optional<std::string> PublishedHeader(const std::string& missiondatetime) {
    if (missiondatetime.size() < 11) return std::nullopt;
    int month = -1;
    if (std::sscanf(missiondatetime.substr(4, 2).c_str(), "%d", &month) != 1 || month < 0 ||
        month > 12) {
        return std::nullopt;
    }
    return "Observations at " + missiondatetime.substr(8, 3) + " " + missiondatetime.substr(6, 2) +
           " " + kMonthNames[month] + " " + missiondatetime.substr(0, 4);
}

}  // namespace

std::string ParameterExportText(const Settings& settings, const SondeStore& store,
                                const AnalogueRecords& r) {
    std::string text;
    if (ExportsMedians(settings.decode)) {
        for (int i = 0; i < r.medianCount && i < kAnalogueRecordCapacity; ++i) {
            const auto at = static_cast<size_t>(i);
            AppendFormat(text, "%10.3lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf\n", r.medianK1[at],
                         r.medianTs[at], r.medianP[at], r.medianK2[at], r.medianT[at],
                         r.medianU[at]);
        }
        return text;
    }
    if (!ExportsPtuChannels(settings.decode)) return text;
    const PointHistory& pts = store.points;
    for (int n = 0; n < pts.pointCount; ++n) {
        if (!settings.crcIgnore && !(pts.pointStatusOk[n] && pts.pointPtuOk[n])) continue;
        const ChannelSet& c = pts.pointPtuRaw[static_cast<size_t>(n)];
        const double reference = c[7];
        const double span = c[3] - reference;
        if (span == 0) continue;
        AppendFormat(text, "%5d T %1.3lf U %1.3lf U %1.3lf P %1.3lf\n", pts.pointFrameNumber[n],
                     (c[0] - reference) / span, (c[1] - reference) / span,
                     (c[2] - reference) / span, (c[5] - reference) / span);
    }
    return text;
}

std::string HeightProfileText(const SondeStore& store) {
    std::string text;
    const PointHistory& pts = store.points;
    for (int n = 0; n < pts.pointCount; ++n) {
        const double residual = pts.pointResidual[n];
        const double height = pts.pointHeight[n];
        if (!(residual > 0 && residual < 1 && height > 0 && height < 40000)) continue;
        const TimeOfWeek time = SplitTimeOfWeek(static_cast<uint32_t>(pts.pointGpsTowMs[n]));
        AppendFormat(text, "%s %6.3lfm\n", WeekdayTimeText(time).c_str(), height);
    }
    return text;
}

bool ParameterExportEnabled(const CTeltraceDoc& doc) {
    if (ExportsMedians(doc.settings.decode)) return doc.analogue.medianCount > 0;
    return ExportsPtuChannels(doc.settings.decode) && doc.store.points.pointCount > 0;
}

bool HeightProfileExportEnabled(const CTeltraceDoc& doc) {
    return ExportsPtuChannels(doc.settings.decode) && doc.store.points.pointLat[0] != 0;
}

bool CalibrationExportEnabled(const CTeltraceDoc& doc) {
    return ExportsPtuChannels(doc.settings.decode) && doc.store.points.pointCount > 0;
}

void ExportParameters(CTeltraceDoc& doc, UiHost& ui) {
    SaveExport(doc, ui, "_metdata.txt",
               [&doc] { return ParameterExportText(doc.settings, doc.store, doc.analogue); });
}

void ExportHeightProfile(CTeltraceDoc& doc, UiHost& ui) {
    SaveExport(doc, ui, "_profile.txt", [&doc] { return HeightProfileText(doc.store); });
}

void ExportCalibration(CTeltraceDoc& doc, UiHost& ui) {
    if (!ExportsPtuChannels(doc.settings.decode)) return;
    const bool fits = doc.store.published.count > 0;
    SaveExport(doc, ui, "_calibration.txt", [&doc] { return CalibrationExportText(doc.store); });
    if (fits) doc.UpdateAllViews();
}

std::optional<std::array<double, 6>> FitPublicTemperature(const SondeStore& store) {
    constexpr size_t kTerms = kFitDegree + 1;
    std::array<std::array<double, kTerms + 1>, kTerms> normal{};
    const PublishedSounding& pub = store.published;
    const PointHistory& pts = store.points;
    const int levels = std::min(pub.count, kPublishedCapacity);
    for (int n = 0; n < pts.pointCount; ++n) {
        const double r = Rs92TemperatureRatio(store.calibration, pts.pointPtuRaw[n]);
        if (!pts.pointPtuOk[n]) continue;
        const double p = Rs92PressureOf(store, n);
        if (!(p > kFitTopPressure)) break;
        if (levels < 1 || !(p < pub.pressure[0]) || !std::isfinite(r)) continue;
        int k = 1;
        while (k < levels - 1 && !(p >= pub.pressure[static_cast<size_t>(k)]))
            ++k;
        // The last level never serves as a bracket's upper end.
        if (k < 1 || k > levels - 2) continue;
        const auto below = static_cast<size_t>(k - 1), above = static_cast<size_t>(k);
        const double t = pub.temperature[below] +
                         (p - pub.pressure[below]) / (pub.pressure[above] - pub.pressure[below]) *
                             (pub.temperature[above] - pub.temperature[below]);
        for (size_t i = 0; i < kTerms; ++i) {
            const double ri = IntPower(r, static_cast<int>(i));
            normal[i][kTerms] += ri * t;
            for (size_t j = 0; j < kTerms; ++j)
                normal[i][j] += ri * IntPower(r, static_cast<int>(j));
        }
    }
    return SolveLinearSystem<kTerms>(normal);
}

std::string CalibrationExportText(SondeStore& store) {
    std::string text;
    const CalibrationStore& cal = store.calibration;
    for (int i = 0; i < kExportedImageBytes; ++i) {
        AppendFormat(text, "%02X ", cal.Byte(i));
        if (i % kImageBytesPerLine == kImageBytesPerLine - 1) text += '\n';
    }
    text += '\n';
    for (int j = 0; j < kCoefficientRecords; ++j) {
        const int at = kFirstCoefficientRecord + kCoefficientRecordBytes * j;
        AppendFormat(text, "%3d %12.6f\n", cal.Byte(at), static_cast<double>(cal.Single(at + 1)));
    }
    if (store.published.count > 0) {
        text += "\nPublic data loaded\nPolynomial coefficients of temperature\n";
        if (const std::optional<std::array<double, 6>> k = FitPublicTemperature(store)) {
            for (size_t i = 0; i < k->size(); ++i)
                AppendFormat(text, "%1d %lf\n", static_cast<int>(i), (*k)[i]);
            store.calibration.publicTemperature = *k;
        } else {
            for (size_t i = 0; i < 6; ++i)
                AppendFormat(text, "%1d %s\n", static_cast<int>(i),
                             std::string(kUnknownText).c_str());
        }
    }
    return text;
}

bool ReadPublishedSounding(SondeStore& store, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::optional<std::string> header = PublishedHeader(store.flight.missiondatetime);
    if (!header) return true;
    std::string line;
    bool found = false;
    while (!found && std::getline(in, line))
        found = line.find(*header) != std::string::npos;
    if (!found) return true;
    for (int i = 0; i < kHeadingLines && std::getline(in, line); ++i) {
    }
    PublishedSounding& pub = store.published;
    pub.count = 0;
    const ClassicLocaleScope classic;
    while (std::getline(in, line)) {
        double pressure = 0, temperature = 0, dewPoint = 0;
        int height = 0, humidity = 0;
        const std::string row = line.substr(0, kRowColumns);
        const int values = std::sscanf(row.c_str(), "%lf %d %lf %lf %d", &pressure, &height,
                                       &temperature, &dewPoint, &humidity);
        if (values != 5 && values != 3) break;
        const auto at = static_cast<size_t>(pub.count);
        pub.pressure[at] = pressure;
        pub.temperature[at] = temperature;
        pub.humidity[at] = values == 5 ? humidity : 0;
        std::tie(pub.windDirection[at], pub.windSpeed[at]) = PublishedWind(line);
        pub.count = std::min(pub.count + 1, kPublishedLastLevel);
    }
    return true;
}

void LoadPublishedSounding(CTeltraceDoc& doc) {
    if (ReadPublishedSounding(doc.store, doc.settings.logDirectory + "published.txt"))
        doc.UpdateAllViews();
}

bool ReadGroundTrack(SondeStore& store, UiHost& ui, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    PointHistory& pts = store.points;
    pts.pointCount = 0;
    const ClassicLocaleScope classic;
    for (std::string line; std::getline(in, line);) {
        int number = 0;
        double latitude = 0, longitude = 0, height = 0, quality = 0;
        if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf", &number, &latitude, &longitude, &height,
                        &quality) != 5) {
            continue;
        }
        const int n = pts.pointCount;
        pts.pointLat[n] = latitude;
        pts.pointLon[n] = longitude;
        pts.pointHeight[n] = height;
        pts.pointResidual[n] = quality;
        pts.pointStatusOk[n] = pts.pointPtuOk[n] = pts.pointGpsTimeOk[n] = pts.pointGpsRawOk[n] = 1;
        if (n < kLastPointIndex) {
            ++pts.pointCount;
        } else {
            ui.messageBox("too many data lines");
        }
    }
    return true;
}

void LoadGroundTrack(CTeltraceDoc& doc, UiHost& ui) {
    const std::optional<std::string> path = ui.chooseOpenFile(
        "Open", doc.settings.logDirectory, "Ground Track Files (ground*.txt)|ground*.txt||");
    if (path) ReadGroundTrack(doc.store, ui, *path);
}

}  // namespace teltrace
