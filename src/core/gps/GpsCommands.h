// The commands that prepare the RS92 solution: "GPS arm" and "GPS post-process". Both ask for
// the launch data in one dialog, choose and load the orbit file, and pick the reference
// satellite; arming then hands every RS92 frame to the solution, the post-processing solves
// the stored flight at once. The dialogs are interfaces here, so that the rules run without a
// screen; the runner skips the dialog and loads the same way.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gps/Rs92GpsSolution.h"

namespace teltrace {

struct Settings;
struct SondeStore;
class SessionFiles;
class Clock;
class UiHost;

// A line of "launchsites.txt": "NAME: LAT LON HEIGHT" (the height is read and not used).
struct LaunchSite {
    std::string name;
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};
inline constexpr size_t kMaxLaunchSites = 32;
inline constexpr std::string_view kLaunchSitesFile = "launchsites.txt";

// Lines without a colon, or starting with one, are skipped; beyond 32 sites each further line
// takes the 32nd place.
std::vector<LaunchSite> ParseLaunchSites(std::istream& in);
std::vector<LaunchSite> ReadLaunchSites(const std::string& path);

// What the launch-data dialog ("GPS tracking - Launch data") shows and gives back.
struct LaunchDialogValues {
    double latitude = 0;
    double longitude = 0;
    double qnh = 1013.2;
    std::string dateText;  // YYYYMMDD
    int hour = 12;
    OrbitDataKind kind = OrbitDataKind::Almanac;
    int solutionMode = 0;
};

// The launch site of the settings, the standard QNH, the date and hour of the synoptic hour
// nearest `now`, the orbit kind and solution mode used last.
LaunchDialogValues InitialLaunchDialogValues(const Settings& settings, const Rs92GpsSolution& gps,
                                             int64_t now);

// The dialog itself: the values the user confirmed, or nothing when cancelled.
class LaunchDataDialog {
  public:
    virtual ~LaunchDataDialog() = default;
    virtual std::optional<LaunchDialogValues> Ask(const LaunchDialogValues& initial,
                                                  const std::vector<LaunchSite>& sites) = 0;
};

// The post-processing's progress, shown while it runs (0 .. 100). Update lets the interface
// handle its events and answers false when the user cancelled.
class ProgressDialog {
  public:
    virtual ~ProgressDialog() = default;
    virtual void Show() = 0;
    virtual bool Update(int percent) = 0;
    virtual void Close() = 0;
};

struct GpsCommandContext {
    Rs92GpsSolution& gps;
    SondeStore& store;
    Settings& settings;
    SessionFiles& files;
    UiHost& ui;
    const Clock& clock;
};

// The title of the orbit file chooser for a kind of orbit data.
std::string_view OrbitFileChooserTitle(OrbitDataKind kind);

// The dialog, the date check and the orbit file chooser: the launch data to load, or nothing
// when the command stops (cancelled, or the date refused with its message). A cancelled
// chooser leaves the file empty: the orbit table keeps what it holds.
std::optional<LaunchData> AskLaunchData(const GpsCommandContext& ctx, LaunchDataDialog& dialog,
                                        LaunchUse use);

// "GPS arm": a toggle; arming asks for the launch data first. A cancelled dialog or a failed
// load leaves tracking off.
void ArmGpsTracking(const GpsCommandContext& ctx, int32_t decoderMode, LaunchDataDialog& dialog);

enum class PostProcessResult { Done, Stopped, Cancelled };

// "GPS post-process" from the dialog.
PostProcessResult PostProcessGps(const GpsCommandContext& ctx, LaunchDataDialog& dialog,
                                 ProgressDialog* progress);
// The same from launch data given (the runner): loads them, removes the files of an earlier
// post-processing and solves every stored point. Stopped: the load failed (its message told).
PostProcessResult PostProcessGps(const GpsCommandContext& ctx, const LaunchData& launch,
                                 ProgressDialog* progress);

}  // namespace teltrace
