// End-to-end tests of teltrace-cli: the built program is run as a user would run it, with its
// standard streams on files and pipes, its settings in a folder of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/LoopbackSocket.h"
#include "support/TempDir.h"

extern char** environ;

namespace teltrace {
namespace {

struct CliRun {
    bool exited = false;  // false: killed by a signal
    int status = -1;
    std::string out;
    std::string err;

    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test's environment with the settings folder in `dir`: the user's settings stay out of it.
std::vector<std::string> CliEnvironment(const test::TempDir& dir) {
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.path().string()};
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
    }
    return env;
}

// Runs the program with `args`; standard input comes from `stdinPath`, or, when `piped` is
// given, from a pipe that receives those bytes and is then closed.
CliRun RunCli(const test::TempDir& dir, std::vector<std::string> args,
              const std::string& stdinPath = "/dev/null",
              const std::vector<uint8_t>* piped = nullptr) {
    CliRun run;
    const std::string outPath = dir / "stdout.txt";
    const std::string errPath = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (piped) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A run without --log-dir writes its session files into the working directory: the test's.
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());

    args.insert(args.begin(), TELTRACE_CLI);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = CliEnvironment(dir);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, TELTRACE_CLI, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (piped) {
        ::close(pipeFds[0]);
        if (spawned == 0) {
            size_t at = 0;
            while (at < piped->size()) {
                const ssize_t n = ::write(pipeFds[1], piped->data() + at, piped->size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
        }
        ::close(pipeFds[1]);
    }
    if (spawned != 0) return run;
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    run.exited = WIFEXITED(wstatus);
    run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

// Runs the program like RunCli, with no file allowed to grow beyond `fileSizeLimit` bytes (the
// runner's standard streams too) and SIGXFSZ ignored, so that a write beyond the limit fails
// with EFBIG as on a full disk. posix_spawn cannot set a resource limit: fork and exec.
CliRun RunCliWithFileSizeLimit(const test::TempDir& dir, std::vector<std::string> args,
                               rlim_t fileSizeLimit) {
    CliRun run;
    const std::string outPath = dir / "stdout.txt";
    const std::string errPath = dir / "stderr.txt";
    args.insert(args.begin(), TELTRACE_CLI);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = CliEnvironment(dir);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string workDir = dir.path().string();

    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
            ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            ::chdir(workDir.c_str()) != 0) {
            ::_exit(127);
        }
        const rlimit limit = {fileSizeLimit, fileSizeLimit};
        ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across the exec
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        ::execve(TELTRACE_CLI, argv.data(), envp.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    run.exited = WIFEXITED(wstatus);
    run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

// Runs the program like RunCli with all its standard streams on one pseudo-terminal, and returns
// what the terminal received in `out`.
CliRun RunCliOnTerminal(const test::TempDir& dir, std::vector<std::string> args) {
    CliRun run;
    args.insert(args.begin(), TELTRACE_CLI);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = CliEnvironment(dir);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string workDir = dir.path().string();
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        if (::chdir(workDir.c_str()) != 0) ::_exit(127);
        ::execve(TELTRACE_CLI, argv.data(), envp.data());
        ::_exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            run.out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;  // EIO once the program has closed the terminal
        }
    }
    ::close(terminal);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    run.exited = WIFEXITED(wstatus);
    run.status = run.exited ? WEXITSTATUS(wstatus) : -1;
    return run;
}

TEST(Cli, HelpListsTheFourteenModesByNumberAndName) {
    test::TempDir dir;
    const CliRun run = RunCli(dir, {"--help"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    const char* names[] = {"rs80", "rs92sgp", "rs92agp", "rs92kl", "m10",  "dfm06",    "c34",
                           "rs41", "lms6",    "imet",    "c50",    "aprs", "m10pilot", "dfm09"};
    for (int mode = 0; mode < 14; ++mode) {
        const std::regex line("\n *" + std::to_string(mode) + " +" + names[mode] + " +\\S");
        EXPECT_TRUE(std::regex_search(run.out, line)) << mode << " " << names[mode];
    }
    EXPECT_FALSE(std::regex_search(run.out, std::regex("\n *14 +[a-z]")));
}

// The project version, then the commit when built from a checkout (a "-dirty" mark with
// changes not committed yet).
TEST(Cli, VersionNamesTheProjectVersionAndTheCommit) {
    test::TempDir dir;
    const CliRun run = RunCli(dir, {"--version"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("teltrace-cli " TELTRACE_PROJECT_VERSION
                                                     "( \\(git [0-9a-f]{7,}(-dirty)?\\))?\n")))
        << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(Cli, ListDevicesSucceedsWithOrWithoutSoundCards) {
    test::TempDir dir;
    const CliRun run = RunCli(dir, {"--list-devices"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.out.empty());
}

TEST(Cli, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"-m", "aprs", "file.wav"},
         "teltrace-cli: the APRS mode takes no input: it reads the packet engine\n"},
        {{"--agw", "9000", "file.wav"},
         "teltrace-cli: --agw applies to the APRS mode only (-m aprs)\n"},
        {{"-m", "aprs", "--agw", "localhost:99999"},
         "teltrace-cli: --agw localhost:99999: takes [HOST:]PORT\n"},
        {{"--bogus", "file.wav"}, "teltrace-cli: unknown option --bogus\n"},
        {{"-m", "rs41"}, "teltrace-cli: no input given\n"},
        {{"-m", "rs99", "file.wav"}, "teltrace-cli: unknown decoder mode 'rs99'\n"},
        {{"--set", "LaunchLat=nan", "file.wav"},
         "teltrace-cli: LaunchLat must be a number from -90 to 90\n"},
        {{"--set", "LaunchLon=-inf", "file.wav"},
         "teltrace-cli: LaunchLon must be a number from -180 to 180\n"},
        {{"--set", "HomeAlt=inf", "file.wav"}, "teltrace-cli: HomeAlt must be a finite number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        test::TempDir dir;
        const CliRun run = RunCli(dir, c.args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(Cli, InputThatCannotBeReadGivesOneLineNamingItAndExitsWithThree) {
    test::TempDir dir;
    const std::string missing = dir / "missing.wav";
    const std::string text = dir / "notes.wav";
    std::ofstream(text) << "Launch at 11 UTC, RS41 on 403.5 MHz.\n";
    const std::string folder = dir / "flights";
    std::filesystem::create_directory(folder);
    const test::LoopbackSocket held;
    const std::string udp = "127.0.0.1:" + std::to_string(held.Port());
    struct Case {
        std::string input;
        std::string named;  // how the one line names the input
    };
    const Case cases[] = {
        {missing, missing},
        {text, text},
        {folder, folder + ": is a directory"},
        {"udp:" + udp, "UDP " + udp},
        {"-", "standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const CliRun run = RunCli(dir, {"-m", "rs41", "--log-dir", dir / "logs", c.input});
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 3);
        const std::vector<std::string> lines = run.ErrLines();
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("teltrace-cli: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    }
}

// Arming GPS tracking fails with the orbit kind's message before any decoding; a bad date or
// kind is refused likewise.
TEST(Cli, OrbitFilesThatCannotBeReadStopTheRun) {
    test::TempDir dir;
    const std::string missing = dir / "missing.alm";
    std::ofstream(dir / "empty.alm") << "";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"--orbit", missing}, 3, "teltrace-cli: SEM file reading failed (" + missing + ")"},
        {{"--orbit", missing, "--orbit-kind", "ephemeris"},
         3,
         "teltrace-cli: Ephemeris file reading failed"},
        {{"--orbit", dir / "empty.alm", "--orbit-kind", "rinex"},
         3,
         "teltrace-cli: Rinex file reading failed"},
        {{"--orbit", missing, "--flight-date", "2026121"},
         3,
         "teltrace-cli: Launch date format is wrong"},
        {{"--orbit", missing, "--orbit-kind", "yuma"},
         2,
         "teltrace-cli: --orbit-kind takes almanac, ephemeris or rinex"},
        {{"--orbit", missing, "--solution", "4d"}, 2, "teltrace-cli: --solution takes 2d or 3d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = {"-m", "rs92sgp", "--log-dir", dir / "logs"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(dir / "flight.wav");
        const CliRun run = RunCli(dir, args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The same flight armed while it is decoded, and decoded with tracking off and then solved
// with --post-process: the same ground track, line for line.
TEST(Cli, PostProcessingSolvesTheStoredFlightAsArmingDoes) {
    test::TempDir dir;
    const std::string gpsCase = TELTRACE_TEST_DATA "/rs92sgp/gps_3d/";
    auto run = [&](const std::string& logs, bool post) {
        std::vector<std::string> args = {"-q",
                                         "-m",
                                         "rs92sgp",
                                         "--set",
                                         "LaunchLat=52.2",
                                         "--set",
                                         "LaunchLon=13.4",
                                         "--set",
                                         "OutputTrack=1",
                                         "--orbit",
                                         gpsCase + "almanac.txt",
                                         "--flight-date",
                                         "20261216",
                                         "--flight-hour",
                                         "12",
                                         "--solution",
                                         "3d",
                                         "--start-time",
                                         "2026-12-16T12:00:00Z",
                                         "--log-dir",
                                         dir / logs,
                                         gpsCase + "gps_3d.flac"};
        if (post) args.insert(args.begin(), "--post-process");
        const CliRun r = RunCli(dir, args);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadText(dir / (logs + "/groundtrack2026121612Z_M3310456.txt"));
    };
    const std::string armed = run("armed", false);
    EXPECT_GT(std::count(armed.begin(), armed.end(), '\n'), 15);
    EXPECT_EQ(run("post", true), armed);

    const CliRun alone = RunCli(dir, {"-m", "rs92sgp", "--post-process", dir / "flight.wav"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err.rfind("teltrace-cli: --post-process needs an --orbit file", 0), 0u);
}

TEST(Cli, PipedAudioIsDecodedToItsEnd) {
    test::TempDir dir;
    const std::vector<uint8_t> silence(3 * 48000, 128);
    const CliRun run =
        RunCli(dir, {"-m", "rs41", "-f", "u8", "-r", "48000", "--log-dir", dir / "logs", "-"}, "",
               &silence);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("teltrace-cli: 3\\.0 s of audio, 0 frames decoded, .*real time .*"
                             "; session files in .*/logs")))
        << lines[0];
    EXPECT_EQ(run.out, "");
}

// The samples of an 8-bit WAV clip (its "data" chunk).
std::vector<uint8_t> WavSamples(const std::string& path) {
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                              static_cast<uint32_t>(bytes[at + 7]) << 24;
        if (std::string(bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at) + 4) == "data") {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            return {bytes.begin() + static_cast<long>(at) + 8,
                    bytes.begin() + static_cast<long>(end)};
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// SIGTERM while the runner waits on a pipe that stays open (an SDR pipeline gone quiet): it
// stops the normal way, closing the GPX track and summing up, and exits with 0.
TEST(Cli, SigtermEndsTheRunTheNormalWay) {
    test::TempDir dir;
    const std::string logs = dir / "logs";
    const std::vector<uint8_t> samples = WavSamples(TELTRACE_TEST_DATA "/dfm06/noisy/noisy.wav");
    ASSERT_EQ(samples.size(), 6u * 48000);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    test::ChildProcess cli({TELTRACE_CLI, "-m", "dfm06", "-f", "u8", "-r", "48000", "--settings",
                            dir / "none.ini", "--log-dir", logs, "-"},
                           fds[0], dir / "stdout.txt", dir / "stderr.txt");
    ::close(fds[0]);
    ASSERT_TRUE(cli.Started());
    for (size_t at = 0; at < samples.size();) {
        const ssize_t n = ::write(fds[1], samples.data() + at, samples.size() - at);
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
    }
    // The pipe stays open, so only the signal can end the run. Frames come until the runner
    // waits for a block the pipe does not complete.
    auto frames = [&] {
        const std::string out = ReadText(dir / "stdout.txt");
        return std::count(out.begin(), out.end(), '\n');
    };
    ASSERT_TRUE(test::WaitUntil([&] { return frames() >= 3; }, std::chrono::seconds(20)));
    for (auto seen = frames();; seen = frames()) {
        if (!test::WaitUntil([&] { return frames() != seen; }, std::chrono::milliseconds(500)))
            break;
    }
    cli.Signal(SIGTERM);
    const std::optional<int> status = cli.WaitFor(std::chrono::seconds(10));
    ::close(fds[1]);
    ASSERT_TRUE(status) << "still running after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // What the pipe had brought before the signal is decoded, not dropped.
    const std::string err = ReadText(dir / "stderr.txt");
    EXPECT_NE(err.find("teltrace-cli: 6.0 s of audio, 5 frames decoded"), std::string::npos) << err;
    std::string gpx;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        if (entry.path().extension() == ".gpx") gpx = ReadText(entry.path());
    }
    EXPECT_NE(gpx.find("<trkpt"), std::string::npos);
    EXPECT_TRUE(gpx.ends_with("</trkseg>\n</trk>\n</gpx>\n")) << gpx;
}

// A settings file that cannot be read is moved aside as the warning says, before anything
// else happens, since the runner never writes its settings.
TEST(Cli, CorruptSettingsFileIsKeptAsBad) {
    test::TempDir dir;
    const std::string ini = dir / "Teltrace.ini";
    const std::string corrupt = "[Teltrace\nDecode=7\n\x01\x02";
    std::ofstream(ini) << corrupt;
    const std::vector<uint8_t> silence(48000, 128);
    const CliRun run = RunCli(dir,
                              {"-m", "rs41", "-f", "u8", "-r", "48000", "--settings", ini,
                               "--log-dir", dir / "logs", "-"},
                              "", &silence);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("using the default settings (the file was kept as " + ini + ".bad)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadText(ini + ".bad"), corrupt);
    EXPECT_FALSE(std::filesystem::exists(ini));
}

// A flight with two frames whose sensors failed: the words leave their values unknown, and
// the summary counts them.
TEST(Cli, ImpossibleMeasurementsAreNamedUnknownAndCounted) {
    test::TempDir dir;
    const CliRun run = RunCli(dir, {"-m", "rs92agp", "--log-dir", dir / "logs",
                                    TELTRACE_TEST_DATA "/rs92agp/implausible/implausible.flac"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n 2033 M3310456 .* undefhPa +13\\.8")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\n 2034 M3310456 .*hPa +undef\xC2\xB0"
                                                      "C")))
        << run.out;
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" frames decoded (2 with physically impossible values), "),
              std::string::npos)
        << lines.back();
}

// Bytes hit after the parity: corrected by default and counted in the JSON; --no-ecc and the
// setting check the frames as received, so their blocks fail.
TEST(Cli, ReedSolomonCorrectionIsOnByDefaultAndCanBeTurnedOff) {
    struct Case {
        std::vector<std::string> options;
        bool corrected;
    };
    const Case cases[] = {
        {{}, true}, {{"--no-ecc"}, false}, {{"--set", "ErrorCorrection=0"}, false}};
    for (const Case& c : cases) {
        test::TempDir dir;
        std::vector<std::string> args = {"--json", "-m", "rs41", "--log-dir", dir / "logs"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(TELTRACE_TEST_DATA "/rs41/rs_correctable/rs_correctable.wav");
        const CliRun run = RunCli(dir, args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string label = c.options.empty() ? "default" : c.options.back();
        const bool counted = run.out.find("\"rs_corrected\":24") != std::string::npos;
        const bool allGood = run.out.find("\"status_ok\":0") == std::string::npos;
        EXPECT_EQ(counted, c.corrected) << label << "\n" << run.out;
        EXPECT_EQ(allGood, c.corrected) << label << "\n" << run.out;
    }
}

// The summary says what the decoder made of the frames it found, in words and, with --json, as
// one object: the M10 case has one frame whose check fails.
// Decoding a file onto a terminal shows one line rewritten in place, taken away before each
// frame's line and before the summary; on files and pipes none of it appears.
TEST(Cli, ProgressLineOnATerminalOnly) {
    test::TempDir dir;
    const std::vector<std::string> args = {"-m", "rs41", "--log-dir", dir / "logs",
                                           TELTRACE_TEST_DATA "/rs41/clean/clean.flac"};
    const CliRun plain = RunCli(dir, args);
    ASSERT_TRUE(plain.exited);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err.find_first_of("\r\x1b"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.ErrLines().size(), 1u) << plain.err;

    const CliRun tty = RunCliOnTerminal(dir, args);
    ASSERT_TRUE(tty.exited);
    EXPECT_EQ(tty.status, 0);
    const std::regex drawn(
        "\r(teltrace-cli: \\d+\\.\\d of 52\\.0 s \\(\\d+%\\), \\d+ frames?, "
        "(\\d+x real time, \\d+:\\d\\d left|rate unknown, time left unknown))?\x1b\\[K");
    EXPECT_TRUE(std::regex_search(tty.out, std::regex("\rteltrace-cli: [^\r]* left\x1b\\[K")))
        << tty.out;
    // Whatever follows a drawn line starts by going back over it.
    EXPECT_FALSE(std::regex_search(tty.out, std::regex("\rteltrace-cli: [^\r\n]*\x1b\\[K[^\r]")))
        << tty.out;
    // Without the progress line the terminal shows what the files show: every frame's line,
    // then the summary on a line of its own.
    std::string shown = std::regex_replace(tty.out, drawn, "");
    shown = std::regex_replace(shown, std::regex("\r\n"), "\n");
    ASSERT_GE(shown.size(), plain.out.size());
    EXPECT_EQ(shown.substr(0, plain.out.size()), plain.out);
    EXPECT_TRUE(std::regex_match(shown.substr(plain.out.size()),
                                 std::regex("teltrace-cli: 52\\.0 s of audio, [^\n]*\n")))
        << shown.substr(plain.out.size());
}

TEST(Cli, SummaryCountsTheFramesFoundAndTheFailedChecks) {
    test::TempDir dir;
    const CliRun run = RunCli(dir, {"-m", "m10", "-q", "--json", "--log-dir", dir / "logs",
                                    TELTRACE_TEST_DATA "/m10/dropout/dropout.wav"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_TRUE(std::regex_search(
        lines[0], std::regex(" 4 frames decoded, .* 5 frames found, 1 failed checks; ")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("\\{\"summary\":\\{\"audio_seconds\":6\\.0,"
                                                      "\"decoded\":4,\"frames_found\":5,"
                                                      "\"frames_ok\":4,\"check_failed\":1,"
                                                      "\"bad_length\":0,\"implausible\":0,"
                                                      "\"implausible_points\":0\\}\\}")))
        << lines[1];
    // An RS92 SGP frame is shorter than the AGP's; whole frames are not short ones.
    const CliRun sgp = RunCli(dir, {"-m", "rs92sgp", "-q", "--log-dir", dir / "logs",
                                    TELTRACE_TEST_DATA "/rs92sgp/noisy/noisy.wav"});
    EXPECT_NE(sgp.err.find(" 7 frames found, 0 failed checks; "), std::string::npos) << sgp.err;
}

TEST(Cli, ServesTheLiveKmlWhileDecodingAndWritesTheTrackKml) {
    test::TempDir dir;
    const std::string logs = dir / "logs";
    const CliRun run =
        RunCli(dir, {"-m", "m10", "-q", "--log-dir", logs, "--kml-server", "127.0.0.1:0",
                     "--start-time", "2026-12-15T10:00:00Z", "--kml-history",
                     TELTRACE_TEST_DATA "/m10/dropout/dropout.wav"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("live KML at http://127\\.0\\.0\\.1:[1-9]")))
        << run.err;
    // The M10 arms no GPS solution: the name takes the date of the capture start.
    std::string kml;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        if (entry.path().extension() == ".kml") {
            EXPECT_TRUE(std::regex_match(entry.path().filename().string(),
                                         std::regex("sondetrack20261215[0-9]{2}Z\\.kml")))
                << entry.path();
            kml = ReadText(entry.path());
        }
    }
    EXPECT_TRUE(kml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << kml;
    EXPECT_TRUE(
        std::regex_search(kml, std::regex("\n-?[0-9]+\\.[0-9]{13},-?[0-9]+\\.[0-9]{13},[0-9]+\n")));
    EXPECT_TRUE(kml.ends_with("    </coordinates>\n  </LineString>\n</Placemark>\n</kml>\n"));

    // A port that cannot be had stops the run with the reason.
    const CliRun bad =
        RunCli(dir, {"-m", "m10", "-q", "--log-dir", logs, "--kml-server", "10.255.255.1:80",
                     TELTRACE_TEST_DATA "/m10/dropout/dropout.wav"});
    EXPECT_EQ(bad.status, 3);
    EXPECT_NE(bad.err.find("cannot serve the live KML on 10.255.255.1:80"), std::string::npos)
        << bad.err;
}

// The static map of the flight at the end: a BMP chart and its .clb of three corners (without a
// tile server, so nothing is fetched); before any position there is no map, and the run says so.
TEST(Cli, SavesTheStaticMapImage) {
    test::TempDir dir;
    const std::string image = dir / "flight.bmp";
    const CliRun run = RunCli(dir, {"-m", "m10", "-q", "--log-dir", dir / "logs", "--map-image",
                                    image, TELTRACE_TEST_DATA "/m10/dropout/dropout.wav"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bmp = ReadText(image);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bmp[18]) | static_cast<unsigned char>(bmp[19]) << 8, 1024);
    EXPECT_EQ(static_cast<unsigned char>(bmp[22]) | static_cast<unsigned char>(bmp[23]) << 8, 768);
    const std::string clb = ReadText(dir / "flight.clb");
    EXPECT_TRUE(std::regex_match(
        clb,
        std::regex("(Point0[0-2],xy,[0-9]+,[0-9]+,in,deg,[0-9]{2}, ?[0-9.]{6,7},[NS],[0-9]{3}, "
                   "?[0-9.]{6,7},[EW]\n){3}")))
        << clb;

    // No audio decodes nothing: no position, no map, and the run fails.
    const std::string none = dir / "none.bmp";
    const CliRun empty =
        RunCli(dir, {"-m", "m10", "-q", "--log-dir", dir / "logs", "--set", "LaunchLat=0", "--set",
                     "HomeLat=0", "--map-image", none, "-"});
    EXPECT_NE(empty.status, 0) << empty.err;
    EXPECT_NE(empty.err.find("teltrace-cli: no map image: the map knows no position yet"),
              std::string::npos)
        << empty.err;
    EXPECT_FALSE(std::filesystem::exists(none));
}

// A log directory that cannot be made stops the run before anything is decoded, wherever it was
// named; one that can be made is made, as --log-dir's is.
TEST(Cli, LogDirectoryFromTheSettingsIsMadeOrRefused) {
    test::TempDir dir;
    std::ofstream(dir / "plain-file") << "not a folder\n";
    const std::string unusable = dir / "plain-file/logs";
    const std::string fresh = dir / "fresh/logs";
    const auto writeSettings = [&dir](const std::string& logDirectory) {
        std::filesystem::create_directories(dir.path() / "Orvane");
        std::ofstream(dir / "Orvane/Teltrace.ini")
            << "[Teltrace]\nLogDirectory=" << logDirectory << "\n";
    };
    struct Case {
        std::string name;
        std::string settingsFile;      // LogDirectory in the settings file, or none
        std::vector<std::string> set;  // --set options
    };
    const Case cases[] = {
        {"--set", "", {"--set", "LogDirectory=" + unusable}},
        {"settings file", unusable, {}},
        {"--log-dir", "", {"--log-dir", unusable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path() / "Orvane");
        if (!c.settingsFile.empty()) writeSettings(c.settingsFile);
        std::vector<std::string> args = {"-m", "rs41"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        args.push_back(TELTRACE_TEST_DATA "/rs41/clean/clean.flac");
        const CliRun run = RunCli(dir, args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(
            run.err.rfind("teltrace-cli: cannot create the log directory " + unusable + ": ", 0),
            0u)
            << run.err;
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
        EXPECT_EQ(run.out, "");  // nothing decoded
    }

    writeSettings(fresh);
    const CliRun made =
        RunCli(dir, {"-q", "-m", "rs41", TELTRACE_TEST_DATA "/rs41/clean/clean.flac"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("session files in " + fresh), std::string::npos) << made.err;
    EXPECT_FALSE(std::filesystem::is_empty(fresh));
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A file that stops growing part-way (here a file-size limit, as on a full disk) is told of once
// and ends the run with status 4, but decoding goes on to the end, and every file holds whole
// lines only: the lines of an unlimited run, some left out.
TEST(Cli, WriteFailurePartWayIsToldOnceAndLeavesWholeLines) {
    test::TempDir dir;
    const std::vector<std::string> args = {
        "-q",       "-m", "rs41", "--set", "LaunchLat=52.2", "--start-time", "2026-12-15T10:00:00Z",
        "--log-dir"};
    std::vector<std::string> full = args;
    full.push_back(dir / "full");
    full.push_back(TELTRACE_TEST_DATA "/rs41/clean/clean.flac");
    const CliRun reference = RunCli(dir, full);
    ASSERT_EQ(reference.status, 0) << reference.err;

    constexpr rlim_t kLimit = 20000;  // the raw log reaches it after some 20 of 52 frames
    std::vector<std::string> limited = args;
    limited.push_back(dir / "limited");
    limited.push_back(TELTRACE_TEST_DATA "/rs41/clean/clean.flac");
    const CliRun run = RunCliWithFileSizeLimit(dir, limited, kLimit);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 4) << run.err;
    const std::vector<std::string> err = run.ErrLines();
    ASSERT_EQ(err.size(), 2u) << run.err;
    EXPECT_TRUE(std::regex_match(err[0], std::regex("teltrace-cli: cannot write .*/limited/"
                                                    "digitalsonde2026121512Z_S3210123\\.txt: "
                                                    "File too large; decoding goes on, .*")))
        << err[0];
    // Every frame decoded; the summary counts the lines lost.
    const std::string& summary = err[1];
    EXPECT_TRUE(std::regex_search(summary, std::regex(" 52 frames decoded, ")) &&
                std::regex_search(summary, std::regex("/limited \\([0-9]+ lines could not be "
                                                      "written\\)$")))
        << summary;

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "limited")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::string text = ReadText(entry.path());
        EXPECT_LE(text.size(), kLimit);
        EXPECT_TRUE(text.empty() || text.back() == '\n');
        // In the same order as in the unlimited run, each one whole.
        const std::vector<std::string> expected =
            LinesOf(ReadText(dir / ("full/" + entry.path().filename().string())));
        size_t at = 0;
        for (const std::string& line : LinesOf(text)) {
            while (at < expected.size() && expected[at] != line)
                ++at;
            ASSERT_LT(at, expected.size()) << "not a line of the unlimited run: " << line;
            ++at;
        }
    }
    EXPECT_GE(files, 3);
}

// The sonde's position goes to a serial port as NMEA: here the slave of a pseudo-terminal whose
// master the test reads once the run is over.
TEST(Cli, NmeaOutputSendsEveryFixToThePort) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    test::TempDir dir;
    const CliRun run =
        RunCli(dir, {"-q", "-m", "m10", "--start-time", "2026-12-15T10:00:00Z", "--nmea-out",
                     slave + ":9600", TELTRACE_TEST_DATA "/m10/dropout/dropout.wav"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string received;
    char chunk[4096];
    for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<size_t>(n));
    ::close(master);

    std::istringstream lines(received);
    int rmc = 0, gga = 0;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GE(line.size(), 5u);
        ASSERT_EQ(line.back(), '\r') << line;
        const size_t star = line.size() - 4;
        ASSERT_EQ(line[star], '*') << line;
        unsigned sum = 0;
        for (size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        EXPECT_EQ(std::strtoul(line.substr(star + 1, 2).c_str(), nullptr, 16), sum) << line;
        rmc += line.rfind("$GPRMC,", 0) == 0;
        gga += line.rfind("$GPGGA,", 0) == 0;
    }
    EXPECT_GT(rmc, 0) << received;
    EXPECT_EQ(rmc, gga);
    EXPECT_EQ(received.rfind("$GPRMC,1000", 0), 0u) << received.substr(0, 80);
}

TEST(Cli, SerialPortsThatCannotBeUsedStopTheRun) {
    test::TempDir dir;
    const CliRun wrong = RunCli(dir, {"-m", "m10", "--nmea-out", "/etc/passwd", "x.wav"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("not a serial port"), std::string::npos) << wrong.err;
    const CliRun rate = RunCli(dir, {"-m", "m10", "--gps-in", "1:fast", "x.wav"});
    EXPECT_EQ(rate.status, 2);
    // The highest pseudo-terminal number is not in use on a test machine.
    const CliRun absent = RunCli(dir, {"-m", "m10", "--nmea-out", "/dev/pts/98", "x.wav"});
    EXPECT_EQ(absent.status, 3);
    EXPECT_EQ(absent.err, "teltrace-cli: Error opening port (/dev/pts/98)\n");
}

// The session files of a run by name; the raw data files ("digitalsonde....txt") apart, with
// the one written before the serial was known first, as a flight's frames arrived. The times of
// writing (the PTU lines' ends, the GPX header) are the clock's, not the flight's: left out.
struct SessionFileSet {
    std::string raw;
    std::map<std::string, std::string> others;
};

SessionFileSet ReadSessionFiles(const std::filesystem::path& dir) {
    SessionFileSet set;
    std::vector<std::string> rawNames;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::string text = ReadText(entry.path());
        if (name.rfind("digitalsonde", 0) == 0 && name.ends_with(".txt")) {
            rawNames.push_back(name);
        } else if (!name.ends_with("debug.txt")) {
            text = std::regex_replace(
                text, std::regex(" \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\n"),
                " (written)\n");
            text = std::regex_replace(text, std::regex("<time>[^<]*</time>"), "<time/>",
                                      std::regex_constants::format_first_only);
            set.others[name] = text;
        }
    }
    std::sort(rawNames.begin(), rawNames.end(), [](const std::string& a, const std::string& b) {
        return (a.ends_with("_.txt") ? 0 : 1) < (b.ends_with("_.txt") ? 0 : 1);
    });
    for (const std::string& name : rawNames)
        set.raw += ReadText(dir / name);
    return set;
}

TEST(Cli, ReplayOfTheRawDataGivesTheLiveFlightAgain) {
    struct Case {
        const char* mode;
        const char* audio;
        const char* setting = "OutputOzi=1";
    };
    static const Case kCases[] = {
        {"rs41", "rs41/clean/clean.flac"},       {"rs41", "rs41/corrupt_status/corrupt_status.wav"},
        {"rs92sgp", "rs92sgp/clean/clean.flac"}, {"rs92agp", "rs92agp/clean/clean.flac"},
        {"m10", "m10/clean/clean.flac"},         {"m10", "m20/clean/clean.flac", "M2K2trigger=69"},
        {"dfm06", "dfm06/clean/clean.flac"},     {"dfm09", "dfm09/descent/descent.flac"},
        {"lms6", "lms6/clean/clean.flac"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.audio);
        test::TempDir dir;
        const std::vector<std::string> common = {
            "-m",      c.mode,           "--json",
            "--set",   "LaunchLat=52.2", "--set",
            c.setting, "--start-time",   "2026-12-16T11:00:00Z"};
        std::vector<std::string> live = common;
        live.insert(live.end(),
                    {"--log-dir", dir / "live", TELTRACE_TEST_DATA "/" + std::string(c.audio)});
        const CliRun decoded = RunCli(dir, live);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        const SessionFileSet liveFiles = ReadSessionFiles(dir / "live");
        ASSERT_FALSE(liveFiles.raw.empty());
        { std::ofstream(dir / "flight.txt", std::ios::binary) << liveFiles.raw; }

        std::vector<std::string> replay = common;
        replay.insert(replay.end(), {"--log-dir", dir / "replay", "--replay", dir / "flight.txt"});
        const CliRun replayed = RunCli(dir, replay);
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        // The same points, and every file but the raw data file written again the same.
        EXPECT_EQ(replayed.out, decoded.out);
        EXPECT_FALSE(decoded.out.empty());
        const SessionFileSet replayFiles = ReadSessionFiles(dir / "replay");
        EXPECT_TRUE(replayFiles.raw.empty());
        EXPECT_EQ(replayFiles.others, liveFiles.others);
        EXPECT_NE(replayed.err.find(" lines replayed, "), std::string::npos) << replayed.err;
        EXPECT_NE(replayed.err.find(", 0 lines skipped; "), std::string::npos) << replayed.err;
    }
}

TEST(Cli, ReplaySkipsAndCountsMalformedLines) {
    test::TempDir dir;
    const CliRun live = RunCli(dir, {"-m", "m10", "-q", "--log-dir", dir / "live",
                                     TELTRACE_TEST_DATA "/m10/clean/clean.flac"});
    ASSERT_EQ(live.status, 0) << live.err;
    const std::string raw = ReadSessionFiles(dir / "live").raw;
    const std::string first = raw.substr(0, raw.find('\n') + 1);
    ASSERT_GT(first.size(), 300u);
    std::string bad = first;
    bad[30] = 'G';  // not a hexadecimal digit
    // Blank lines, a line too short for a byte, a bad digit, text, a line far too long, bytes
    // that are no text, a Windows line end: only the two frames count.
    const std::string lines = "\n" + first + "\n\nA\n" + bad + "hello world\n" +
                              std::string(5000, 'F') + "\n" + std::string("\x01\xff\x00\x80", 4) +
                              "\n" + first.substr(0, first.size() - 1) + "\r\n";
    { std::ofstream(dir / "damaged.txt", std::ios::binary) << lines; }
    const CliRun run = RunCli(
        dir, {"-m", "m10", "--json", "--log-dir", dir / "replay", "--replay", dir / "damaged.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The all-F line is a frame of its own: its bytes are hexadecimal; the frame decoder's type
    // test refuses it.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_NE(run.err.find("teltrace-cli: 10 lines replayed, 2 frames decoded, 0 failed checks, "
                           "7 lines skipped; "),
              std::string::npos)
        << run.err;

    // A DFM line with a trailing blank is no frame line.
    {
        std::ofstream(dir / "dfm.txt", std::ios::binary)
            << "0123456789ABCDEF0123456789ABCDEF012 \n";
    }
    const CliRun dfm = RunCli(
        dir, {"-m", "dfm06", "-q", "--log-dir", dir / "replay", "--replay", dir / "dfm.txt"});
    EXPECT_NE(dfm.err.find(" 1 lines replayed, 0 frames decoded, 0 failed checks, 1 lines skipped"),
              std::string::npos)
        << dfm.err;

    const CliRun imet = RunCli(dir, {"-m", "imet", "--replay", dir / "damaged.txt"});
    EXPECT_EQ(imet.status, 2);
    EXPECT_NE(imet.err.find("has no raw data replay"), std::string::npos) << imet.err;
    const CliRun missing = RunCli(dir, {"-m", "rs41", "--replay", dir / "none.txt"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, "teltrace-cli: cannot read " + (dir / "none.txt") + "\n");
    const CliRun both = RunCli(dir, {"-m", "rs41", "--replay", dir / "damaged.txt", "x.wav"});
    EXPECT_EQ(both.status, 2);
}

TEST(Cli, ReplayedRs92FlightIsPostProcessedAsArmedDecodingSolvedIt) {
    test::TempDir dir;
    const std::string gpsCase = TELTRACE_TEST_DATA "/rs92sgp/gps_3d/";
    const std::vector<std::string> common = {"-q",
                                             "-m",
                                             "rs92sgp",
                                             "--set",
                                             "LaunchLat=52.2",
                                             "--set",
                                             "LaunchLon=13.4",
                                             "--orbit",
                                             gpsCase + "almanac.txt",
                                             "--flight-date",
                                             "20261216",
                                             "--flight-hour",
                                             "12",
                                             "--solution",
                                             "3d",
                                             "--start-time",
                                             "2026-12-16T12:00:00Z"};
    std::vector<std::string> armed = common;
    armed.insert(armed.end(), {"--log-dir", dir / "armed", gpsCase + "gps_3d.flac"});
    ASSERT_EQ(RunCli(dir, armed).status, 0);
    { std::ofstream(dir / "flight.txt", std::ios::binary) << ReadSessionFiles(dir / "armed").raw; }
    std::vector<std::string> post = common;
    post.insert(post.end(),
                {"--post-process", "--log-dir", dir / "post", "--replay", dir / "flight.txt"});
    const CliRun run = RunCli(dir, post);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string track = "/groundtrack2026121612Z_M3310456.txt";
    const std::string solved = ReadText(dir / ("armed" + track));
    EXPECT_GT(std::count(solved.begin(), solved.end(), '\n'), 15);
    EXPECT_EQ(ReadText(dir / ("post" + track)), solved);
}

TEST(Cli, AnalogueReplaySkipsTheLogsFirstLine) {
    test::TempDir dir;
    std::string log;
    for (int k = 0; k < 8; ++k)
        log += "K1 " + std::to_string(10000 + k) + " Ts 8600 P 8900 K2 7600 T 8400 U 8500\n";
    log += "K1 10100 Ts 8700\n";  // the rest keep what the record held
    log += "no record here\n";
    { std::ofstream(dir / "sonde.txt", std::ios::binary) << log; }
    const CliRun run = RunCli(
        dir, {"-m", "rs80", "--json", "--log-dir", dir / "logs", "--replay", dir / "sonde.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> records;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        records.push_back(line);
    ASSERT_EQ(records.size(), 8u) << run.out;
    EXPECT_EQ(records[0],
              "{\"record\":0,\"K1\":10001.0,\"Ts\":8600.0,\"P\":8900.0,\"K2\":7600.0,"
              "\"T\":8400.0,\"U\":8500.0}");
    EXPECT_EQ(records[7],
              "{\"record\":7,\"K1\":10100.0,\"Ts\":8700.0,\"P\":0.0,\"K2\":0.0,\"T\":0.0,"
              "\"U\":0.0}");
    EXPECT_NE(
        run.err.find(" 10 lines replayed, 8 frames decoded, 0 failed checks, 2 lines skipped"),
        std::string::npos)
        << run.err;
    // The log is the replay's input: not written again; the medians are, as after a capture.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "logs"))
        written.push_back(entry.path().filename().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("mediansonde", 0), 0u) << written[0];
}

}  // namespace
}  // namespace teltrace
