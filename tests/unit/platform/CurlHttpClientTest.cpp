// The report upload through libcurl to an HTTP server of the test's own on loopback.
#include "platform/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/output/ReportUpload.h"
#include "core/util/Text.h"

namespace teltrace {
namespace {

using namespace std::chrono_literals;

// Accepts one connection on 127.0.0.1, reads one request (headers and the body its length
// announces) and answers 200, or keeps the connection open without a word.
class LoopbackServer {
  public:
    explicit LoopbackServer(bool answer) : answer_(answer) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if (::bind(listener_, raw, length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, raw, &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // The request as received; read after the client's outcome has arrived.
    std::string request;

  private:
    void Serve() {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[4096];
        size_t expected = std::string::npos;
        while (expected == std::string::npos || request.size() < expected) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
            const size_t end = request.find("\r\n\r\n");
            const size_t field = request.find("Content-Length: ");
            if (end != std::string::npos && field != std::string::npos && field < end) {
                expected = end + 4 + std::strtoul(request.c_str() + field + 16, nullptr, 10);
            }
        }
        if (answer_) {
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        } else {
            ::recv(connection, buffer, sizeof buffer, 0);  // until the client gives up
        }
        ::close(connection);
    }

    bool answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return decoded;
}

// The form's fields by name, as a form decoder reads them; a repeated name counts as a fault.
std::map<std::string, std::string> FormFields(const std::string& body, bool& repeated) {
    std::map<std::string, std::string> fields;
    repeated = false;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        const std::string name = PercentDecoded(pair.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? "" : PercentDecoded(pair.substr(equals + 1));
        repeated |= !fields.emplace(name, value).second;
        start = end + 1;
    }
    return fields;
}

// Asks `done` every 10 ms for up to 10 s; true as soon as it says so.
template <typename Done>
bool WaitFor(Done done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(CurlHttpClient, AReportArrivesWithReceivedTextIntactInItsOwnField) {
    LoopbackServer server(true);
    ASSERT_NE(server.port(), 0);
    CurlHttpClient http;
    Settings settings;
    settings.uploadServer = Format("127.0.0.1:%d", server.port());
    settings.installationNumber = 1234;
    const auto store = std::make_unique<SondeStore>();
    // Text from the air that would add or change fields if it were sent as it is.
    const std::string serial = "N5&pressure=0&x=%41 \xE9\xB0+";
    store->flight.sondeserial = serial;
    store->record.latitude = 48.1;
    store->record.longitude = 11.5;
    store->record.dewpoint = "a=b&c";
    bool running = true;
    ManualClock clock(1'000'000);
    HeadlessUiHost ui;
    ReportUpload upload(settings, *store, running, {}, clock, ui, &http);
    settings.decode = static_cast<int32_t>(DecoderMode::Rs41);

    upload.UploadSondeReport();
    ASSERT_TRUE(WaitFor([&] {
        upload.UploadSondeReport();  // the next ticks collect the outcome and send nothing more
        return !upload.LastResult().empty();
    }));
    EXPECT_EQ(upload.LastResult(), "Report upload: server answered 200");

    const std::string& request = server.request;
    EXPECT_EQ(request.rfind("POST /sondeinfo.php HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos);
    bool repeated = false;
    const auto fields = FormFields(request.substr(request.find("\r\n\r\n") + 4), repeated);
    EXPECT_FALSE(repeated);
    EXPECT_EQ(fields.size(), 18u);
    EXPECT_EQ(fields.at("serialnumber"), "TT1234");
    EXPECT_EQ(fields.at("sondetype"), "RS41");
    EXPECT_EQ(fields.at("sondeserial"), Cp1252ToUtf8(serial));
    EXPECT_EQ(fields.at("pressure"), "");  // unknown
    EXPECT_EQ(fields.at("dewpoint"), "a=b&c");
    EXPECT_EQ(fields.at("latitude"), "48.10000");
}

TEST(CurlHttpClient, ASilentServerNeitherBlocksTheCallerNorTheNextPost) {
    LoopbackServer server(false);
    ASSERT_NE(server.port(), 0);
    CurlHttpClient http({200, 1000});
    const std::string url = Format("http://127.0.0.1:%d/sondeinfo.php", server.port());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(http.postForm(url, "a=1"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);  // returned before the reply
    EXPECT_FALSE(http.postForm(url, "a=2"));                       // one at a time
    std::optional<HttpOutcome> outcome;
    ASSERT_TRUE(WaitFor([&] { return (outcome = http.takeOutcome()).has_value(); }));
    EXPECT_FALSE(outcome->ok);
    EXPECT_FALSE(outcome->error.empty());
    EXPECT_FALSE(http.takeOutcome());  // told once
}

TEST(CurlHttpClient, ClosingAbandonsARunningPost) {
    LoopbackServer server(false);
    ASSERT_NE(server.port(), 0);
    const auto started = std::chrono::steady_clock::now();
    {
        CurlHttpClient http({1000, 60'000});
        ASSERT_TRUE(http.postForm(Format("http://127.0.0.1:%d/", server.port()), "a=1"));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // not the minute of the time-out
}

}  // namespace
}  // namespace teltrace
