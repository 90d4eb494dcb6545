#include "core/gps/GpsCommands.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>

#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/DecoderMode.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr double kStandardQnh = 1013.2;
// Every this many points the post-processing shows its progress and lets the interface run.
constexpr int kProgressPoints = 50;

// The files an earlier post-processing or arming left under their fixed names.
constexpr std::string_view kOziTrackFile = "ozitrack.wpt";
constexpr std::string_view kPostProcessOldFiles[] = {"groundtrack.txt", "delta.txt", "sats.txt",
                                                     kOziTrackFile};

void RemoveInLogDirectory(const SessionFiles& files, std::string_view name) {
    std::remove(files.InLogDirectory(name).c_str());
}

PostProcessResult SolveStoredPoints(const GpsCommandContext& ctx, ProgressDialog* progress) {
    const int count = ctx.store.points.pointCount;
    if (progress) progress->Show();
    PostProcessResult result = PostProcessResult::Done;
    for (int i = 0; i < count; ++i) {
        if (i % kProgressPoints == 0 && i > 0) {
            ctx.ui.redrawAllViews();
            if (progress && !progress->Update(i * 100 / count)) {
                result = PostProcessResult::Cancelled;
                break;
            }
        }
        ctx.gps.PostProcessPoint(i);
    }
    // The track file of the last point solved is closed; it is named after that point's time.
    if (count > 0) {
        ctx.files.NameFilesAt(ctx.gps.PostProcessTime());
        ctx.files.CloseGpx();
        ctx.files.NameFilesAt(std::nullopt);
    }
    if (progress) progress->Close();
    ctx.ui.redrawAllViews();
    return result;
}

}  // namespace

std::vector<LaunchSite> ParseLaunchSites(std::istream& in) {
    const ClassicLocaleScope classic;
    std::vector<LaunchSite> sites;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        LaunchSite site;
        site.name = line.substr(0, colon);
        const int read = std::sscanf(line.c_str() + colon + 1, "%lf %lf %lf", &site.latitude,
                                     &site.longitude, &site.height);
        // A site is a place on the earth; a line that names none is ignored.
        if (read < 2 || !(std::fabs(site.latitude) <= 90) || !(std::fabs(site.longitude) <= 180))
            continue;
        if (sites.size() < kMaxLaunchSites) {
            sites.push_back(std::move(site));
        } else {
            sites.back() = std::move(site);
        }
    }
    return sites;
}

std::vector<LaunchSite> ReadLaunchSites(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return ParseLaunchSites(in);
}

LaunchDialogValues InitialLaunchDialogValues(const Settings& settings, const Rs92GpsSolution& gps,
                                             int64_t now) {
    LaunchDialogValues v;
    v.latitude = settings.launchLat;
    v.longitude = settings.launchLon;
    v.qnh = kStandardQnh;
    const std::string stem = SynopticFileName(now, "");
    v.dateText = stem.substr(0, 8);
    v.hour = std::atoi(stem.substr(8, 2).c_str());
    v.kind = gps.orbitKind;
    v.solutionMode = gps.solutionMode;
    return v;
}

std::string_view OrbitFileChooserTitle(OrbitDataKind kind) {
    switch (kind) {
        case OrbitDataKind::Almanac:
            return "Choose the topical GPS satellites SEM almanac file";
        case OrbitDataKind::Ephemeris:
            return "Choose the topical GPS satellites raw ephemeris file";
        case OrbitDataKind::Rinex:
            return "Choose the topical RINEX nav file";
    }
    return {};
}

std::optional<LaunchData> AskLaunchData(const GpsCommandContext& ctx, LaunchDataDialog& dialog,
                                        LaunchUse use) {
    const std::vector<LaunchSite> sites =
        ReadLaunchSites(ctx.files.InLogDirectory(kLaunchSitesFile));
    const std::optional<LaunchDialogValues> values =
        dialog.Ask(InitialLaunchDialogValues(ctx.settings, ctx.gps, ctx.clock.now()), sites);
    if (!values) return std::nullopt;
    if (use == LaunchUse::Arm) RemoveInLogDirectory(ctx.files, kOziTrackFile);
    if (!Rs92GpsSolution::LaunchDateValid(values->dateText)) {
        ctx.ui.messageBox("Launch date format is wrong");
        return std::nullopt;
    }
    LaunchData launch;
    launch.dateText = values->dateText;
    launch.hour = values->hour;
    launch.latitude = values->latitude;
    launch.longitude = values->longitude;
    launch.qnh = values->qnh;
    launch.kind = values->kind;
    launch.solutionMode = values->solutionMode;
    // The kind and mode are remembered even when the chooser is cancelled.
    ctx.gps.orbitKind = launch.kind;
    ctx.gps.solutionMode = launch.solutionMode;
    launch.orbitFile = ctx.ui
                           .chooseOpenFile(OrbitFileChooserTitle(launch.kind),
                                           ctx.settings.logDirectory, "All files (*.*)|*.*||")
                           .value_or("");
    return launch;
}

void ArmGpsTracking(const GpsCommandContext& ctx, int32_t decoderMode, LaunchDataDialog& dialog) {
    if (decoderMode == static_cast<int32_t>(DecoderMode::Rs80)) return;
    if (ctx.gps.gpsArmed) {
        ctx.gps.gpsArmed = 0;
        return;
    }
    if (const std::optional<LaunchData> launch = AskLaunchData(ctx, dialog, LaunchUse::Arm))
        ctx.gps.Arm(*launch);
}

PostProcessResult PostProcessGps(const GpsCommandContext& ctx, LaunchDataDialog& dialog,
                                 ProgressDialog* progress) {
    const std::optional<LaunchData> launch = AskLaunchData(ctx, dialog, LaunchUse::PostProcess);
    if (!launch) return PostProcessResult::Stopped;
    return PostProcessGps(ctx, *launch, progress);
}

PostProcessResult PostProcessGps(const GpsCommandContext& ctx, const LaunchData& launch,
                                 ProgressDialog* progress) {
    if (!ctx.gps.LoadLaunchData(launch, LaunchUse::PostProcess)) return PostProcessResult::Stopped;
    for (const std::string_view name : kPostProcessOldFiles)
        RemoveInLogDirectory(ctx.files, name);
    return SolveStoredPoints(ctx, progress);
}

}  // namespace teltrace
