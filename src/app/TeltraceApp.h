// The desktop program put together: settings file, clock, sound card, recordings as live
// sources, the document and the main window. main() and the GUI tests build it the same way.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/model/DecoderMode.h"

class QTimer;

namespace teltrace {

class CMainFrame;
class CTeltraceDoc;
class QtUiHost;
class IniSettingsStore;
class SystemClock;
class PosixSerialPortFactory;
class CurlHttpClient;
class DBusAutomation;
class AudioInput;
class LibJpegDecoder;
class CurlTileFetcher;
class TileCache;

struct AppOptions {
    std::string settingsFile;               // empty: the user's settings file
    std::optional<std::string> sourceFile;  // decode this recording as live audio
    std::optional<std::string> logDir;
    std::optional<DecoderMode> mode;
    bool start = false;      // start decoding at once
    bool realtime = true;    // recordings play at their own pace
    bool soundCard = true;   // look for sound cards (tests may do without)
    bool automation = true;  // offer the automation interface on the session D-Bus
};

class TeltraceApp {
  public:
    explicit TeltraceApp(const AppOptions& options);
    ~TeltraceApp();

    CTeltraceDoc& Doc() { return *doc_; }
    CMainFrame& Frame() { return *frame_; }
    QtUiHost& Host() { return *host_; }

  private:
    std::unique_ptr<QtUiHost> host_;
    std::unique_ptr<SystemClock> clock_;
    std::unique_ptr<IniSettingsStore> settings_;
    std::unique_ptr<AudioInput> soundCard_;
    std::unique_ptr<LibJpegDecoder> jpeg_;
    std::unique_ptr<PosixSerialPortFactory> serialPorts_;
    std::unique_ptr<CurlHttpClient> http_;  // outlives the document that posts through it
    std::unique_ptr<CTeltraceDoc> doc_;
    std::unique_ptr<DBusAutomation> automation_;  // reads the document: goes before it
    std::unique_ptr<CMainFrame> frame_;
    // The plain map's web-map tiles, and the timer that shows them as they arrive.
    std::unique_ptr<CurlTileFetcher> tileFetcher_;
    std::unique_ptr<TileCache> tiles_;
    std::unique_ptr<QTimer> tileTimer_;
};

}  // namespace teltrace
