// CLog: the live server's error log, one line per entry appended to a file and closed again.
// Entries come from every server thread; a lock keeps their lines whole. Only fixed texts,
// function names and numbers are logged, never what a client sent.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace teltrace {

inline constexpr std::string_view kServerLogName = "VEVavozo.log";

class CLog {
  public:
    virtual ~CLog() = default;

    // Where the log file lies (a directory; empty: the working directory).
    void SetLogDirectory(std::string directory);
    // Appends "time - message.\t[function]\t[code]"; nothing when the name or message is empty
    // or the file cannot be opened.
    void Log(std::string_view logName, std::string_view message, std::string_view function,
             int code);
    void Log(std::string_view message, std::string_view function, int code) {
        Log(kServerLogName, message, function, code);
    }
    std::string LogPath(std::string_view logName) const;

  private:
    mutable std::mutex logLock_;
    std::string directory_;
};

}  // namespace teltrace
