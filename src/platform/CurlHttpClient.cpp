#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace teltrace {

namespace {

struct Body {
    std::string bytes;
    size_t limit = 0;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    // Past the limit the answer is still read to its end, and dropped.
    if (body->bytes.size() < body->limit)
        body->bytes.append(data, std::min(n, body->limit - body->bytes.size()));
    return n;
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<std::string> CurlHttpClient::Get(std::string_view url,
                                               const HttpFetchLimits& limits) {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    if (!curl) return std::nullopt;
    const std::string address(url);
    Body body;
    body.limit = limits.maxBytes;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits.totalTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(c);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) return std::nullopt;
    return std::move(body.bytes);
}

}  // namespace teltrace
