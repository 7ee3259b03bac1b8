// The live byte counter while several threads make, grow and delete tags:
// once they are done it equals the capacities still alive. Built into its
// own executable so the thread-sanitizer preset can build this test alone.

#include "media/stream/tags/KmxTag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace media::stream {
namespace {

TEST(KmxTagThreads, LiveTagBytesEqualsLiveCapacitiesAfterConcurrentChurn)
{
    constexpr int kThreads = 4;
    const int64_t before = KmxTag::liveTagBytes();
    std::vector<std::vector<std::unique_ptr<KmxTag>>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mine = kept[t]] {
            std::mt19937 random(uint32_t(1234 + t));
            for (int i = 0; i < 4000; ++i) {
                const uint32_t pick = random();
                if (mine.empty() || pick % 3 == 0) {
                    mine.push_back(std::make_unique<KmxTag>(pick % 300));
                } else if (pick % 3 == 1) {
                    KmxTag& tag = *mine[pick % mine.size()];
                    tag.grow(tag.capacity() + pick % 97);
                    const uint8_t bytes[16] = {};
                    (void)tag.append(bytes, pick % 16);
                } else {
                    mine.erase(mine.begin() + std::ptrdiff_t(pick % mine.size()));
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    int64_t live = 0;
    size_t tags = 0;
    for (const auto& mine : kept) {
        tags += mine.size();
        for (const auto& tag : mine)
            live += tag->capacity();
    }
    ASSERT_GT(tags, 0u);
    EXPECT_EQ(before + live, KmxTag::liveTagBytes());
    kept.clear();
    EXPECT_EQ(before, KmxTag::liveTagBytes());
}

}
}
