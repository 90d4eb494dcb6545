// Readers of the three kinds of orbit file into the orbit table: a SEM almanac, a raw
// ephemeris file (one line of hexadecimal navigation subframes 1 to 3 per satellite, as a
// SiRF receiver gives them) and a RINEX 2 GPS navigation file. Each returns whether it found
// usable data; the callers show the failure messages. Lines end in LF or CR LF; a line or
// record that cannot be read is left out, never read past its end.
#pragma once

#include <istream>
#include <string>

#include "core/gps/OrbitTable.h"

namespace teltrace {

// The file's 10-bit week numbers are counted from rollover `weekRollovers`.
bool ReadSemAlmanac(const std::string& path, int weekRollovers, OrbitTable& orbits);
bool ParseSemAlmanac(std::istream& in, int weekRollovers, OrbitTable& orbits);

// Clears the whole table and the working table's positions first; true when at least one
// satellite was stored.
bool ReadRawEphemeris(const std::string& path, int weekRollovers, OrbitTable& orbits,
                      SatelliteWorkingTable& working);
// The lines of an ephemeris file into a cleared table.
bool ParseRawEphemeris(std::istream& in, int weekRollovers, OrbitTable& orbits);

// Keeps per satellite the record whose reference time is nearest to `targetTime` (Julian
// date); true when the first line of at least one record could be read.
bool ReadRinexNavigation(const std::string& path, double targetTime, OrbitTable& orbits);
bool ParseRinexNavigation(std::istream& in, double targetTime, OrbitTable& orbits);

}  // namespace teltrace
