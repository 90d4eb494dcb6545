// teltrace-cli-docs: writes the runner's manual page or its bash completion from the same help
// text and option table as the runner, at build time, so neither can drift from the options.
#include <getopt.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "cli/CliOptions.h"
#include "core/decoders/DecoderRegistry.h"
#include "teltrace/Version.h"

namespace teltrace {
namespace {

// Text safe inside roff: backslashes doubled, a leading dot or quote kept from being a request.
std::string Roff(const std::string& line) {
    std::string out;
    for (const char c : line) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// The help text as a manual page: its unindented lines ending in a colon become sections, the
// rest stays laid out as in the help.
std::string ManualPage() {
    std::string page = ".TH TELTRACE\\-CLI 1 \"\" \"Teltrace " TELTRACE_VERSION
                       "\" \"User Commands\"\n"
                       ".SH NAME\nteltrace\\-cli \\- decode radiosonde telemetry from receiver "
                       "audio\n";
    std::istringstream in(CliUsage());
    std::string line;
    std::getline(in, line);  // "Usage: ..."
    page += ".SH SYNOPSIS\n.B teltrace\\-cli\n[\\fIOPTIONS\\fR] \\fIINPUT\\fR\n.SH DESCRIPTION\n";
    bool preformatted = false;
    while (std::getline(in, line)) {
        const bool heading = !line.empty() && line[0] != ' ' && line.back() == ':';
        if (heading || line.empty()) {
            if (preformatted) page += ".fi\n";
            preformatted = false;
            if (heading) page += ".SS " + Roff(line.substr(0, line.size() - 1)) + "\n";
            continue;
        }
        if (!preformatted && line[0] == ' ') {
            page += ".nf\n";
            preformatted = true;
        }
        page += Roff(line) + "\n";
    }
    if (preformatted) page += ".fi\n";
    page +=
        ".SH FILES\n.TP\n.I $XDG_CONFIG_HOME/Orvane/Teltrace.ini\nthe settings, shared with "
        "the desktop program\n.SH SEE ALSO\n.BR teltrace (1)\n";
    return page;
}

// Words an option's value completes to; options missing here complete to file names, those
// with an empty list to nothing.
std::map<std::string, std::string> ValueWords() {
    std::string modes;
    for (const FamilyDescriptor* family : Families()) {
        modes += (modes.empty() ? "" : " ") + std::string(family->cliName);
    }
    return {
        {"mode", modes},
        {"format", "u8 s16le f32le"},
        {"orbit-kind", "almanac ephemeris rinex"},
        {"solution", "2d 3d"},
        {"rate", ""},
        {"set", ""},
        {"start-time", ""},
        {"flight-date", ""},
        {"flight-hour", ""},
        {"qnh", ""},
        {"kml-server", ""},
        {"nmea-out", ""},
        {"gps-in", ""},
        {"agw", ""},
    };
}

std::string BashCompletion() {
    const std::map<std::string, std::string> words = ValueWords();
    std::string options;
    std::string cases;
    for (const ::option* o = CliLongOptions(); o->name; ++o) {
        const std::string name = o->name;
        const bool hasShort = o->val > 0 && o->val < 128;
        options += " --" + name;
        if (hasShort) options += std::string(" -") + static_cast<char>(o->val);
        if (o->has_arg != required_argument) continue;
        std::string pattern = "--" + name;
        if (hasShort) pattern += std::string("|-") + static_cast<char>(o->val);
        const auto found = words.find(name);
        std::string action;
        if (found == words.end()) {
            action = name == "log-dir" ? "COMPREPLY=($(compgen -d -- \"$cur\"))"
                                       : "COMPREPLY=($(compgen -f -- \"$cur\"))";
        } else if (found->second.empty()) {
            action = "COMPREPLY=()";
        } else {
            action = "COMPREPLY=($(compgen -W '" + found->second + "' -- \"$cur\"))";
        }
        cases += "        " + pattern + ")\n            " + action + "\n            return ;;\n";
    }
    return "# bash completion for teltrace-cli (generated from its option table)\n"
           "_teltrace_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    [ \"$COMP_CWORD\" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    case $prev in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           options.substr(1) +
           "' -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\") $(compgen -W '- udp: device' -- "
           "\"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _teltrace_cli teltrace-cli\n";
}

}  // namespace
}  // namespace teltrace

int main(int argc, char** argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    if (what == "man") {
        std::fputs(teltrace::ManualPage().c_str(), stdout);
    } else if (what == "bash-completion") {
        std::fputs(teltrace::BashCompletion().c_str(), stdout);
    } else {
        std::fputs("usage: teltrace-cli-docs man|bash-completion\n", stderr);
        return 2;
    }
    return 0;
}
