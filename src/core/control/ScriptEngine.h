// The script engine: an unattended station runs from a text file, one command a line (start and
// stop decoding, send text to a serial device, run a program, arm the RS92 GPS solution, fetch
// orbit data, wait). It runs on the main thread; while it waits it keeps the interface alive and
// lets the caller's loop turn, so decoding goes on between the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teltrace {

class CTeltraceDoc;
class UiHost;
class Clock;
class SerialPortFactory;
class HttpClient;

inline constexpr std::string_view kAutostartScriptName = "autostartscript.txt";
inline constexpr std::string_view kScriptTitleRunning =
    "Teltrace from Orvane - processing script commands";
inline constexpr std::string_view kScriptTitleLine =
    "Teltrace from Orvane - processing script command ";
inline constexpr std::string_view kScriptTitleEnded = "Teltrace from Orvane - script ended";

// What "shell" hands its text to.
class ProgramLauncher {
  public:
    virtual ~ProgramLauncher() = default;
    // Opens a document or address, or starts a program; false when nothing could be started.
    virtual bool Open(std::string_view text) = 0;
};

struct ScriptServices {
    ScriptServices(CTeltraceDoc& document, UiHost& host, const Clock& time)
        : doc(document), ui(host), clock(time) {}

    CTeltraceDoc& doc;
    UiHost& ui;
    const Clock& clock;
    SerialPortFactory* serialPorts = nullptr;  // none: "com" lines cannot open a port
    HttpClient* http = nullptr;                // none: "download" fetches nothing
    ProgramLauncher* launcher = nullptr;       // none: "shell" runs nothing
    // Run at every step of a wait, after the interface's keep-alive: the runner decodes here.
    std::function<void()> idle;
    // Sleeps between the steps of a wait (default: the thread sleeps).
    std::function<void(int milliseconds)> sleep;
};

enum class ScriptEnd {
    Finished,    // end of file, "exit" or the stop flag: the end steps ran
    Failed,      // a port or orbit file error: ended at once, without the end steps
    Unreadable,  // the file could not be opened: nothing happened
    Malformed,   // a command line that does not parse: told, nothing ran
};

class ScriptEngine {
  public:
    explicit ScriptEngine(ScriptServices services);

    ScriptEnd RunScript(const std::string& path);

    // Escape, "exit" and closing the document: the script ends before its next line, and any
    // wait ends.
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_; }
    // Stays set after a failed script, until the next one starts.
    bool Running() const { return running_; }
    int64_t WaitTarget() const { return waitTarget_; }
    // The message of the last malformed script (empty when none).
    const std::string& Problem() const { return problem_; }

  private:
    enum class Step { Next, Fail };
    Step Execute(std::string_view line);
    Step Com(std::string_view line);
    Step Arm(std::string_view line);
    void Download(std::string_view line);
    void Local(std::string_view line);
    // Until the wait target, the stop flag or the end of time: keep-alive, idle, sleep.
    void Wait();
    void WaitStep();

    ScriptServices s_;
    bool running_ = false;
    bool stopRequested_ = false;
    int64_t waitTarget_ = 0;
    std::string problem_;
};

// The rules of the lines, apart from the engine so that they can be checked alone.

// Which command a line is (a command word at its start, case-sensitively), or empty.
std::string_view ScriptCommandOf(std::string_view line);
// Why a command line cannot run ("" when it can, or when it is no command).
std::string ScriptLineProblem(std::string_view line);

struct ComLine {
    int port = 0;
    int rate = 0;
    std::vector<uint8_t> bytes;
};
// "com" PORT:RATE TEXT: the text with its line end and escapes turned into bytes.
std::optional<ComLine> ParseComLine(std::string_view line);
// The <cr>/<lf>/<crlf> endings and the backslash escapes of a com text.
std::vector<uint8_t> ComTextBytes(std::string_view text);

// "wait for H:M:S" and "wait until [Y-M-D ]H:M:S" (local time): the time to wait until.
std::optional<int64_t> WaitForTarget(std::string_view line, int64_t now);
std::optional<int64_t> WaitUntilTarget(std::string_view line, const Clock& clock);

// "download http://HOST/PATH/NAME": the url and the file name; nothing when the line names no
// file, or a name that would leave the log directory.
struct DownloadLine {
    std::string url;
    std::string fileName;
};
std::optional<DownloadLine> ParseDownloadLine(std::string_view line);

}  // namespace teltrace
