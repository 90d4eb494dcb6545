#include "core/output/CGenericServer.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/output/ServerSockets.h"

namespace teltrace {

namespace {

constexpr size_t kReceiveChunk = 100000;
constexpr size_t kSendChunk = 200000;
constexpr int kHelperPeriodMs = 100;
// Distinct client addresses remembered; only kept for inspection.
constexpr size_t kMaxRememberedAddresses = 1024;

enum class SendState { Done, Pending, Failed };

}  // namespace

CGenericServer::CGenericServer() = default;

CGenericServer::~CGenericServer() {
    Shutdown();
}

int CGenericServer::Run(int port, int timeoutMs) {
    if (running_) return 0;
    port_ = port;
    timeoutMs_ = std::max(timeoutMs, 0);
    clients_.clear();

    stop_ = std::make_unique<StopSignal>();
    if (!stop_->Valid()) {
        Log("pipe2(...) failure for ShutdownEvent", "Run", errno);
        return 0;
    }
    // Listening is set up here, so that a port in use fails the start at once.
    std::string failedCall;
    int code = 0;
    const int listenFd = OpenListeningSocket(bindAddress_, port_, failedCall, code);
    if (listenFd < 0) {
        Log(failedCall, "Run", code);
        return 0;
    }
    boundPort_ = BoundPort(listenFd);
    try {
        acceptThread_ = std::thread(&CGenericServer::AcceptThread, this, listenFd);
    } catch (const std::system_error& e) {
        Log("thread start failure, for Launch Thread", "Run", e.code().value());
        CloseSocket(listenFd);
        return 0;
    }
    try {
        helperThread_ = std::thread(&CGenericServer::HelperThread, this);
    } catch (const std::system_error& e) {
        Log("thread start failure, for Helper Thread", "Run", e.code().value());
        stop_->Raise();
        acceptThread_.join();
        return 0;
    }
    running_ = true;
    return 1;
}

int CGenericServer::Shutdown() {
    if (!running_) return 0;
    stop_->Raise();
    // Every wait of every thread watches the stop signal, so they all end promptly; no
    // thread is ever killed.
    acceptThread_.join();
    helperThread_.join();
    {
        std::unique_lock<std::mutex> hold(clientLock_);
        clientsGone_.wait(hold, [this] { return clients_.empty() && clientsLeaving_ == 0; });
    }
    JoinFinished();
    stop_.reset();
    running_ = false;
    boundPort_ = 0;
    return 1;
}

void CGenericServer::AcceptThread(int listenFd) {
    for (;;) {
        const SocketWait wait = WaitForSocket(listenFd, false, *stop_, 0);
        if (wait == SocketWait::Stopped) break;
        if (wait == SocketWait::Failed) {
            Log("poll(...) failure", "AcceptThread", errno);
            break;
        }
        std::string address;
        int peerPort = 0;
        int code = 0;
        const int socket = AcceptClient(listenFd, address, peerPort, code);
        if (socket < 0) {
            if (!WouldBlock(code) && code != ECONNABORTED)
                Log("accept(...) failure", "AcceptThread", code);
            // Out of descriptors: give the open connections a moment to end.
            if (code == EMFILE || code == ENFILE) {
                if (WaitForSocket(stop_->Fd(), false, *stop_, kHelperPeriodMs) ==
                    SocketWait::Stopped)
                    break;
            }
            continue;
        }
        AddClient(socket, address);
    }
    CloseSocket(listenFd);
}

void CGenericServer::AddClient(int socket, const std::string& address) {
    ++connectionCount_;
    const std::lock_guard<std::mutex> hold(clientLock_);
    if (clientAddresses_.size() < kMaxRememberedAddresses) clientAddresses_.insert(address);
    if (clients_.size() >= kMaxClients) {
        Log("Too many clients, connection refused", "AddClient", static_cast<int>(kMaxClients));
        CloseSocket(socket);
        return;
    }
    try {
        // The new thread looks itself up under this same lock, so its entry is there first.
        std::thread thread(&CGenericServer::ClientThread, this, socket);
        const std::thread::id id = thread.get_id();
        clients_.push_back({id, std::move(thread)});
    } catch (const std::system_error& e) {
        Log("thread start failure", "AddClient", e.code().value());
        CloseSocket(socket);
    }
}

void CGenericServer::ClientThread(int socket) {
    std::vector<char> buffer(kReceiveChunk);
    std::string request;
    std::string response;
    size_t sent = 0;
    bool sending = false;
    bool keepAlive = false;

    const auto sendRest = [&]() {
        while (sent < response.size()) {
            int code = 0;
            const long n = SendSome(socket, response.data() + sent,
                                    std::min(kSendChunk, response.size() - sent), code);
            if (n < 0) {
                if (WouldBlock(code)) return SendState::Pending;
                Log("send(...) failure", "ClientThread, Primary Send", code);
                return SendState::Failed;
            }
            sent += static_cast<size_t>(n);
            bytesSent_ += static_cast<uint64_t>(n);
        }
        return SendState::Done;
    };

    for (;;) {
        const SocketWait wait = WaitForSocket(socket, sending, *stop_, timeoutMs_);
        if (wait == SocketWait::Failed) Log("poll(...) failure", "ClientThread", errno);
        if (wait != SocketWait::Ready) break;  // stop, time-out or failure

        if (!sending) {
            int code = 0;
            const long n = ReceiveSome(socket, buffer.data(), buffer.size(), code);
            if (n == 0) break;  // the client closed
            if (n < 0) {
                if (WouldBlock(code)) continue;
                Log("recv(...) failure", "ClientThread", code);
                break;
            }
            bytesReceived_ += static_cast<uint64_t>(n);
            request.append(buffer.data(), static_cast<size_t>(n));
            if (request.size() > kMaxRequestBytes) {
                Log("Request too long, connection dropped", "ClientThread",
                    static_cast<int>(request.size()));
                break;
            }
            if (!IsComplete(request)) continue;
            response.clear();
            keepAlive = false;
            if (!ProcessRequest(request, response, keepAlive)) break;
            sent = 0;
            sending = true;
        }
        const SendState state = sendRest();
        if (state == SendState::Pending) continue;  // the rest when the socket takes more
        sending = false;
        AfterSend(static_cast<int>(sent));
        if (state == SendState::Failed || !keepAlive) break;
        request.clear();
    }
    CloseSocket(socket);
    EndClient();
}

void CGenericServer::EndClient() {
    std::thread self;
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        const auto entry = std::find_if(clients_.begin(), clients_.end(), [](const ClientEntry& c) {
            return c.id == std::this_thread::get_id();
        });
        if (entry == clients_.end()) {
            Log("Thread not found in the list", "ClientThread", 0);
            return;
        }
        self = std::move(entry->thread);
        clients_.erase(entry);
        ++clientsLeaving_;
    }
    {
        const std::lock_guard<std::mutex> hold(finishedLock_);
        finished_.push_back(std::move(self));
    }
    // Shutdown waits for this: then the handle is in the finished list, where it joins it.
    const std::lock_guard<std::mutex> hold(clientLock_);
    --clientsLeaving_;
    clientsGone_.notify_all();
}

void CGenericServer::HelperThread() {
    while (WaitForSocket(stop_->Fd(), false, *stop_, kHelperPeriodMs) == SocketWait::TimedOut)
        JoinFinished();
}

void CGenericServer::JoinFinished() {
    std::vector<std::thread> done;
    {
        const std::lock_guard<std::mutex> hold(finishedLock_);
        done.swap(finished_);
    }
    // A finished thread has only its return left to do.
    for (std::thread& thread : done)
        thread.join();
}

}  // namespace teltrace
