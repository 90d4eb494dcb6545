#include "core/output/LiveGoogleEarth.h"

#include "core/interfaces/UiHost.h"
#include "core/model/Settings.h"

namespace teltrace {

namespace {
constexpr std::string_view kServerWorking = "Working...";
constexpr std::string_view kServerStopped = "Stopped.";
}  // namespace

LiveGoogleEarth::LiveGoogleEarth(Settings& settings, const FlightValues& flight, UiHost& ui)
    : document(settings, flight), server(document.text), settings_(settings), ui_(ui) {}

bool LiveGoogleEarth::On() const {
    return settings_.geServer != 0;
}

void LiveGoogleEarth::FixPublished(const DecodedFix& fix) {
    if (!On()) return;
    document.UpdateLiveDocument({fix.position.latitude, fix.position.longitude, fix.position.height,
                                 fix.speed, fix.direction, fix.climb, fix.pressure,
                                 fix.temperature});
}

bool LiveGoogleEarth::StartServer() {
    // The log and the (unused) root folder lie in the log directory.
    server.SetLogDirectory(settings_.logDirectory);
    serverRunning_ = server.Start(settings_.logDirectory, defaultDocument, port, timeoutMs) != 0;
    return serverRunning_;
}

void LiveGoogleEarth::ToggleServer() {
    settings_.geServer = settings_.geServer ? 0 : 1;
    if (settings_.geServer && !serverRunning_) {
        // A failed start is in the server's log; the setting stays on.
        StartServer();
        ui_.setStatusText(kServerWorking);
    } else if (!settings_.geServer && serverRunning_) {
        StopServer();
        ui_.setStatusText(kServerStopped);
    }
}

void LiveGoogleEarth::StartIfEnabled() {
    if (settings_.geServer && !serverRunning_ && StartServer()) document.Clear();
}

void LiveGoogleEarth::StopServer() {
    if (!serverRunning_) return;
    server.Shutdown();
    serverRunning_ = false;
}

}  // namespace teltrace
