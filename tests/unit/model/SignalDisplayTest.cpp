#include "core/model/SignalDisplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace teltrace {
namespace {

TEST(SignalRing, ABlockWrittenAtOnceLeavesTheRingOfOneWriteASample) {
    // Rings are shared: a decoder may find the write position beyond its own lap, left there
    // by one with a longer ring.
    for (const int length : {512, 1024, 4096}) {
        for (const int start : {0, 511, 700, 1023}) {
            for (const size_t count : {0, 1, 2, 511, 512, 513, 1500, 48000}) {
                SCOPED_TRACE(testing::Message() << length << " " << start << " " << count);
                std::vector<uint8_t> samples(count);
                for (size_t i = 0; i < count; ++i)
                    samples[i] = static_cast<uint8_t>(i * 37 + 11);
                SignalRing one;
                one.entries.fill(-999);
                one.index = start;
                SignalRing block = one;
                for (const uint8_t s : samples)
                    one.Write(s - 128, length);
                block.WriteSamples(samples, length);
                EXPECT_EQ(block.index, one.index);
                EXPECT_TRUE(block.entries == one.entries);
            }
        }
    }
}

}  // namespace
}  // namespace teltrace
