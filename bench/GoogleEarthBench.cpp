// The Google Earth outputs: rebuilding the live KML document after a fix (the decoders' share
// of every frame while the live server is on), and answers per second of the live server to
// keep-alive clients over loopback TCP.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/acquisition/Settings.h"
#include "core/acquisition/SondeStore.h"
#include "core/output/CHTTPServer.h"
#include "core/output/LiveKmlDocument.h"

namespace teltrace {
namespace {

void FillKnownPositions(Settings& settings, FlightValues& flight) {
    settings.homeLat = 37.195;
    settings.homeLon = -8.6;
    settings.launchLat = 52.2;
    settings.launchLon = 13.4;
    flight.sondeserial = "S1234567";
    flight.frequencyText = "[403.50MHz]";
    flight.localGps = {37.2, -8.61};
    flight.landingPrediction = {52.5, 14.0};
    flight.burstLat = 52.4;
    flight.burstLon = 13.9;
}

void BM_LiveKmlUpdate(benchmark::State& state) {
    Settings settings;
    FlightValues flight;
    FillKnownPositions(settings, flight);
    LiveKmlDocument document(settings, flight);
    LiveFix fix{52.123456, 13.456789, 12345.6, 7.3, 270.0, 5.1, 180.4, -52.4};
    for (auto _ : state) {
        fix.height += 0.1;
        document.UpdateLiveDocument(fix);
    }
    state.counters["bytes"] = static_cast<double>(document.text.Current()->size());
}
BENCHMARK(BM_LiveKmlUpdate);

// One keep-alive client asking again as soon as each answer is in.
void BM_LiveServerRequests(benchmark::State& state) {
    Settings settings;
    FlightValues flight;
    FillKnownPositions(settings, flight);
    LiveKmlDocument document(settings, flight);
    document.UpdateLiveDocument({52.1, 13.4, 12000, 7, 270, 5, 180, -52});
    CHTTPServer server(document.text);
    if (server.Start("", "live.kml", 0, 10000) != 1) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(server.Port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        state.SkipWithError("cannot connect");
        ::close(fd);
        return;
    }
    const std::string request = "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n";
    std::string answer;
    char buffer[16384];
    for (auto _ : state) {
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            state.SkipWithError("send failed");
            break;
        }
        // The answer is whole once its body (the live document) has arrived.
        answer.clear();
        size_t expected = std::string::npos;
        while (answer.size() != expected) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
            const size_t head = answer.find("\r\n\r\n");
            if (head != std::string::npos) expected = head + 4 + document.text.Current()->size();
        }
        if (answer.size() != expected) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    ::close(fd);
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveServerRequests)->UseRealTime();

}  // namespace
}  // namespace teltrace
