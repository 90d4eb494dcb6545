// The satellite positions of an SP3 precise orbit file (the IGS products), as the truth that
// the broadcast orbit models are checked against.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace reference {

struct Sp3Position {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;  // GPS time
    int prn = 0;
    double x = 0, y = 0, z = 0;  // earth-fixed, km
    double clock = 0;            // satellite clock offset from GPS time, microseconds
};

// The GPS satellites' positions of every epoch. A satellite whose clock the file gives as
// absent (999999.999999) is left out: the products mark the satellites they could not
// determine that way.
inline std::vector<Sp3Position> ReadSp3(const std::string& path) {
    std::vector<Sp3Position> positions;
    std::ifstream in(path);
    std::string line;
    Sp3Position epoch;
    bool inEpoch = false;
    while (std::getline(in, line)) {
        if (line.rfind("* ", 0) == 0) {
            inEpoch = std::sscanf(line.c_str() + 1, "%d %d %d %d %d %lf", &epoch.year, &epoch.month,
                                  &epoch.day, &epoch.hour, &epoch.minute, &epoch.second) == 6;
        } else if (inEpoch && line.rfind("PG", 0) == 0) {
            Sp3Position p = epoch;
            if (std::sscanf(line.c_str() + 2, "%2d %lf %lf %lf %lf", &p.prn, &p.x, &p.y, &p.z,
                            &p.clock) == 5 &&
                p.clock < 999999) {
                positions.push_back(p);
            }
        }
    }
    return positions;
}

}  // namespace reference
