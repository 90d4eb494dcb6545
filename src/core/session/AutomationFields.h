// The fields automation clients read with `GetSondeData`: one value per field number, typed as
// the table below says. The platform's automation adapter (D-Bus in the desktop program) calls
// this on the main thread; it only reads the store.
//
//   field  value                                         type
//   0      sondeserial                                   text
//   1..3   last good position: latitude, longitude (deg), height (m)   double
//   4, 5   current wind: direction (deg), speed (m/s)    double
//   6      last fix time "%Y-%m-%d %H:%M:%SUTC"          text
//   7      frequency text                                text
//   8..10  pressure (hPa), temperature (deg C), humidity (%) of the newest point   double
//   11     dew point "%3.1lf", "undef" unless decoding   text
//   12     current wind: climb (m/s)                     double
//   13     last frame number, low 16 bits                int16
//   14     RS41 auxiliary data text                      text
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace teltrace {

struct SondeStore;

// Nothing (a field number without a field, or a value not known), a text (UTF-8), a number or
// a 16-bit integer.
using SondeDataValue = std::variant<std::monostate, std::string, double, int16_t>;

inline constexpr int kSondeDataFields = 15;

SondeDataValue GetSondeData(const SondeStore& store, bool decoding, int32_t decoderMode, int field);

}  // namespace teltrace
