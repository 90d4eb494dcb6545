// The live Google Earth server over real loopback TCP connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/output/CHTTPServer.h"
#include "core/output/LiveKmlDocument.h"
#include "core/session/CommandTable.h"
#include "core/session/Document.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

// A TCP client that gives up after a few seconds instead of hanging a broken test. `from`
// picks another loopback address (127.0.0.2, ...: Linux routes all of 127/8 to lo), so that
// the server sees another peer.
class Client {
  public:
    explicit Client(int port, const char* from = nullptr)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        timeval limit{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::string& text) const {
        // The server may have hung up already: that shows in what comes back.
        (void)!::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    // Everything until the server closes (or resets) the connection.
    std::string ReadAll() const {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return out;
            out.append(buffer, static_cast<size_t>(n));
        }
    }
    // One answer: the header and as many bytes as its Content-Length says.
    std::string ReadResponse() const {
        std::string out;
        size_t total = std::string::npos;
        char c;
        while (out.size() != total && ::recv(fd_, &c, 1, 0) == 1) {
            out.push_back(c);
            if (total == std::string::npos && out.ends_with("\r\n\r\n")) {
                const size_t at = out.find("Content-Length: ");
                if (at == std::string::npos) return out;
                total = out.size() + std::stoul(out.substr(at + 16));
            }
        }
        return out;
    }
    // Whether the server has closed the connection (nothing more to read).
    bool ClosedByServer() const { return ReadAll().empty(); }
    // Whether the server neither answers nor closes for that long.
    bool SilentFor(int ms) const {
        pollfd wait{fd_, POLLIN, 0};
        return ::poll(&wait, 1, ms) == 0;
    }
    void Close() {
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    bool connected_ = false;
};

constexpr int64_t kNow = test::kTestNow;  // Tue, 15 Dec 2026 10:00:00 GMT
constexpr const char* kKml = "<?xml version=\"1.0\"?>\n<kml>live</kml>\n";

std::string Answer(const std::string& status, const std::string& connection,
                   const std::string& type, const std::string& body = kKml) {
    return "HTTP/1.0 " + status +
           "\r\nDate: Tue, 15 Dec 2026 10:00:00 GMT\r\nServer: CorvellWebServer/0.1b\r\n"
           "Accept-Ranges: bytes\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: " + connection +
           "\r\nContent-Type: " + type + "\r\n\r\n" + body;
}

// Polls until the server's state has caught up with what the test's clients did.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

struct Server : ::testing::Test {
    test::TempDir logs;
    SharedText content;
    CHTTPServer server{content, [] { return kNow; }};

    void SetUp() override {
        content.Publish(kKml);
        server.SetLogDirectory(logs.path().string());
        ASSERT_EQ(server.Start("/srv/kml", "aerimark_google.kml", 0, 5000), 1);
        ASSERT_GT(server.Port(), 0);
    }
    void Restart(const ServerLimits& limits, int timeoutMs) {
        server.Shutdown();
        server.SetLimits(limits);
        ASSERT_EQ(server.Run(0, timeoutMs), 1);
    }
    // Opens `count` connections from `from` and waits until the server has taken them in.
    std::vector<std::unique_ptr<Client>> Idle(size_t count, const char* from = nullptr) {
        const size_t before = server.ClientsServed() + server.ClientsWaiting();
        std::vector<std::unique_ptr<Client>> clients;
        for (size_t i = 0; i < count; ++i)
            clients.push_back(std::make_unique<Client>(server.Port(), from));
        EXPECT_TRUE(Eventually(
            [&] { return server.ClientsServed() + server.ClientsWaiting() == before + count; }));
        return clients;
    }
    std::string Log() const {
        const auto bytes = test::ReadBytes(server.LogPath(kServerLogName));
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(Server, AnswersEveryRequestWithTheLiveDocument) {
    struct Case {
        const char* request;
        std::string answer;  // empty: dropped without an answer
    };
    const Case cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", Answer("200 OK", "close", "text/html")},
        {"GET /x.gif HTTP/1.0\r\n\r\n", Answer("200 OK", "close", "image/gif")},
        {"GET /doc/A.RTF HTTP/1.1\r\nHost: here\r\n\r\n",
         Answer("200 OK", "close", "text/richtext")},
        {"GET /a.arj HTTP/1.0\r\n\r\n", Answer("200 OK", "close", "application/x-compressed")},
        {"GET /a.b/c HTTP/1.0\r\n\r\n", Answer("200 OK", "close", "text/html")},
        {"GET /../../etc/passwd HTTP/1.0\r\n\r\n", Answer("200 OK", "close", "text/html")},
        {"POST /x.gif HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
         Answer("501 Not Implemented", "close", "text/html")},
        // The header's spelling must match exactly to keep the connection.
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
         Answer("200 OK", "close", "text/html")},
        {"garbage\r\n\r\n", ""},
        {"\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        Client client(server.Port());
        ASSERT_TRUE(client.Connected());
        client.Send(c.request);
        EXPECT_EQ(client.ReadAll(), c.answer) << c.request;
    }
    EXPECT_NE(Log().find(" - No 'space' found in Request String #2.\t[ParseRequest]\t[0]\n"),
              std::string::npos);
    EXPECT_EQ(Log().find("garbage"), std::string::npos);  // requests never reach the log
}

TEST_F(Server, KeepAliveServesTheNextRequestOnTheSameConnection) {
    Client client(server.Port());
    client.Send("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(client.ReadResponse(), Answer("200 OK", "Keep-Alive", "text/html"));
    content.Publish("<kml>newer</kml>\n");
    client.Send("GET /t.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.ReadAll(), Answer("200 OK", "close", "text/plain", "<kml>newer</kml>\n"));
}

TEST_F(Server, ARequestInPiecesIsAnsweredOnceItEndsWithAnEmptyLine) {
    Client client(server.Port());
    // Answered after the first piece, the request would have lost its Keep-Alive line.
    client.Send("GET /x.gif HT");
    client.Send("TP/1.0\r\n");
    client.Send("Connection: Keep-Alive\r\n");
    client.Send("\r\n");
    EXPECT_EQ(client.ReadResponse(), Answer("200 OK", "Keep-Alive", "image/gif"));
}

TEST_F(Server, AnOverlongRequestIsDroppedAndLogged) {
    Client client(server.Port());
    client.Send(std::string(CGenericServer::kMaxRequestBytes + 10, 'A'));
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_NE(Log().find("Request too long, connection dropped.\t[ClientThread]"),
              std::string::npos);
}

TEST_F(Server, ConcurrentClientsEachGetOneWholeVersion) {
    constexpr int kClients = 16;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Client>(server.Port()));
        ASSERT_TRUE(clients.back()->Connected());
    }
    // The document is replaced by versions of different lengths while the clients ask.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int v = 0; !done; v = (v + 1) % 50)
            content.Publish(std::string(100 + 37 * v, 'k'));
    });
    for (auto& client : clients)
        client->Send("GET / HTTP/1.0\r\n\r\n");
    for (auto& client : clients) {
        const std::string answer = client->ReadAll();
        const size_t bodyAt = answer.find("\r\n\r\n");
        ASSERT_NE(bodyAt, std::string::npos);
        const std::string body = answer.substr(bodyAt + 4);
        EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
                  std::string::npos);
        EXPECT_TRUE(body == kKml || body == std::string(body.size(), 'k'));
    }
    done = true;
    writer.join();
    EXPECT_GE(server.ConnectionCount(), kClients);
}

TEST_F(Server, ConnectionsBeyondTheLimitWaitForAFreeSlot) {
    Restart({.clients = 4, .perAddress = 4, .waiting = 16}, 5000);
    auto idle = Idle(4);
    Client extra(server.Port());
    extra.Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(extra.SilentFor(200));
    // The admitted ones are still served; the one that leaves hands its slot on.
    idle.front()->Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(idle.front()->ReadAll(), Answer("200 OK", "close", "text/html"));
    EXPECT_EQ(extra.ReadAll(), Answer("200 OK", "close", "text/html"));
}

TEST_F(Server, OnePeerHoldsOnlyItsShareOfTheSlots) {
    const ServerLimits limits;
    auto flood = Idle(limits.clients, "127.0.0.2");
    EXPECT_EQ(server.ClientsServed(), limits.perAddress);
    EXPECT_EQ(server.ClientsWaiting(), limits.clients - limits.perAddress);
    // Another peer is served at once; the flooding peer's next request waits its turn.
    Client behind(server.Port(), "127.0.0.2");
    behind.Send("GET / HTTP/1.0\r\n\r\n");
    for (int i = 0; i < 3; ++i) {
        Client other(server.Port(), "127.0.0.3");
        other.Send("GET / HTTP/1.0\r\n\r\n");
        EXPECT_EQ(other.ReadAll(), Answer("200 OK", "close", "text/html"));
    }
    EXPECT_TRUE(behind.SilentFor(100));
}

TEST_F(Server, SlowAndIdleClientsDoNotKeepOthersOut) {
    // Slow ones send a byte every 20 ms, never finishing a request; a time-out that restarted
    // with every byte would never end them.
    Restart({}, 400);
    auto slow = Idle(64, "127.0.0.2");
    auto idle = Idle(64, "127.0.0.3");
    std::atomic<bool> done{false};
    std::thread dripper([&] {
        while (!done) {
            for (auto& client : slow)
                client->Send("G");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (int i = 0; i < 5; ++i) {
        Client normal(server.Port());
        normal.Send("GET / HTTP/1.0\r\n\r\n");
        EXPECT_EQ(normal.ReadAll(), Answer("200 OK", "close", "text/html"));
    }
    // All of them, served or waiting, are let go about the time-out after they came; the
    // dripping goes on until the server has closed every one.
    EXPECT_TRUE(Eventually([&] { return server.ClientsServed() + server.ClientsWaiting() == 0; }));
    done = true;
    dripper.join();
    for (auto& client : slow)
        EXPECT_TRUE(client->ClosedByServer());
    for (auto& client : idle)
        EXPECT_TRUE(client->ClosedByServer());
}

TEST_F(Server, AKeptConnectionHasTheTimeOutForItsNextRequest) {
    Restart({}, 300);
    Client client(server.Port());
    client.Send("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(client.ReadResponse(), Answer("200 OK", "Keep-Alive", "text/html"));
    // The next request trickles in and never ends: cut off at the time-out, not served.
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        client.Send("G");
        closed = !client.SilentFor(20);
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(client.ClosedByServer());
}

TEST_F(Server, AFinishedConnectionFreesItsSlotAtOnce) {
    const ServerLimits limits;
    auto held = Idle(limits.perAddress - 1);
    // One slot left for this address: each client in turn must find it free.
    for (int i = 0; i < 200; ++i) {
        Client client(server.Port());
        client.Send("GET / HTTP/1.0\r\n\r\n");
        ASSERT_EQ(client.ReadAll(), Answer("200 OK", "close", "text/html")) << i;
        ASSERT_EQ(server.ClientsServed(), limits.perAddress - 1) << i;
        ASSERT_EQ(server.ClientsWaiting(), 0u) << i;
    }
}

TEST_F(Server, AKeptConnectionIsLetGoWhileOthersWait) {
    Restart({.clients = 1, .perAddress = 1, .waiting = 4}, 5000);
    Client kept(server.Port());
    kept.Send("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(kept.ReadResponse(), Answer("200 OK", "Keep-Alive", "text/html"));
    auto waiting = Idle(1, "127.0.0.2");
    waiting.front()->Send("GET / HTTP/1.0\r\n\r\n");
    kept.Send("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(kept.ReadAll(), Answer("200 OK", "close", "text/html"));
    EXPECT_EQ(waiting.front()->ReadAll(), Answer("200 OK", "close", "text/html"));
}

TEST_F(Server, AWholeRequestIsServedWhileItsPeerHoldsItsShare) {
    // On loopback every client is the same peer: silent ones hold its share and wait ahead.
    Restart({.clients = 4, .perAddress = 1, .waiting = 8}, 10000);
    auto holder = Idle(1);
    auto silent = Idle(2);
    Client ready(server.Port());
    ready.Send("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    // Answered once, not kept: kept, it would hold a slot beyond the share.
    EXPECT_EQ(ready.ReadAll(), Answer("200 OK", "close", "text/html"));
    EXPECT_TRUE(holder.front()->SilentFor(0));
    EXPECT_TRUE(silent[0]->SilentFor(0));
    EXPECT_EQ(server.ClientsServed(), 1u);
    EXPECT_EQ(server.ClientsWaiting(), 2u);
}

TEST_F(Server, AFullQueueGivesWayToAnotherPeer) {
    Restart({.clients = 2, .perAddress = 1, .waiting = 2}, 5000);
    auto served2 = Idle(1, "127.0.0.2");
    auto served3 = Idle(1, "127.0.0.3");
    auto waiting2 = Idle(2, "127.0.0.2");
    // The queue is full of one peer: another peer's newcomer takes the place of its oldest...
    Client newcomer3(server.Port(), "127.0.0.3");
    newcomer3.Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(waiting2[0]->ClosedByServer());
    // ...but a newcomer of the peer with the most waiting is turned away.
    Client newcomer2(server.Port(), "127.0.0.2");
    EXPECT_TRUE(newcomer2.ClosedByServer());
    EXPECT_TRUE(waiting2[1]->SilentFor(50));
    served3.front()->Close();
    EXPECT_EQ(newcomer3.ReadAll(), Answer("200 OK", "close", "text/html"));
    EXPECT_NE(Log().find("Too many waiting clients, connection closed.\t[AddClient]\t[2]"),
              std::string::npos);
}

TEST_F(Server, TheLogIsRotatedUnderAFlood) {
    constexpr size_t kLimit = 4096;
    server.SetLogLimit(kLimit);
    // Each of these costs a line of about 80 bytes.
    for (int i = 0; i < 300; ++i) {
        Client client(server.Port());
        client.Send("x\r\n\r\n");
        ASSERT_TRUE(client.ClosedByServer());
    }
    const std::filesystem::path log = server.LogPath(kServerLogName);
    const std::filesystem::path older = log.string() + ".1";
    ASSERT_TRUE(std::filesystem::exists(older));
    EXPECT_LT(std::filesystem::file_size(log), kLimit);
    EXPECT_GE(std::filesystem::file_size(older), kLimit);
    EXPECT_LT(std::filesystem::file_size(older), kLimit + 200);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs.path()),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_TRUE(
        Log().ends_with(" - No 'space' found in Request String #2.\t[ParseRequest]\t[0]\n"));
}

TEST_F(Server, ShutdownEndsOpenConnectionsAndTheServerCanStartAgain) {
    Client idle(server.Port());
    Client half(server.Port());
    half.Send("GET / HT");
    EXPECT_EQ(server.Run(0, 1000), 0);  // already running
    EXPECT_EQ(server.Shutdown(), 1);
    EXPECT_FALSE(server.Running());
    EXPECT_TRUE(idle.ClosedByServer());
    EXPECT_TRUE(half.ClosedByServer());
    EXPECT_EQ(server.Shutdown(), 0);  // not running

    ASSERT_EQ(server.Run(0, 1000), 1);
    Client again(server.Port());
    again.Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(again.ReadAll(), Answer("200 OK", "close", "text/html"));
}

TEST(ServerTimeout, ASilentClientIsDisconnected) {
    test::TempDir logs;
    SharedText content;
    CHTTPServer server(content);
    server.SetLogDirectory(logs.path().string());
    ASSERT_EQ(server.Start("", "index.kml", 0, 50), 1);
    Client silent(server.Port());
    ASSERT_TRUE(silent.Connected());
    EXPECT_TRUE(silent.ClosedByServer());
}

TEST(LiveServerCommand, TogglesTheServerAndReportsInTheStatusBar) {
    test::TempDir logs;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.logDirectory = logs.path().string();
    doc.googleEarth.port = 0;  // any free port
    const Command& toggle = CommandOf(CommandId::LiveGeServer);
    EXPECT_FALSE(CommandChecked(toggle, doc));

    toggle.run(doc);
    EXPECT_TRUE(CommandChecked(toggle, doc));
    ASSERT_TRUE(doc.googleEarth.ServerRunning());
    EXPECT_EQ(t.ui.status, "Working...");
    doc.publisher.Publish(test::PositionFix({52.0, 13.0, 1000}, 2, 1, 3, 900, 10));
    Client client(doc.googleEarth.server.Port());
    client.Send("GET / HTTP/1.0\r\n\r\n");
    const std::string answer = client.ReadAll();
    EXPECT_TRUE(answer.ends_with(*doc.googleEarth.document.text.Current()));
    EXPECT_NE(answer.find("<name>Sonde "), std::string::npos);

    toggle.run(doc);
    EXPECT_FALSE(CommandChecked(toggle, doc));
    EXPECT_FALSE(doc.googleEarth.ServerRunning());
    EXPECT_EQ(t.ui.status, "Stopped.");

    // A start that fails keeps the setting on, says "Working..." all the same and leaves the
    // reason in the server's log.
    doc.googleEarth.server.SetBindAddress("256.0.0.1");
    toggle.run(doc);
    EXPECT_TRUE(CommandChecked(toggle, doc));
    EXPECT_FALSE(doc.googleEarth.ServerRunning());
    EXPECT_EQ(t.ui.status, "Working...");
    EXPECT_TRUE(t.ui.messages.empty());
    const auto log = test::ReadBytes((logs.path() / "VEVavozo.log").string());
    EXPECT_NE(std::string(log.begin(), log.end()).find("inet_pton(...) failure.\t[Run]"),
              std::string::npos);
}

}  // namespace
}  // namespace teltrace
