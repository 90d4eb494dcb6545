#include "app/TeltraceApp.h"

#include <clocale>
#include <filesystem>

#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/DBusAutomation.h"
#include "app/QtUiHost.h"
#include "core/display/MapTiles.h"
#include "core/session/Document.h"
#include "platform/CurlHttpClient.h"
#include "platform/CurlTileFetcher.h"
#include "platform/IniSettingsStore.h"
#include "platform/LibJpegDecoder.h"
#include "platform/PortAudioInput.h"
#include "platform/PosixSerialPort.h"
#include "platform/SoundFileInput.h"
#include "platform/SystemClock.h"
#include "teltrace/Version.h"

namespace teltrace {

namespace {

constexpr int kTilePollMs = 250;

}  // namespace

TeltraceApp::TeltraceApp(const AppOptions& o)
    : host_(std::make_unique<QtUiHost>()),
      clock_(std::make_unique<SystemClock>()),
      settings_(std::make_unique<IniSettingsStore>(
          o.settingsFile.empty() ? IniSettingsStore::DefaultPath() : o.settingsFile)),
      jpeg_(std::make_unique<LibJpegDecoder>()),
      serialPorts_(std::make_unique<PosixSerialPortFactory>()),
      http_(std::make_unique<CurlHttpClient>()) {
    // The application object adopted the user's locale; C library numbers keep the decimal
    // point, as in every file we write and read.
    std::setlocale(LC_NUMERIC, "C");
    if (o.soundCard) soundCard_ = std::make_unique<PortAudioInput>();
    DocumentServices services(*host_, *clock_, settings_.get(), soundCard_.get());
    services.jpegDecoder = jpeg_.get();
    services.serialPorts = serialPorts_.get();
    services.httpClient = http_.get();
    const bool realtime = o.realtime;
    services.openFileSource = [realtime](const std::string& path) -> std::unique_ptr<AudioInput> {
        auto input = std::make_unique<SoundFileInput>(path);
        input->SetRealtime(realtime);
        return input;
    };
    doc_ = std::make_unique<CTeltraceDoc>(services);
    if (o.sourceFile) doc_->UseSourceFile(*o.sourceFile);
    if (o.logDir) {
        std::error_code ignored;
        std::filesystem::create_directories(*o.logDir, ignored);
        doc_->settings.logDirectory = *o.logDir;
    }
    if (o.mode) doc_->SelectMode(*o.mode);
    if (o.automation) automation_ = std::make_unique<DBusAutomation>(*doc_);
    frame_ = std::make_unique<CMainFrame>(*doc_, *host_, serialPorts_.get());
    // Tile servers ask every program to name itself.
    tileFetcher_ = std::make_unique<CurlTileFetcher>("Teltrace/" TELTRACE_VERSION_TEXT
                                                     " (radiosonde tracker)");
    tiles_ = std::make_unique<TileCache>(DefaultTileCacheDirectory(), *tileFetcher_,
                                         DecodeTileImage, *host_);
    doc_->map.tiles = tiles_.get();
    tileTimer_ = std::make_unique<QTimer>();
    tileTimer_->setInterval(kTilePollMs);
    QObject::connect(tileTimer_.get(), &QTimer::timeout, [this] {
        if (tiles_->Pending() > 0 && tiles_->Poll() && frame_->View()) frame_->View()->update();
    });
    tileTimer_->start();
}

// The window goes first (it keeps its placement in the settings), then the document, which
// stops decoding and saves the settings.
TeltraceApp::~TeltraceApp() {
    tileTimer_.reset();
    frame_.reset();
    automation_.reset();
    doc_.reset();
}

}  // namespace teltrace
