// The kinds of per-flight text file in the log directory, and one line for one of them: what a
// decoded fix carries to the session files (core/output/SessionFiles writes them).
#pragma once

#include <string>

namespace teltrace {

enum class SessionFile {
    Data,   // "digitalsonde": always
    Ptu,    // "digitalsonde" ... "_ptu.csv": always
    Track,  // "groundtrack": OutputTrack
    Gpx,    // "groundtrack" ... ".gpx": OutputGPXTrack
    Wind,   // "wind": OutputWind
    Ozi,    // "oziwaypoint": OutputOzi
    Sat,    // "sats": OutputSat
    Delta,  // "delta": OutputDelta
    // "digitalsonde" ... ".log": always (the M10/M20 text lines)
    TextLog,
    // "digitalsonde" ... "_C34.txt" / "_C50.txt": always (the SRS message logs)
    SrsC34Log,
    SrsC50Log,
    // The analogue sondes' "sonde...Z.txt": always
    AnalogueLog,
    // The M10 pilot raw file, open from start to stop: while it is open
    M10PilotRaw,
};

// One whole line (with its line end) for a file of the current stem.
struct SessionLine {
    SessionFile file;
    std::string text;
};

}  // namespace teltrace
