// SessionFiles: the per-flight text files in the log directory. Every name is a prefix plus
// the synoptic stem of the moment of writing and the current serial number; every write
// opens the file for appending, writes one whole line and closes it again. A write that fails
// is skipped so that decoding goes on, but it is counted and the first one is kept for the
// user: lines lost without a word would lose a flight. The M10 pilot raw file alone stays
// open from start to stop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/FixPublisher.h"
#include "core/model/SessionFileKind.h"

namespace teltrace {

struct AnalogueRecords;
struct FlightValues;
struct Settings;
class Clock;

// A line that could not be written: the file and the system's reason (an errno value).
struct WriteFailure {
    std::string path;
    int error = 0;
};

// Subscribed to the publisher's session-file step: writes the lines a decoded fix carries.
class SessionFiles final : public FixSubscriber {
  public:
    SessionFiles(const Settings& settings, const FlightValues& flight, const Clock& clock);
    ~SessionFiles() override;
    SessionFiles(const SessionFiles&) = delete;
    SessionFiles& operator=(const SessionFiles&) = delete;

    // The synoptic stem of now (or of the time set by NameFilesAt) and the current serial
    // number.
    std::string Stem() const;
    // Names the files after another moment than now (a stored point's own time); nothing
    // gives now again.
    void NameFilesAt(std::optional<int64_t> time) { nameTime_ = time; }
    // While a recorded flight is replayed its raw data lines (the analogue log's too) go
    // nowhere: the file being read holds them already.
    void KeepRawLines(bool keep) { keepRawLines_ = keep; }
    // The full path of a file kind for the current stem.
    std::string PathOf(SessionFile kind) const;
    // A name inside the log directory.
    std::string InLogDirectory(std::string_view fileName) const;
    bool Enabled(SessionFile kind) const;

    // Appends one line (which carries its own line end) when the kind is enabled.
    // GPX points get the file's header first when the file is new.
    void Append(SessionFile kind, std::string_view line);
    // The lines of a published fix, in their order.
    void FixPublished(const DecodedFix& fix) override;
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

    // Appends one line to a file with a single write; a write cut short (disk full, file-size
    // limit) is undone, so that no half line is left for the next one to run on from. False
    // when the line could not be written; the failure is counted.
    bool AppendLine(const std::string& path, std::string_view line);

    // 0 when files can be created in the log directory, else the reason (an errno value).
    int LogDirectoryWriteError() const;

    // Writes that failed since the counting was last reset (at every capture start).
    int FailedWrites() const { return failedWrites_; }
    const std::optional<WriteFailure>& FirstWriteFailure() const { return firstFailure_; }
    // The first failure, once: what the user is told about.
    std::optional<WriteFailure> TakeWriteFailureToReport();
    void ResetWriteFailures();

  private:
    // The prefix, then the date and the 12Z or 00Z ascent of now.
    std::string AscentFileName(std::string_view prefix) const;
    std::string GpxHeader(const std::string& fileName) const;
    void CountFailure(const std::string& path, int error);

    const Settings& settings_;
    const FlightValues& flight_;
    const Clock& clock_;
    std::optional<int64_t> nameTime_;
    bool keepRawLines_ = true;
    std::FILE* m10PilotFile_ = nullptr;
    std::string m10PilotPath_;
    int failedWrites_ = 0;
    std::optional<WriteFailure> firstFailure_;
    bool failureReported_ = false;
};

// The message that tells the user of a failed write (single-byte text for a message box).
std::string WriteFailureMessage(const WriteFailure& failure);

}  // namespace teltrace
