#include "core/gps/SerialLink.h"

#include <cstdio>
#include <utility>

#include "core/interfaces/UiHost.h"

namespace teltrace {

namespace {

constexpr uint8_t kSirfStart1 = 0xA0, kSirfStart2 = 0xA2;
constexpr uint8_t kSirfEnd1 = 0xB0, kSirfEnd2 = 0xB3;
constexpr unsigned kSirfChecksumMask = 0x7FFF;
constexpr size_t kSirfMaxPayload = 0x7FFF;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

uint8_t NmeaXor(std::string_view body) {
    uint8_t sum = 0;
    for (const char c : body) {
        if (c == '*') break;
        sum ^= static_cast<uint8_t>(c);
    }
    return sum;
}

std::string_view AfterDollar(std::string_view sentence) {
    return !sentence.empty() && sentence.front() == '$' ? sentence.substr(1) : sentence;
}

}  // namespace

OpenedPort OpenGpsPort(SerialPortFactory* factory, int port, int rate,
                       const SerialTimeouts& timeouts, UiHost& ui) {
    std::unique_ptr<SerialPort> serial = factory ? factory->Create() : nullptr;
    const SerialOpenResult result =
        serial ? serial->Open(port, rate, timeouts) : SerialOpenResult::OpenFailed;
    std::string_view reason;
    switch (result) {
        case SerialOpenResult::Ok:
            return {std::move(serial), {}};
        case SerialOpenResult::BadLineSettings:
            reason = kBuildLineSettingsFailed;
            break;
        case SerialOpenResult::OpenFailed:
            reason = kOpenPortFailed;
            break;
        case SerialOpenResult::SettingsFailed:
            reason = kSetLineSettingsFailed;
            break;
    }
    ui.messageBox(reason);
    return {nullptr, {false, std::string(reason)}};
}

std::string NmeaChecksumSuffix(std::string_view sentence) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "*%02X%c%c", NmeaXor(AfterDollar(sentence)), '\r', '\n');
    return suffix;
}

bool NmeaChecksumValid(std::string_view sentence) {
    const std::string_view body = AfterDollar(sentence);
    const size_t star = body.find('*');
    if (star == std::string_view::npos) return true;
    if (body.size() < star + 3) return false;
    const int high = HexDigit(body[star + 1]);
    const int low = HexDigit(body[star + 2]);
    return high >= 0 && low >= 0 && NmeaXor(body) == high * 16 + low;
}

std::vector<uint8_t> SirfMessage(std::string_view hexPayload) {
    if (hexPayload.size() % 2 != 0 || hexPayload.size() / 2 > kSirfMaxPayload) return {};
    const size_t length = hexPayload.size() / 2;
    std::vector<uint8_t> message{kSirfStart1, kSirfStart2, static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length & 0xFF)};
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i) {
        const int high = HexDigit(hexPayload[2 * i]);
        const int low = HexDigit(hexPayload[2 * i + 1]);
        if (high < 0 || low < 0) return {};
        const auto byte = static_cast<uint8_t>(high * 16 + low);
        message.push_back(byte);
        sum += byte;
    }
    sum &= kSirfChecksumMask;
    message.push_back(static_cast<uint8_t>(sum >> 8));
    message.push_back(static_cast<uint8_t>(sum & 0xFF));
    message.push_back(kSirfEnd1);
    message.push_back(kSirfEnd2);
    return message;
}

bool SirfMessageValid(std::span<const uint8_t> message) {
    constexpr size_t kFraming = 8;  // start, length, checksum, end: two bytes each
    if (message.size() < kFraming || message[0] != kSirfStart1 || message[1] != kSirfStart2)
        return false;
    const size_t length = size_t{message[2]} << 8 | message[3];
    if (message.size() != length + kFraming) return false;
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += message[4 + i];
    const unsigned stated = unsigned{message[4 + length]} << 8 | message[5 + length];
    return (sum & kSirfChecksumMask) == stated && message[6 + length] == kSirfEnd1 &&
           message[7 + length] == kSirfEnd2;
}

}  // namespace teltrace
