// DesktopLauncher: what a script's "shell" line runs on Linux. When the text's first word names
// an executable (a path to an executable file, or a name found on PATH), that program is started
// with the other words as its arguments; otherwise the whole text is handed to the desktop's
// default handler (xdg-open) as one document or address. Never through a shell interpreter,
// so the text cannot run commands of its own. Programs run on; they are reaped later.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/ScriptEngine.h"

namespace teltrace {

// The program and arguments a "shell" text starts.
std::vector<std::string> LaunchCommand(std::string_view text);
// The executable a word names, or nothing.
std::optional<std::string> ExecutableNamed(const std::string& word);

class DesktopLauncher : public ProgramLauncher {
  public:
    ~DesktopLauncher() override;
    bool Open(std::string_view text) override;

  private:
    void Reap();
    std::vector<pid_t> children_;
};

}  // namespace teltrace
