// The check values the sondes put behind their frames, computed for the frames the
// synthesizer builds:
//   CRC-16 of generator 0x1021, most significant bit first, no reflection, no final inversion,
//   from a start value: CCITT-FALSE (start FFFF: RS41 and RS92 blocks), XMODEM (start 0: LMS-6)
//   and AUG-CCITT (start 1D0F: iMet);
//   CRC-16/MODBUS (reflected 0xA001, start FFFF: M10 pilot);
//   the Meteomodem check of the M10 and M20 (a 16-bit shift register fed byte by byte);
//   the SRS sum (the low 8 bits of the type and the four value bytes).
#pragma once

#include <cstdint>
#include <span>

namespace sondegen {

inline constexpr uint16_t kCrcStartCcittFalse = 0xFFFF;
inline constexpr uint16_t kCrcStartXmodem = 0x0000;
inline constexpr uint16_t kCrcStartAugCcitt = 0x1D0F;

uint16_t Crc16Ccitt(std::span<const uint8_t> bytes, uint16_t start);
uint16_t Crc16Modbus(std::span<const uint8_t> bytes);
uint16_t MeteomodemCheck(std::span<const uint8_t> bytes);
// The two check characters of an SRS message (a Fletcher-16 over the type and the four value
// characters): the sum of the five, and the complement of the sum of the running sums.
struct SrsCheck {
    uint8_t sum;
    uint8_t sumOfSums;
};
SrsCheck SrsFletcher(uint8_t type, uint32_t value);

}  // namespace sondegen
