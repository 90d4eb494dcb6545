#include "platform/IniSettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "core/model/Settings.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

struct IniStore : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("teltrace-ini-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path path = dir / "Orvane" / "Teltrace.ini";

    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::string Read(const fs::path& p) const {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Settings Load() {
        IniSettingsStore store(path.string());
        Settings s;
        LoadSettings(s, store);
        return s;
    }
};

TEST_F(IniStore, DefaultPathFollowsXdgConfigHome) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(IniSettingsStore::DefaultPath(), "/tmp/cfg/Orvane/Teltrace.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(IniSettingsStore::DefaultPath(), "/home/u/.config/Orvane/Teltrace.ini");
}

TEST_F(IniStore, FirstRunThenRoundTripThroughTheFile) {
    {
        IniSettingsStore store(path.string());
        Settings s;
        EXPECT_EQ(LoadSettings(s, store), SettingsLoadResult::FirstRun);
        s.launchLat = 47.123456789012345;
        s.logDirectory = "  /data/my sondes/\\x;#[]=\n";
        s.windowplacement.showCommand = 3;
        s.windowplacement.right = -7;
        s.decode = 7;
        EXPECT_TRUE(SaveSettings(s, store));
    }
    EXPECT_FALSE(fs::exists(path.string() + ".bad"));
    const Settings loaded = Load();
    EXPECT_EQ(loaded.launchLat, 47.123456789012345);
    EXPECT_EQ(loaded.logDirectory, "  /data/my sondes/\\x;#[]=\n");
    EXPECT_EQ(loaded.windowplacement.showCommand, 3);
    EXPECT_EQ(loaded.windowplacement.right, -7);
    EXPECT_EQ(loaded.decode, 7);
    // No temporary file is left beside the settings.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(IniStore, BadValuesAreSkippedOneByOne) {
    Write(
        "[Teltrace]\n"
        "Decode=seven\n"
        "RingMax=300\n"
        "LaunchLat=north\n"
        "LaunchLon=nan\n"
        "HomeLat=12.5\n"
        "HomeLon=-inf\n"
        "Mapname=" +
        std::string(127, 'm') +
        "\n"
        "ChartDirectory=" +
        std::string(126, 'c') +
        "\n"
        "Windowplacement=0102\n"
        "GpsFine=0\n");
    testing::internal::CaptureStderr();
    const Settings s = Load();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.decode, 0);
    EXPECT_EQ(s.ringMax, 300);
    EXPECT_DOUBLE_EQ(s.launchLat, 38.76);
    EXPECT_DOUBLE_EQ(s.homeLat, 12.5);
    EXPECT_DOUBLE_EQ(s.launchLon, -9.13);
    EXPECT_DOUBLE_EQ(s.homeLon, -8.6);
    EXPECT_TRUE(s.mapname.empty());
    EXPECT_EQ(s.chartDirectory.size(), 126u);
    EXPECT_EQ(s.windowplacement.length, 44);
    EXPECT_EQ(s.gpsFine, 2);
    EXPECT_NE(warnings.find("Decode"), std::string::npos);
    EXPECT_NE(warnings.find("Mapname"), std::string::npos);
    EXPECT_NE(warnings.find("LaunchLon must be a number from -180 to 180; keeping its default"),
              std::string::npos);
    EXPECT_NE(warnings.find("HomeLon must be a number from -180 to 180"), std::string::npos);
}

TEST_F(IniStore, CorruptFileKeepsDefaultsWarnsOnceAndIsKeptAside) {
    Write("this is not an ini file\n\x01\x02[[[\n");
    IniSettingsStore store(path.string());
    Settings s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSettings(s, store), SettingsLoadResult::Unavailable);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1);
    EXPECT_EQ(s.ringMax, 200);
    // Kept aside before anything is saved: a program that never saves loses nothing either.
    EXPECT_NE(warnings.find("the file was kept as " + path.string() + ".bad"), std::string::npos)
        << warnings;
    EXPECT_EQ(Read(path.string() + ".bad"), "this is not an ini file\n\x01\x02[[[\n");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(SaveSettings(s, store));
    EXPECT_EQ(Read(path.string() + ".bad"), "this is not an ini file\n\x01\x02[[[\n");
    EXPECT_EQ(Load().ringMax, 200);
}

TEST_F(IniStore, SomethingOtherThanAFileIsNeitherReadMovedNorReplaced) {
    // A pipe stands for /dev/null and its kind: reading it would block, moving or replacing it
    // would take the device away from every other program.
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    IniSettingsStore store(path.string());
    Settings s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSettings(s, store), SettingsLoadResult::Unavailable);
    EXPECT_FALSE(SaveSettings(s, store));
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("is not a regular file"), std::string::npos) << warnings;
    EXPECT_EQ(s.ringMax, 200);
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(fs::exists(path.string() + ".bad"));
}

}  // namespace
}  // namespace teltrace
