// CurlHttpClient: the HttpClient over libcurl. Plain HTTP only, no redirects followed, no
// cache, bounded by the fetch's time-outs; safe to use from the main thread while the
// interface waits.
#pragma once

#include "core/interfaces/HttpClient.h"

namespace teltrace {

class CurlHttpClient : public HttpClient {
  public:
    CurlHttpClient();
    std::optional<std::string> Get(std::string_view url, const HttpFetchLimits& limits) override;
};

}  // namespace teltrace
