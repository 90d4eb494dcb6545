// HttpClient: HTTP requests for core without blocking the caller. A form post is started and
// returns at once; the request runs on the adapter's own thread with short time-outs, and its
// outcome is collected later by polling on the main thread, so a slow or silent server never
// holds up decoding or the interface. One request at a time; the client finishes or abandons a
// running request when destroyed. Called on the main thread only.
#pragma once

#include <optional>
#include <string>

namespace teltrace {

struct HttpOutcome {
    bool ok = false;    // a response arrived
    long status = 0;    // its HTTP status, 0 without a response
    std::string error;  // why no response arrived, empty when one did
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Starts posting `body` as "application/x-www-form-urlencoded" to `url`; false when a
    // request is still running (nothing is started then).
    virtual bool postForm(const std::string& url, const std::string& body) = 0;
    // The outcome of the request that finished since the last call, once.
    virtual std::optional<HttpOutcome> takeOutcome() = 0;
};

}  // namespace teltrace
