// The buffer-time estimate of streamed audio, the in-place linear stretch
// and the registry of stream players.

#include "media/sound/stream/StreamAudioSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace media {
namespace {

// Two packets into the current slot, 'spread' ms apart in delay, filling
// the slot so that the next one becomes current.
void spreadThenAdvance(BufferTimeEstimator& e, uint32_t spread)
{
    e.record(0, 5000, 1000);
    e.record(0, 5001, 1000 + spread);
}

TEST(BufferTimeEstimator, EstimateTable)
{
    struct Case {
        const char* name;
        std::function<void(BufferTimeEstimator&)> feed;
        int32_t estimate;
    };
    const Case cases[] = {
        {"empty slots count as the minimum", [](BufferTimeEstimator&) {}, 120},
        // (987 × 1000 + 1595 × 120) / 2582.
        {"the newest full slot weighs 987", [](BufferTimeEstimator& e) { spreadThenAdvance(e, 1000); }, 456},
        {"the current slot never counts",
         [](BufferTimeEstimator& e) {
             e.record(0, 10, 1000);
             e.record(0, 10, 3000);
         },
         120},
        {"capped at 3000", [](BufferTimeEstimator& e) { spreadThenAdvance(e, 10000); }, 3000},
        // Older slots weigh less: the same spread one slot further back.
        {"one slot older weighs 610",
         [](BufferTimeEstimator& e) {
             spreadThenAdvance(e, 1000);
             e.record(0, 10001, 0);
         },
         (610 * 1000 + 1972 * 120) / 2582},
        // An empty packet keeps the run's spread and starts a new one: 500 + 300.
        {"runs broken by empty packets add up",
         [](BufferTimeEstimator& e) {
             e.record(0, 10, 1000);
             e.record(0, 10, 1500);
             e.breakSegment();
             e.record(0, 10, 9000);
             e.record(0, 10, 9300);
             e.record(0, 10000, 9300);
         },
         (987 * 800 + 1595 * 120) / 2582},
        {"a break before any packet changes nothing",
         [](BufferTimeEstimator& e) {
             e.breakSegment();
             spreadThenAdvance(e, 1000);
         },
         456},
        // A spread past 2^31 - 1 empties the slot.
        {"restart above 2^31 - 1",
         [](BufferTimeEstimator& e) {
             e.record(4294967295u, 10, 0);
             e.record(0, 10, 2147483648u);
             e.record(0, 10000, 2147483648u);
         },
         120},
        {"just below the restart",
         [](BufferTimeEstimator& e) {
             e.record(0, 10, 0);
             e.record(0, 10, 2147483647u);
             e.record(0, 10000, 0);
         },
         3000},
        {"a format change restarts the current slot",
         [](BufferTimeEstimator& e) {
             e.record(0, 10, 1000);
             e.record(0, 10, 2000);
             e.restartSlot();
             e.record(0, 10, 5000);
             e.record(0, 10000, 5100);
         },
         (987 * 120 + 1595 * 120) / 2582},
        {"reset", [](BufferTimeEstimator& e) {
             spreadThenAdvance(e, 1000);
             e.reset();
         },
         120},
    };
    for (const Case& c : cases) {
        BufferTimeEstimator e;
        c.feed(e);
        EXPECT_EQ(e.estimate(), c.estimate) << c.name;
    }
    BufferTimeEstimator e;
    EXPECT_EQ(e.maximum(), 3000);
    for (int i = 0; i < 16; ++i)
        e.record(0, 10001, 0);
    EXPECT_EQ(e.slotIndex(), 0) << "16 slots, round";
}

TEST(LinearStretch, StretchTable)
{
    constexpr int16_t kPast = 30000;   // what lies past the input
    struct Case {
        std::vector<int16_t> in;
        int32_t n, m;
        std::vector<int16_t> out;
    };
    const Case cases[] = {
        {{5, 7, -3, 9}, 4, 4, {5, 7, -3, 9}},
        {{0, 100, 200, 300, kPast, kPast, kPast, kPast}, 4, 8, {0, 100, 100, 150, 200, 250, 300, 300}},
        // Past 2n the last steps would read input n: they take input n - 1.
        {{1000, 2000, kPast, kPast, kPast}, 2, 5, {1000, 2000, 1800, 2000, 2000}},
        {{-100, 100, kPast, kPast, kPast, kPast, kPast}, 2, 7, {-100, 100, 14, 71, 100, 100, 100}},
        // Shortening reads ahead of its writes (from the end it would read
        // sample 5 after writing it); what lies past m stays.
        {{0, 100, 200, 300, 400, 500, 600, 700}, 8, 6, {0, 100, 266, 400, 533, 700, 600, 700}},
        {{10, 20, 30, 40}, 4, 3, {10, 20, 40, 40}},
        {{4, 5, 6}, 0, 3, {4, 5, 6}},
        {{4, 5, 6}, 3, 0, {4, 5, 6}},
        {{4, 5, 6}, -1, 2, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> s = c.in;
        linearStretch(s.data(), c.n, c.m);
        EXPECT_EQ(s, c.out) << c.n << " to " << c.m;
    }
}

struct Source final : SpeakerSource {
    bool empty = false;
    bool lastPacketEmpty() const override { return empty; }
};

TEST(SpeakerManager, SilentWhenEveryStreamsLastPacketWasEmpty)
{
    SpeakerManager m;
    EXPECT_TRUE(m.allSilent());
    Source a, b;
    m.add(&a);
    m.add(&b);
    EXPECT_FALSE(m.allSilent());
    a.empty = b.empty = true;
    EXPECT_TRUE(m.allSilent());
    b.empty = false;
    EXPECT_FALSE(m.allSilent());
    m.remove(&b);
    EXPECT_TRUE(m.allSilent());
}

} // namespace
} // namespace media
