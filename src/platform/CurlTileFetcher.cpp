#include "platform/CurlTileFetcher.h"

#include <curl/curl.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/LibJpegDecoder.h"

namespace teltrace {

namespace {

constexpr size_t kMaxTileBytes = 4 << 20;
constexpr long kConnectTimeoutMs = 5000;
constexpr long kMaxRedirects = 3;

struct Transfer {
    std::vector<uint8_t> body;
    bool tooLarge = false;
    const std::atomic<bool>* stopping = nullptr;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer.body.size() + bytes > kMaxTileBytes) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer.body.insert(transfer.body.end(), data, data + bytes);
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.stopping->load() ? 1 : 0;
}

}  // namespace

CurlTileFetcher::CurlTileFetcher(std::string userAgent, long timeoutMs)
    : userAgent_(std::move(userAgent)), timeoutMs_(timeoutMs) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    thread_ = std::thread([this] { Run(); });
}

CurlTileFetcher::~CurlTileFetcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CurlTileFetcher::Fetch(const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(url);
    }
    wake_.notify_one();
}

std::vector<TileAnswer> CurlTileFetcher::TakeAnswers() {
    std::lock_guard lock(mutex_);
    std::vector<TileAnswer> taken;
    taken.swap(answers_);
    return taken;
}

void CurlTileFetcher::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::string url = queue_.front();
        queue_.pop_front();
        lock.unlock();
        TileAnswer answer = Get(url);
        lock.lock();
        answers_.push_back(std::move(answer));
    }
}

TileAnswer CurlTileFetcher::Get(const std::string& url) {
    TileAnswer answer;
    answer.url = url;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "the HTTP library could not start";
        return answer;
    }
    Transfer transfer;
    transfer.stopping = &stopping_;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, timeoutMs_));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs_);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    if (transfer.tooLarge) {
        answer.error = "a tile was larger than 4 MB";
    } else if (result != CURLE_OK) {
        answer.error = message[0] ? message : curl_easy_strerror(result);
    } else {
        answer.body = std::move(transfer.body);
    }
    return answer;
}

std::optional<RasterImage> DecodeTileImage(std::span<const uint8_t> bytes) {
    static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof kPngSignature ||
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
        return LibJpegDecoder().Decode(bytes);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    if (png.width == 0 || png.height == 0 || uint64_t{png.width} * png.height > kMaxImagePixels) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Four bytes B, G, R, A per pixel: 0xAARRGGBB as a little-endian word.
    png.format = PNG_FORMAT_BGRA;
    RasterImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    for (uint32_t& pixel : image.pixels)
        pixel |= 0xFF000000u;
    return image;
}

}  // namespace teltrace
