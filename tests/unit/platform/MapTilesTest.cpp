// The map without a chart over tiles from a tile server on the loopback address: tiles drawn
// under the track, the disk cache used instead of the server, and servers that answer slowly,
// with an error or with garbage, after which the map still draws and the failure is said once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/display/MapPainter.h"
#include "core/display/MapTiles.h"
#include "core/interfaces/UiHost.h"
#include "platform/CurlTileFetcher.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

enum class Serve { Png, Slow, Error, Garbage };

std::vector<uint8_t> PngTile(uint32_t colour) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 256;
    png.height = 256;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(256 * 256 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = static_cast<uint8_t>(colour >> 16);
        rgb[i + 1] = static_cast<uint8_t>(colour >> 8);
        rgb[i + 2] = static_cast<uint8_t>(colour);
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// One answer per connection, each connection on its own thread.
class TileServer {
  public:
    explicit TileServer(Serve serve) : serve_(serve), tile_(PngTile(0x336699)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        accept_ = std::thread([this] { Accept(); });
    }
    ~TileServer() {
        stopping_ = true;
        wake_.notify_all();
        ::shutdown(fd_, SHUT_RDWR);
        accept_.join();
        for (std::thread& t : connections_)
            t.join();
        ::close(fd_);
    }
    std::string Template() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/{z}/{x}/{y}.png";
    }
    int Requests() const { return requests_; }
    std::string UserAgent() {
        std::lock_guard lock(mutex_);
        return userAgent_;
    }

  private:
    void Accept() {
        for (;;) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            connections_.emplace_back([this, client] { Answer(client); });
        }
    }
    void Answer(int client) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        ++requests_;
        if (const size_t at = request.find("User-Agent: "); at != std::string::npos) {
            std::lock_guard lock(mutex_);
            userAgent_ = request.substr(at + 12, request.find("\r\n", at) - at - 12);
        }
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n";
        std::vector<uint8_t> body = tile_;
        if (serve_ == Serve::Slow) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(3), [this] { return stopping_.load(); });
        } else if (serve_ == Serve::Error) {
            head = "HTTP/1.0 500 Internal Server Error\r\n";
            body.assign(10, 'x');
        } else if (serve_ == Serve::Garbage) {
            for (size_t i = 0; i < body.size(); ++i)
                body[i] = static_cast<uint8_t>(i * 7919 % 251);
        }
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
        ::send(client, body.data(), body.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    Serve serve_;
    std::vector<uint8_t> tile_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> requests_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string userAgent_;
    std::thread accept_;
    std::vector<std::thread> connections_;
};

class CountingUi : public HeadlessUiHost {
  public:
    void setStatusText(std::string_view text) override {
        ++statusTexts;
        HeadlessUiHost::setStatusText(text);
    }
    int statusTexts = 0;
};

constexpr int kSize = 200;

// A flight at 52 N 13 E on the map without a chart, with the tile server set.
struct TiledMap {
    Settings settings;
    SondeStore store;
    CountingUi ui;
    MapState map{settings, ui, nullptr};
    test::RecordingCanvas canvas;

    explicit TiledMap(const std::string& urlTemplate) {
        settings.tileUrl = urlTemplate;
        PointHistory& p = store.points;
        p.pointLat[0] = 52;
        p.pointLon[0] = 13;
        p.pointResidual[0] = 0.5;
        p.pointGpsTimeOk[0] = 1;
        p.AdvancePoint();
    }
    void Paint() {
        canvas = test::RecordingCanvas();
        PaintMap(canvas, kSize, kSize, map, settings, store);
    }
    // Every tile asked for has been answered.
    void Settle(TileCache& tiles) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (tiles.Pending() > 0 && std::chrono::steady_clock::now() < until) {
            tiles.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(tiles.Pending(), 0u);
    }
    bool TrackDrawn() const {
        for (const std::string& op : canvas.operations) {
            if (op == "fill " + std::to_string(kSize / 2) + "," + std::to_string(kSize / 2) +
                          " 2x2 " + std::to_string(settings.ascentGoodColour))
                return true;
        }
        return false;
    }
};

TEST(MapTiles, DrawnUnderTheTrackAndCachedOnDisk) {
    TileServer server(Serve::Png);
    test::TempDir cache;
    int asked = 0;
    {
        TiledMap m(server.Template());
        CurlTileFetcher fetcher("Teltrace-test/1");
        TileCache tiles(cache.path().string(), fetcher, DecodeTileImage, m.ui);
        m.map.tiles = &tiles;
        m.Paint();
        EXPECT_TRUE(m.canvas.images.empty());  // asked for, not there yet
        asked = tiles.Requests();
        ASSERT_GT(asked, 0);
        m.Settle(tiles);
        m.Paint();
        ASSERT_EQ(static_cast<int>(m.canvas.images.size()), asked);
        EXPECT_EQ(m.canvas.images[0].imageWidth, 256);
        // Under the track: every tile before the track's dot.
        const auto image =
            std::find(m.canvas.operations.begin(), m.canvas.operations.end(), "image");
        const std::string dot = "fill 100,100 2x2 " + std::to_string(m.settings.ascentGoodColour);
        const auto track = std::find(m.canvas.operations.begin(), m.canvas.operations.end(), dot);
        ASSERT_NE(track, m.canvas.operations.end());
        EXPECT_LT(image, track);
        EXPECT_EQ(server.UserAgent(), "Teltrace-test/1");
        EXPECT_EQ(server.Requests(), asked);
        EXPECT_EQ(m.ui.statusTexts, 0);
        // Tiles stretched edge to edge: each tile's right edge is the next one's left.
        const auto& a = m.canvas.images[0].target;
        const auto& b = m.canvas.images[1].target;
        EXPECT_TRUE(std::abs(a.left + a.width - b.left) < 1e-6 ||
                    std::abs(a.top + a.height - b.top) < 1e-6);
    }
    // Another run: every tile from the disk cache, nothing asked of the server.
    TiledMap m(server.Template());
    CurlTileFetcher fetcher("Teltrace-test/1");
    TileCache tiles(cache.path().string(), fetcher, DecodeTileImage, m.ui);
    m.map.tiles = &tiles;
    m.Paint();
    EXPECT_EQ(static_cast<int>(m.canvas.images.size()), asked);
    EXPECT_EQ(tiles.Requests(), 0);
    EXPECT_EQ(server.Requests(), asked);
}

TEST(MapTiles, ServerFailuresLeaveTheMapAndAreSaidOnce) {
    for (const Serve serve : {Serve::Slow, Serve::Error, Serve::Garbage}) {
        TileServer server(serve);
        test::TempDir cache;
        TiledMap m(server.Template());
        CurlTileFetcher fetcher("Teltrace-test/1", 300);
        TileCache tiles(cache.path().string(), fetcher, DecodeTileImage, m.ui);
        m.map.tiles = &tiles;
        m.Paint();
        const int asked = tiles.Requests();
        ASSERT_GT(asked, 0);
        m.Settle(tiles);
        for (int i = 0; i < 3; ++i) {
            m.Paint();
            tiles.Poll();
            EXPECT_TRUE(m.TrackDrawn()) << static_cast<int>(serve);
            EXPECT_TRUE(m.canvas.images.empty());
        }
        EXPECT_EQ(m.ui.statusTexts, 1) << static_cast<int>(serve);
        EXPECT_NE(m.ui.status.find("Map tiles could not be fetched: "), std::string::npos);
        EXPECT_EQ(tiles.Requests(), asked);  // a failed tile is not asked for again
        // Nothing was kept on disk.
        EXPECT_TRUE(std::filesystem::is_empty(cache.path())) << static_cast<int>(serve);
    }
}

}  // namespace
}  // namespace teltrace
