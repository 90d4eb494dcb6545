// HttpClient: fetches one document over HTTP for core (the script engine's downloads). The
// adapter bounds every fetch by its time-outs, so a dead server cannot hang the caller.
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

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // The body of a fresh (uncached) GET, cut to `limits.maxBytes`; nothing when the server
    // could not be reached, timed out or answered with an error status.
    virtual std::optional<std::string> Get(std::string_view url, const HttpFetchLimits& limits) = 0;
};

}  // namespace teltrace
