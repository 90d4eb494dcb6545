// The registry's descriptors against each other, the decoder folders, the core's build list
// and the recorded-signal corpus: adding or renaming a family in one place and not the others
// fails here.
#include "core/decoders/DecoderRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/session/CommandTable.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = TELTRACE_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of `key`'s string value in a flat JSON object, or nothing.
std::optional<std::string> JsonString(const std::string& json, const std::string& key) {
    size_t at = json.find('"' + key + '"');
    if (at == std::string::npos) return std::nullopt;
    at = json.find(':', at);
    const size_t open = at == std::string::npos ? at : json.find('"', at);
    const size_t close = open == std::string::npos ? open : json.find('"', open + 1);
    if (close == std::string::npos) return std::nullopt;
    return json.substr(open + 1, close - open - 1);
}

// The core's sources as the build compiles them (absolute, or relative to src/core), each
// cut down to its part from "decoders/" on.
std::vector<std::string> BuiltDecoderSources() {
    std::vector<std::string> sources;
    std::istringstream list(TELTRACE_CORE_SOURCES);
    for (std::string source; std::getline(list, source, '|');) {
        const size_t at = source.rfind("decoders/");
        if (at != std::string::npos) sources.push_back(source.substr(at));
    }
    return sources;
}

TEST(FamilyRegistry, OneDescriptorPerModeInModeOrder) {
    const auto families = Families();
    ASSERT_EQ(families.size(), static_cast<size_t>(kDecoderModeCount));
    std::set<std::string_view> names;
    for (size_t i = 0; i < families.size(); ++i) {
        const FamilyDescriptor& f = *families[i];
        SCOPED_TRACE(std::string(f.cliName));
        EXPECT_EQ(static_cast<size_t>(f.mode), i);
        EXPECT_TRUE(names.insert(f.cliName).second) << "command-line name used twice";
        EXPECT_EQ(ParseDecoderMode(f.cliName), f.mode);
        EXPECT_FALSE(f.familyName.empty());
        EXPECT_FALSE(f.startCommandText.empty());
        EXPECT_GE(f.displays.count, 1);
        // A digital family's start opens the information window, which needs a caption.
        EXPECT_EQ(f.kind == ModeKind::Digital, !f.infoCaption.empty());
        // Only a network mode goes without an audio decoder.
        EXPECT_EQ(f.factory == nullptr, f.kind == ModeKind::Network);
        EXPECT_EQ(f.kind == ModeKind::Analogue, !f.analogueChannels.empty());
        // Every family has its start command in the Decode menu.
        const Command& start = CommandOf(StartCommandOf(f.mode));
        EXPECT_EQ(start.id, StartCommandOf(f.mode));
        EXPECT_EQ(start.text, f.startCommandText);
        EXPECT_EQ(CommandOf(SpeakerStartCommandOf(f.mode)).id == SpeakerStartCommandOf(f.mode),
                  f.speakerAudio);
    }
    EXPECT_EQ(FindFamily(-1), nullptr);
    EXPECT_EQ(FindFamily(kDecoderModeCount), nullptr);
    EXPECT_EQ(ParseDecoderMode("14"), std::nullopt);
    EXPECT_EQ(ParseDecoderMode("rs41x"), std::nullopt);
}

// Every family has its folder with a README and its sources in the core's build; every decoder
// folder belongs to a family (or holds the shared pieces); the build names no file that is
// missing.
TEST(FamilyRegistry, FoldersAndBuildListAgree) {
    const fs::path decoders = kSourceDir / "src/core/decoders";
    const std::vector<std::string> built = BuiltDecoderSources();
    ASSERT_FALSE(built.empty());
    const std::set<std::string> builtSet(built.begin(), built.end());

    std::set<std::string> claimed{"common"};
    for (const FamilyDescriptor* f : Families()) {
        const std::string folder(f->sourceFolder);
        SCOPED_TRACE(std::string(f->cliName));
        ASSERT_FALSE(folder.empty());
        claimed.insert(folder);
        EXPECT_TRUE(fs::is_directory(decoders / folder)) << folder;
        EXPECT_TRUE(fs::is_regular_file(decoders / folder / "README.md")) << folder;
        const bool anyBuilt = std::any_of(built.begin(), built.end(), [&](const std::string& s) {
            return s.starts_with("decoders/" + folder + "/");
        });
        EXPECT_TRUE(anyBuilt) << "nothing of decoders/" << folder << " is built";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(decoders)) {
        if (!entry.is_directory()) continue;
        const std::string folder = entry.path().filename().string();
        EXPECT_TRUE(claimed.contains(folder)) << "decoders/" << folder << " belongs to no family";
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) {
            if (file.path().extension() != ".cpp") continue;
            const std::string source = "decoders/" + folder + "/" + file.path().filename().string();
            EXPECT_TRUE(builtSet.contains(source)) << source << " is not built";
        }
    }
    for (const std::string& source : built) {
        EXPECT_TRUE(fs::is_regular_file(kSourceDir / "src/core" / source))
            << source << " is built but missing";
    }
}

// Every corpus case decodes in a registered mode with a decoder, and every family with a
// decoder has recorded cases.
TEST(FamilyRegistry, CorpusFoldersAgree) {
    const fs::path corpus = kSourceDir / "tests/data";
    std::map<DecoderMode, int> cases;
    for (const fs::directory_entry& family : fs::directory_iterator(corpus)) {
        if (!family.is_directory()) continue;
        for (const fs::directory_entry& c : fs::directory_iterator(family.path())) {
            if (!fs::is_regular_file(c.path() / "expected.jsonl")) continue;
            // The runner's rule: case.json's mode, else the folder's name.
            std::string modeName = family.path().filename().string();
            const std::string config = ReadFile(c.path() / "case.json");
            if (const auto named = JsonString(config, "mode")) modeName = *named;
            const auto mode = ParseDecoderMode(modeName);
            ASSERT_TRUE(mode.has_value()) << c.path() << ": no decoder mode " << modeName;
            EXPECT_TRUE(DecoderAvailable(*mode)) << c.path() << ": mode without a decoder";
            ++cases[*mode];
        }
    }
    for (const FamilyDescriptor* f : Families()) {
        if (f->factory) {
            EXPECT_GT(cases[f->mode], 0) << f->cliName << " has no corpus case";
        }
    }
}

}  // namespace
}  // namespace teltrace
