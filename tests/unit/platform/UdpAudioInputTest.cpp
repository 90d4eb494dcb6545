#include "platform/UdpAudioInput.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/AudioChecks.h"
#include "support/LoopbackSocket.h"

namespace teltrace {
namespace {

TEST(UdpAudioInput, DatagramsArriveInOrderAcrossBlockBoundaries) {
    UdpAudioInput input(0);
    CapturePipeline pipeline;
    pipeline.SetInput(&input);
    ASSERT_TRUE(pipeline.Open(-1, [](std::string_view, int) {})) << input.ErrorDetail();
    ASSERT_GT(input.BoundPort(), 0);

    // 20000 + 1 + 20000 + 20000 samples: the third datagram straddles the end of the first
    // block; the one-sample datagram carries a stray odd byte that must not shift the rest.
    const std::vector<uint8_t> noise = test::NoiseBytes(2 * 60001 + 1, 5);
    std::vector<std::vector<uint8_t>> datagrams;
    size_t at = 0;
    for (const size_t length : {size_t{40000}, size_t{3}, size_t{40000}, size_t{40000}}) {
        datagrams.emplace_back(noise.begin() + static_cast<std::ptrdiff_t>(at),
                               noise.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    std::vector<uint8_t> expected;
    for (const auto& d : datagrams) {
        for (size_t i = 0; i + 1 < d.size(); i += 2) {
            expected.push_back(test::S16ToU8(static_cast<int16_t>(d[i] | d[i + 1] << 8)));
        }
    }
    ASSERT_EQ(expected.size(), 60001u);

    test::LoopbackSocket sender;
    for (const auto& d : datagrams)
        ASSERT_TRUE(sender.SendTo(input.BoundPort(), d));

    const std::span<const uint8_t> first = pipeline.TakeFinishedBlock();
    ASSERT_EQ(first.size(), kBlockBytes);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));
    // The rest waits in the next block until a whole second has come.
    EXPECT_TRUE(pipeline.TakeFinishedBlock().empty());
    EXPECT_FALSE(pipeline.Exhausted());

    // The rest of the second block, in two datagrams (one would exceed the UDP limit).
    const std::vector<uint8_t> more = test::NoiseBytes(2 * (kBlockBytes - 12001), 6);
    const auto half = static_cast<std::ptrdiff_t>(more.size() / 2 + 1);
    ASSERT_TRUE(sender.SendTo(input.BoundPort(), {more.begin(), more.begin() + half}));
    ASSERT_TRUE(sender.SendTo(input.BoundPort(), {more.begin() + half, more.end()}));
    for (size_t i = 0; i + 1 < more.size(); i += 2) {
        expected.push_back(test::S16ToU8(static_cast<int16_t>(more[i] | more[i + 1] << 8)));
    }
    const std::span<const uint8_t> second = pipeline.TakeFinishedBlock();
    ASSERT_EQ(second.size(), kBlockBytes);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), expected.begin() + kBlockBytes));
    pipeline.Close();
}

TEST(UdpAudioInput, PortInUseIsNamedInTheFailure) {
    test::LoopbackSocket taken;
    ASSERT_TRUE(taken.Bound());
    UdpAudioInput input(taken.Port());
    EXPECT_NE(input.Open(-1), kWaveOk);
    EXPECT_EQ(input.ErrorDetail(),
              "UDP 127.0.0.1:" + std::to_string(taken.Port()) + ": the port is in use");
}

TEST(UdpAudioInput, PortIsFreeAgainAfterClose) {
    UdpAudioInput first(0);
    ASSERT_EQ(first.Open(-1), kWaveOk);
    first.Close();
    UdpAudioInput second(first.BoundPort());
    EXPECT_EQ(second.Open(-1), kWaveOk) << second.ErrorDetail();
}

}  // namespace
}  // namespace teltrace
