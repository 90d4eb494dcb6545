// SessionFiles: the per-flight text files in the log directory. Every name is a prefix plus
// the synoptic stem of the moment of writing and the current serial number; every write
// opens the file for appending, writes one line and closes it again, and a file that cannot
// be opened is skipped silently. The M10 pilot raw file alone stays open from start to stop.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace teltrace {

struct AnalogueRecords;
struct FlightValues;
struct Settings;
class Clock;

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
};

class SessionFiles {
  public:
    SessionFiles(const Settings& settings, const FlightValues& flight, const Clock& clock);
    ~SessionFiles();
    SessionFiles(const SessionFiles&) = delete;
    SessionFiles& operator=(const SessionFiles&) = delete;

    // The synoptic stem of now and the current serial number.
    std::string Stem() const;
    // The full path of a file kind for the current stem.
    std::string PathOf(SessionFile kind) const;
    // A name inside the log directory.
    std::string InLogDirectory(std::string_view fileName) const;
    bool Enabled(SessionFile kind) const;

    // Appends one line (which carries its own line end) when the kind is enabled.
    // GPX points get the file's header first when the file is new.
    void Append(SessionFile kind, std::string_view line);
    // Closes the GPX track of the current stem with its end tags, if that file exists.
    void CloseGpx();

    // The analogue median file, created anew; false when it could not be written.
    bool WriteMedianFile(const AnalogueRecords& records);
    // "mediansonde%Y%m%d12Z.txt" or "...00Z.txt" by the local hour of now.
    std::string MedianFileName() const;
    // The analogue decoders' log, "sonde%Y%m%d12Z.txt" or "...00Z.txt" by the same rule.
    std::string AnalogueLogFileName() const;

    void OpenM10PilotFile();
    void CloseM10PilotFile();
    bool M10PilotFileOpen() const { return m10PilotFile_ != nullptr; }
    std::FILE* M10PilotFile() { return m10PilotFile_; }
    // Writes a line to the M10 pilot raw file when it is open, at once, so that a crash
    // loses nothing of the flight.
    void AppendM10PilotLine(std::string_view line);

    // Appends one line to a file; false when it cannot be opened.
    static bool AppendLine(const std::string& path, std::string_view line);

  private:
    // The prefix, then the date and the 12Z or 00Z ascent of now.
    std::string AscentFileName(std::string_view prefix) const;
    std::string GpxHeader(const std::string& fileName) const;

    const Settings& settings_;
    const FlightValues& flight_;
    const Clock& clock_;
    std::FILE* m10PilotFile_ = nullptr;
};

}  // namespace teltrace
