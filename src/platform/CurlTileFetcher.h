// CurlTileFetcher: web-map tiles by HTTP GET with libcurl on a thread of its own. The program
// names itself in the User-Agent, as tile servers ask; only http and https are followed, an
// answer is limited in size and time, and the thread abandons a running request when the
// fetcher is destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/interfaces/RasterImage.h"
#include "core/interfaces/TileFetcher.h"

namespace teltrace {

class CurlTileFetcher : public TileFetcher {
  public:
    explicit CurlTileFetcher(std::string userAgent, long timeoutMs = 15000);
    ~CurlTileFetcher() override;
    CurlTileFetcher(const CurlTileFetcher&) = delete;
    CurlTileFetcher& operator=(const CurlTileFetcher&) = delete;

    void Fetch(const std::string& url) override;
    std::vector<TileAnswer> TakeAnswers() override;

  private:
    void Run();
    TileAnswer Get(const std::string& url);

    const std::string userAgent_;
    const long timeoutMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::vector<TileAnswer> answers_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// A tile's PNG (libpng) or JPEG (libjpeg) data as a picture.
std::optional<RasterImage> DecodeTileImage(std::span<const uint8_t> bytes);

}  // namespace teltrace
