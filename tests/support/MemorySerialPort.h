// A serial line kept in memory, for core tests of the code that opens and uses SerialPorts:
// the test sets what Open answers and what the far end sends (one chunk per read), and reads
// back everything written.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "core/interfaces/SerialPort.h"

namespace teltrace::test {

struct MemorySerialLine {
    SerialOpenResult openResult = SerialOpenResult::Ok;
    int port = -1, rate = -1;
    SerialTimeouts timeouts;
    bool open = false;
    std::deque<std::string> incoming;
    std::string written;
    std::vector<std::string> writes;  // one entry per Write call
};

class MemorySerialPort : public SerialPort {
  public:
    explicit MemorySerialPort(MemorySerialLine& line) : line_(line) {}
    SerialOpenResult Open(int port, int rate, const SerialTimeouts& timeouts) override {
        line_.port = port;
        line_.rate = rate;
        line_.timeouts = timeouts;
        line_.open = line_.openResult == SerialOpenResult::Ok;
        return line_.openResult;
    }
    bool IsOpen() const override { return line_.open; }
    size_t Read(std::span<uint8_t> buffer) override {
        if (!line_.open || line_.incoming.empty()) return 0;
        std::string& chunk = line_.incoming.front();
        const size_t n = std::min(buffer.size(), chunk.size());
        std::copy_n(chunk.begin(), n, buffer.begin());
        chunk.erase(0, n);
        if (chunk.empty()) line_.incoming.pop_front();
        return n;
    }
    size_t Write(std::span<const uint8_t> bytes) override {
        if (!line_.open) return 0;
        line_.writes.emplace_back(bytes.begin(), bytes.end());
        line_.written += line_.writes.back();
        return bytes.size();
    }
    void Flush() override {}
    void Close() override { line_.open = false; }

  private:
    MemorySerialLine& line_;
};

class MemorySerialFactory : public SerialPortFactory {
  public:
    MemorySerialLine line;
    std::unique_ptr<SerialPort> Create() override {
        return std::make_unique<MemorySerialPort>(line);
    }
};

}  // namespace teltrace::test
