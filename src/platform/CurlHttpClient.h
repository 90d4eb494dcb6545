// CurlHttpClient: the HttpClient over libcurl. Fetches are plain HTTP only, follow no
// redirects, ask for no cached copy and are bounded by the fetch's time-outs; each post runs
// on a thread of its own with short connect and total time-outs, its outcome handed over
// under a lock and taken on the main thread. Destroying the client aborts a running post and
// joins its thread.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/interfaces/HttpClient.h"

namespace teltrace {

struct HttpTimeouts {
    long connectMs = 3000;
    long totalMs = 5000;
};

class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(HttpTimeouts timeouts = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::optional<std::string> Get(std::string_view url, const HttpFetchLimits& limits) override;
    bool postForm(const std::string& url, const std::string& body) override;
    std::optional<HttpOutcome> takeOutcome() override;

  private:
    void Post(std::string url, std::string body);

    HttpTimeouts timeouts_;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> abort_{false};
    std::mutex mutex_;
    std::optional<HttpOutcome> outcome_;
};

}  // namespace teltrace
