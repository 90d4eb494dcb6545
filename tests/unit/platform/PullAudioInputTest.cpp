#include "platform/PullAudioInput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/StreamInput.h"
#include "support/AudioChecks.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

// Paced input hands over audio no faster than it would arrive live, so the first block
// cannot be complete right after the start; unpaced input has it at once. (Durations are
// left to the benchmarks.)
TEST(PullAudioInput, RealtimePacingHoldsTheFirstBlockBack) {
    test::TempDir dir;
    const std::string path = dir / "audio.u8";
    test::WriteBytes(path, test::NoiseBytes(2 * kBlockBytes, 1));
    for (const bool realtime : {false, true}) {
        SCOPED_TRACE(realtime);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        StreamInput input(fd, RawSampleFormat::U8, kSampleRate, path);
        input.SetRealtime(realtime);
        CapturePipeline pipeline;
        pipeline.SetInput(&input);
        ASSERT_TRUE(pipeline.Open(-1, [](std::string_view, int) {}));
        EXPECT_EQ(pipeline.TakeFinishedBlock().size(), realtime ? 0u : kBlockBytes);
        pipeline.Close();
        ::close(fd);
    }
}

}  // namespace
}  // namespace teltrace
