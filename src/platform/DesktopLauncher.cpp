#include "platform/DesktopLauncher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace teltrace {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

std::optional<std::string> ExecutableNamed(const std::string& word) {
    if (word.empty()) return std::nullopt;
    if (word.find('/') != std::string::npos)
        return IsExecutableFile(word) ? std::optional(word) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty()) {
            const std::string candidate = std::string(dir) + "/" + word;
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

std::vector<std::string> LaunchCommand(std::string_view text) {
    std::vector<std::string> words = Words(text);
    if (words.empty()) return {};
    if (const std::optional<std::string> program = ExecutableNamed(words[0])) {
        words[0] = *program;
        return words;
    }
    // A document or address, spaces and all.
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    return {"xdg-open", std::string(text.substr(first, last - first + 1))};
}

DesktopLauncher::~DesktopLauncher() {
    Reap();
}

void DesktopLauncher::Reap() {
    std::erase_if(children_, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
}

bool DesktopLauncher::Open(std::string_view text) {
    Reap();
    std::vector<std::string> command = LaunchCommand(text);
    if (command.empty()) return false;
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    children_.push_back(child);
    return true;
}

}  // namespace teltrace
