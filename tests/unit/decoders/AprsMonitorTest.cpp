#include "core/decoders/aprs/AprsMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace teltrace {
namespace {

// A monitored UI frame's text as the packet engine sends it.
std::string Monitor(const std::string& info, const std::string& via = "") {
    return " 1:Fm N0CALL-1 To APRS" + via + " <UI pid=F0 Len=29 >[12:34:56]\r" + info + "\r\r";
}

TEST(AprsMonitor, MonitorRequestIsAllZeroButTheKind) {
    const auto request = MonitorRequest();
    ASSERT_EQ(request.size(), 36u);
    for (size_t i = 0; i < request.size(); ++i)
        EXPECT_EQ(request[i], i == 4 ? 'm' : 0) << i;
}

TEST(AprsMonitor, LinesGiveTheirFirstUncompressedPositionOrNothing) {
    struct Case {
        const char* what;
        std::string line;
        bool sawTo;
        bool position;
        double latitude = 0, longitude = 0;
    };
    const Case cases[] = {
        {"plain report", Monitor("!4903.50N/07201.75W-Test"), true, true, 49.0583333, -72.0291667},
        {"with via path and time stamp", Monitor("@092345z4903.50N/07201.75W>", " Via WIDE2-2"),
         true, true, 49.0583333, -72.0291667},
        {"lower-case hemispheres", Monitor("=4903.50s/07201.75w-"), true, true, -49.0583333,
         -72.0291667},
        {"south and east", Monitor("=5130.25S/00010.50E>second"), true, true, -51.5041667, 0.175},
        {"second position not looked at", Monitor("!4903.5xN/07201.75W- !5130.25S/00010.50E>"),
         true, false},
        {"dot out of place", Monitor("!4903.5N/07201.75W-bad"), true, false},
        {"hemisphere letter missing", Monitor("!4903.50 /07201.75 -"), true, false},
        {"ambiguity spaces", Monitor("!4903.  N/07201.  W-"), true, false},
        {"minutes of 60", Monitor("!4960.00N/07201.75W-"), true, false},
        {"longitude beyond 180", Monitor("!4903.50N/18101.75W-"), true, false},
        {"latitude beyond 90", Monitor("!9103.50N/07201.75W-"), true, false},
        {"compressed position", Monitor("!/5L!!<*e7>7P["), true, false},
        {"no To", " 1:Fm N0CALL-1 Fo APRS !4903.50N/07201.75W-", false, false},
        {"no :Fm", " 1:FM N0CALL-1 To APRS !4903.50N/07201.75W-", false, false},
        {"position before To", " 1:Fm 4903.50N/07201.75W To APRS", true, false},
        // From the colon of ":Fm " 21 bytes must run to the end: 20 are too few.
        {"20 bytes from the colon", ":Fm N0CALL-1 To APRS", false, false},
        {"21 bytes from the colon", ":Fm N0CALL-1 To APRSX", true, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MonitorLine found = ExamineMonitorLine(c.line);
        EXPECT_EQ(found.sawTo, c.sawTo);
        ASSERT_EQ(found.position.has_value(), c.position);
        if (c.position) {
            EXPECT_NEAR(found.position->latitude, c.latitude, 1e-6);
            EXPECT_NEAR(found.position->longitude, c.longitude, 1e-6);
        }
    }
}

// The packet engine's frame header holds NULs: among a line's first 11 bytes they are ordinary
// bytes, after that a NUL ends the line, and a line may arrive in pieces.
TEST(AprsMonitor, StreamIsCutAtNulsAfterTheFirstElevenBytes) {
    MonitorStream stream;
    std::vector<std::string> lines;
    const auto collect = [&lines](std::string_view line) { lines.emplace_back(line); };
    std::string header(36, '\0');
    header[4] = 'U';
    header.replace(8, 8, "N0CALL-1");
    const std::string text = Monitor("!4903.50N/07201.75W-");
    std::string bytes = header + text + '\0' + header + text + '\0';
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    stream.Append({data, 50});
    stream.Drain(collect);
    stream.Append({data + 50, bytes.size() - 50});
    stream.Drain(collect);
    EXPECT_TRUE(stream.Empty());
    int positions = 0;
    for (const std::string& line : lines) {
        if (ExamineMonitorLine(line).position) ++positions;
    }
    EXPECT_EQ(positions, 2);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().ends_with(text)) << lines.back();

    // Ten bytes and a NUL stay one line; the NUL after eleven ends it.
    lines.clear();
    const std::string shortLine = std::string("0123456789") + '\0' + "A" + '\0';
    stream.Append({reinterpret_cast<const uint8_t*>(shortLine.data()), shortLine.size()});
    stream.Drain(collect);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("0123456789") + '\0' + "A");
}

TEST(AprsMonitor, OneAppendKeepsAtMost32767Bytes) {
    MonitorStream stream;
    const std::vector<uint8_t> flood(40000, 'x');
    stream.Append(flood);
    size_t lineBytes = 0;
    const std::string end(12, '\0');
    stream.Append({reinterpret_cast<const uint8_t*>(end.data()), end.size()});
    stream.Drain([&lineBytes](std::string_view line) { lineBytes = line.size(); });
    EXPECT_EQ(lineBytes, MonitorStream::kAppendLimit);
}

}  // namespace
}  // namespace teltrace
