#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <utility>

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

size_t DiscardAnswer(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Non-zero ends the transfer: the client is going away.
int AbortWhenAsked(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

}  // namespace

CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) {
    // Once per process, before any thread of ours uses libcurl.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

CurlHttpClient::~CurlHttpClient() {
    abort_ = true;
    if (worker_.joinable()) worker_.join();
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

bool CurlHttpClient::postForm(const std::string& url, const std::string& body) {
    if (busy_) return false;
    if (worker_.joinable()) worker_.join();  // finished: busy_ is off
    busy_ = true;
    worker_ = std::thread(&CurlHttpClient::Post, this, url, body);
    return true;
}

std::optional<HttpOutcome> CurlHttpClient::takeOutcome() {
    const std::lock_guard lock(mutex_);
    return std::exchange(outcome_, std::nullopt);
}

void CurlHttpClient::Post(std::string url, std::string body) {
    HttpOutcome outcome;
    if (CURL* curl = curl_easy_init()) {
        char error[CURL_ERROR_SIZE] = "";
        curl_slist* headers =
            curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts_.totalMs);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: a thread
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardAnswer);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenAsked);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort_);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        const CURLcode result = curl_easy_perform(curl);
        if (result == CURLE_OK) {
            outcome.ok = true;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
        } else {
            outcome.error = error[0] ? error : curl_easy_strerror(result);
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    } else {
        outcome.error = "libcurl could not start a request";
    }
    {
        const std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
    }
    busy_ = false;
}

}  // namespace teltrace
