#include "core/session/Exports.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include "core/decoders/DecoderRegistry.h"
#include "core/interfaces/UiHost.h"
#include "core/model/AnalogueRecords.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/session/Document.h"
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

// The save dialog, then the file created anew; a file that cannot be created is skipped.
void SaveExport(CTeltraceDoc& doc, UiHost& ui, std::string_view suffix, const std::string& text) {
    const std::optional<std::string> path =
        ui.chooseSaveFile(kSaveTitle, DefaultExportPath(doc, suffix), "", "");
    if (!path) return;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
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

void ExportParameters(CTeltraceDoc& doc, UiHost& ui) {
    SaveExport(doc, ui, "_metdata.txt", ParameterExportText(doc.settings, doc.store, doc.analogue));
}

void ExportHeightProfile(CTeltraceDoc& doc, UiHost& ui) {
    SaveExport(doc, ui, "_profile.txt", HeightProfileText(doc.store));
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
