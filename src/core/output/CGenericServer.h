// CGenericServer: a small multithreaded TCP server. An accept thread takes connections and
// starts one client thread each; a client thread gathers a request until the derived class
// says it is complete, asks it for the answer and sends it; a helper thread joins the client
// threads that have finished. Run and Shutdown are called on the main thread; the request
// operations of the derived class run on the client threads and must only read shared data
// that is published whole. The client list and the finished list have their own locks, never
// held together. Failures are only written to the log (CLog).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/output/CLog.h"

namespace teltrace {

class StopSignal;

// Loopback unless the owner chooses otherwise: the live document is for this machine's
// Google Earth, and a wider bind is a deliberate choice.
inline constexpr const char* kDefaultServerBindAddress = "127.0.0.1";

class CGenericServer : public CLog {
  public:
    // Bounds that keep a client from holding the server: request text, open connections.
    static constexpr size_t kMaxRequestBytes = 65536;
    static constexpr size_t kMaxClients = 64;

    CGenericServer();
    ~CGenericServer() override;
    CGenericServer(const CGenericServer&) = delete;
    CGenericServer& operator=(const CGenericServer&) = delete;

    // IPv4 address to listen on; takes effect at the next Run.
    void SetBindAddress(std::string address) { bindAddress_ = std::move(address); }
    const std::string& BindAddress() const { return bindAddress_; }

    // 1 when listening (port 0: a free port, see Port()); 0 on failure or when running.
    int Run(int port, int timeoutMs);
    // 1 when every thread ended; 0 when not running.
    int Shutdown();
    bool Running() const { return running_; }
    // The port listened on while running.
    int Port() const { return boundPort_; }
    long ConnectionCount() const { return connectionCount_.load(); }
    double KilobytesReceived() const { return static_cast<double>(bytesReceived_) / 1024; }
    double KilobytesSent() const { return static_cast<double>(bytesSent_) / 1024; }

  protected:
    // Called with the number of bytes of each answer sent.
    virtual int AfterSend(int bytes) = 0;
    // Whether the text holds a whole request.
    virtual bool IsComplete(const std::string& request) = 0;
    // The answer to a whole request; false drops the connection without one.
    virtual bool ProcessRequest(const std::string& request, std::string& response,
                                bool& keepAlive) = 0;

  private:
    struct ClientEntry {
        std::thread::id id;
        std::thread thread;
    };

    void AcceptThread(int listenFd);
    void HelperThread();
    void ClientThread(int socket);
    void AddClient(int socket, const std::string& address);
    // The calling client thread leaves the client list for the finished list.
    void EndClient();
    void JoinFinished();

    std::string bindAddress_ = kDefaultServerBindAddress;
    int port_ = 0;
    int boundPort_ = 0;
    int timeoutMs_ = 0;
    bool running_ = false;
    std::unique_ptr<StopSignal> stop_;
    std::thread acceptThread_;
    std::thread helperThread_;

    std::mutex clientLock_;
    std::condition_variable clientsGone_;
    std::list<ClientEntry> clients_;
    int clientsLeaving_ = 0;  // between the two lists
    std::set<std::string> clientAddresses_;

    std::mutex finishedLock_;
    std::vector<std::thread> finished_;

    std::atomic<long> connectionCount_{0};
    std::atomic<uint64_t> bytesReceived_{0};
    std::atomic<uint64_t> bytesSent_{0};
};

}  // namespace teltrace
