#include "FrameChecks.h"

namespace sondegen {

namespace {

constexpr uint16_t kCcittPolynomial = 0x1021;
constexpr uint16_t kModbusPolynomial = 0xA001;  // 0x8005 reflected

uint8_t Bit(unsigned value, int k) {
    return static_cast<uint8_t>((value >> k) & 1);
}

}  // namespace

uint16_t Crc16Ccitt(std::span<const uint8_t> bytes, uint16_t start) {
    unsigned crc = start;
    for (const uint8_t byte : bytes) {
        crc ^= static_cast<unsigned>(byte) << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? (crc << 1) ^ kCcittPolynomial : crc << 1;
        crc &= 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

uint16_t Crc16Modbus(std::span<const uint8_t> bytes) {
    unsigned crc = 0xFFFF;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ kModbusPolynomial : crc >> 1;
    }
    return static_cast<uint16_t>(crc);
}

uint16_t MeteomodemCheck(std::span<const uint8_t> bytes) {
    unsigned c = 0;
    for (const uint8_t byte : bytes) {
        // The byte turned right by one place, then folded with itself two places down.
        const unsigned turned = ((byte >> 1) | (byte << 7)) & 0xFF;
        const unsigned folded = turned ^ (turned >> 2);
        // The register's low six bits with two parity bits above them.
        const unsigned parity6 = Bit(c, 0) ^ Bit(c, 2) ^ Bit(c, 4);
        const unsigned parity7 = Bit(c, 1) ^ Bit(c, 3) ^ Bit(c, 5);
        const unsigned low = (c & 0x3F) | parity6 << 6 | parity7 << 7;
        // The register's bits 7 .. 14, folded the same way.
        const unsigned high = (c >> 7) & 0xFF;
        const unsigned highFolded = high ^ (high >> 2);
        c = ((c & 0xFF) << 8) | ((folded ^ low ^ highFolded) & 0xFF);
    }
    return static_cast<uint16_t>(c & 0xFFFF);
}

SrsCheck SrsFletcher(uint8_t type, uint32_t value) {
    unsigned sum = type;
    unsigned sumOfSums = type;
    for (int shift = 24; shift >= 0; shift -= 8) {
        sum += (value >> shift) & 0xFF;
        sumOfSums += sum;
    }
    return {static_cast<uint8_t>(sum), static_cast<uint8_t>(~sumOfSums)};
}

}  // namespace sondegen
