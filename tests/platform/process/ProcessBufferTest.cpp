// The output ring buffer: wrapping regions, reads across the wrap, the
// space listener, and the growth of the final drain.

#include "platform/process/ProcessBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::ProcessBuffer;

// Fills the buffer as a producer does, one contiguous region at a time, so text that wraps takes
// two rounds. It returns void because ASSERT_FALSE needs that.
void put(ProcessBuffer& buffer, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        auto region = buffer.writableRegion();
        // With a full buffer n would be 0 and the loop would never end.
        ASSERT_FALSE(region.empty()) << "buffer full after " << done << " bytes";
        size_t n = std::min(region.size(), text.size() - done);
        std::memcpy(region.data(), text.data() + done, n);
        buffer.commit(n);
        done += n;
    }
}

std::string take(ProcessBuffer& buffer, size_t n)
{
    std::string out(n, '\0');
    EXPECT_TRUE(buffer.read(reinterpret_cast<uint8_t*>(out.data()), n));
    return out;
}

TEST(ProcessBuffer, RegionsWrapAndReadsCrossTheWrap)
{
    ProcessBuffer buffer(8);
    put(buffer, "abcdef");
    EXPECT_EQ(take(buffer, 4), "abcd");
    // Free space is 6 bytes, in two regions: [6,8) then [0,4).
    EXPECT_EQ(buffer.writableRegion().size(), 2u);
    // "gh" goes to [6,8) and "ijkl" to [0,4), which fills the buffer.
    put(buffer, "ghijkl");
    EXPECT_EQ(buffer.available(), 8u);
    EXPECT_TRUE(buffer.writableRegion().empty());
    // The read starts at index 4, runs to the end with "efgh" and goes on at index 0 with "ijkl".
    EXPECT_EQ(take(buffer, 8), "efghijkl");
    EXPECT_EQ(buffer.available(), 0u);
}

TEST(ProcessBuffer, ShortReadTakesNothing)
{
    ProcessBuffer buffer(8);
    put(buffer, "xyz");
    uint8_t out[4] = {};
    // Four bytes are asked for and three are held: the read is refused as a whole, and the three
    // are still there afterwards.
    EXPECT_FALSE(buffer.read(out, 4));
    EXPECT_EQ(buffer.available(), 3u);
    EXPECT_EQ(take(buffer, 3), "xyz");
}

TEST(ProcessBuffer, ReadsAndResetTellTheListenerTheFreeSpace)
{
    ProcessBuffer buffer(8);
    std::vector<std::pair<size_t, size_t>> calls;
    buffer.setSpaceListener([&](size_t freeBytes, size_t available) { calls.emplace_back(freeBytes, available); });
    put(buffer, "abcdefgh");
    take(buffer, 3);
    buffer.reset();
    // Two calls, one for the read and one for the reset: the put that filled the buffer made none.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(size_t{3}, size_t{5}));
    EXPECT_EQ(calls[1], std::make_pair(size_t{8}, size_t{0}));
    // After a reset the whole capacity is one region again.
    EXPECT_EQ(buffer.writableRegion().size(), 8u);
}

TEST(ProcessBuffer, AppendKeepsUnreadBytesInOrderAndGrows)
{
    ProcessBuffer buffer(8);
    put(buffer, "abcdef");
    take(buffer, 4);
    put(buffer, "ghij");   // wraps
    const std::string tail = "0123456789";
    // Six bytes, "efghij", are unread and lie across the wrap, with two bytes free. Ten more make
    // 16, so the capacity grows from 8 to 16 and the unread bytes must come out first, in order.
    buffer.append({reinterpret_cast<const uint8_t*>(tail.data()), tail.size()});
    EXPECT_EQ(buffer.available(), 16u);
    EXPECT_EQ(buffer.capacity(), 16u);
    EXPECT_EQ(take(buffer, 16), "efghij0123456789");
}

} // namespace
