#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace teltrace {
namespace {

TEST(ProgressLine, TellsPositionFramesRateAndTimeLeftOrThatTheyAreUnknown) {
    struct Case {
        ProgressFigures figures;
        const char* text;
    };
    const Case cases[] = {
        {{12.5, 50.0, 12, 0.5, false}, "12.5 of 50.0 s (25%), 12 frames, 25x real time, 0:02 left"},
        // At the start nothing tells the rate yet.
        {{0.0, 50.0, 0, 0.0, false},
         "0.0 of 50.0 s (0%), 0 frames, rate unknown, time left unknown"},
        // A file that does not tell its length.
        {{3.0, std::nullopt, 1, 1.0, false}, "3.0 s, 1 frame, 3x real time"},
        // Real time through a long recording; the tail read after the stated length.
        {{60.0, 7260.0, 2, 60.0, true},
         "60.0 of 7260.0 s (1%), 2 tone cycles, 1x real time, 2:00:00 left"},
        {{51.0, 50.0, 50, 1.0, false},
         "51.0 of 50.0 s (100%), 50 frames, 51x real time, 0:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressText(c.figures), c.text);
}

TEST(ProgressLine, WritesNothingWhenNotATerminal) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressLine line(out);
    EXPECT_FALSE(line.Active());
    line.Update({1.0, 2.0, 1, 1.0, false});
    line.Clear();
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}

}  // namespace
}  // namespace teltrace
