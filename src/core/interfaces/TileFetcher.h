// TileFetcher: web-map tiles fetched by HTTP GET off the caller's thread. A fetch is queued
// and returns at once; its answer is collected later by polling on the main thread, so a slow
// or silent tile server never holds up decoding or the interface. Called on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace teltrace {

struct TileAnswer {
    std::string url;
    long status = 0;  // HTTP status, 0 without a response
    std::vector<uint8_t> body;
    std::string error;  // why no usable response arrived; empty when one did
};

class TileFetcher {
  public:
    virtual ~TileFetcher() = default;
    virtual void Fetch(const std::string& url) = 0;
    // The answers that arrived since the last call.
    virtual std::vector<TileAnswer> TakeAnswers() = 0;
};

}  // namespace teltrace
