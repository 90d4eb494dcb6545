// The Google Earth outputs of the document: the live KML document, the HTTP server that
// hands it out and the "Live G-E server" toggle that starts and stops it. Owned by the
// document; used on the main thread (the server's own threads only read the live text).
#pragma once

#include <string>

#include "core/model/FixPublisher.h"
#include "core/output/CHTTPServer.h"
#include "core/output/LiveKmlDocument.h"

namespace teltrace {

struct Settings;
struct FlightValues;
class UiHost;

inline constexpr int kLiveServerPort = 4190;
inline constexpr int kLiveServerTimeoutMs = 10 * 1000;
inline constexpr const char* kLiveServerDefaultDocument = "aerimark_google.kml";

class LiveGoogleEarth final : public FixSubscriber {
  public:
    LiveGoogleEarth(Settings& settings, const FlightValues& flight, UiHost& ui);

    // The server's settings: not persisted, no dialog; the runner may change them before a
    // start. The bind address is loopback unless chosen otherwise.
    int port = kLiveServerPort;
    int timeoutMs = kLiveServerTimeoutMs;
    std::string defaultDocument = kLiveServerDefaultDocument;

    // Whether the decoders rebuild the live document (the GEserver setting).
    bool On() const;
    // A decoded fix rebuilds the live document while the setting is on.
    void FixPublished(const DecodedFix& fix) override;
    // "Live G-E server": flips the setting and starts or stops the server.
    void ToggleServer();
    // At program start with the setting on: start, and begin with an empty document.
    void StartIfEnabled();
    // At program exit.
    void StopServer();
    bool ServerRunning() const { return serverRunning_; }

    LiveKmlDocument document;
    CHTTPServer server;

  private:
    bool StartServer();

    Settings& settings_;
    UiHost& ui_;
    bool serverRunning_ = false;
};

}  // namespace teltrace
