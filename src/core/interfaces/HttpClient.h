// HttpClient: HTTP requests for core. A fetch (the script engine's downloads) waits for its
// answer, bounded by its time-outs, so a dead server cannot hang the caller for long. A form
// post (the sonde report) is started and returns at once; it runs on the adapter's own thread
// with short time-outs and its outcome is collected later by polling, so a slow or silent
// server never holds up decoding or the interface. One post at a time; the client finishes
// or abandons a running post when destroyed. Called on the main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace teltrace {

struct HttpFetchLimits {
    int connectTimeoutSeconds = 15;
    int totalTimeoutSeconds = 120;
    size_t maxBytes = 198999;  // bytes beyond this are read and dropped
};

struct HttpOutcome {
    bool ok = false;    // a response arrived
    long status = 0;    // its HTTP status, 0 without a response
    std::string error;  // why no response arrived, empty when one did
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // The body of a fresh (uncached) GET, cut to `limits.maxBytes`; nothing when the server
    // could not be reached, timed out or answered with an error status.
    virtual std::optional<std::string> Get(std::string_view url, const HttpFetchLimits& limits) = 0;
    // Starts posting `body` as "application/x-www-form-urlencoded" to `url`; false when a
    // post is still running (nothing is started then).
    virtual bool postForm(const std::string& url, const std::string& body) = 0;
    // The outcome of the post that finished since the last call, once.
    virtual std::optional<HttpOutcome> takeOutcome() = 0;
};

}  // namespace teltrace
