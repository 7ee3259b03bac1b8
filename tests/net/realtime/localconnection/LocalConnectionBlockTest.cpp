// The walkers of the LocalConnection block over blocks laid out by hand,
// including blocks other players have left in bad shape.

#include "net/realtime/localconnection/LocalConnectionBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace realtime {
namespace {

using Block = LocalConnectionBlock;

// A zeroed block image in ordinary memory. The Block from block() works on these bytes and not on
// a copy, so a test can write on one side and look at the other; a Shared therefore has to outlive
// its Block.
struct Shared {
    Shared() : bytes(Block::kSize, 0) { }
    // Writes zero-terminated strings at the list's start.
    void list(const std::vector<std::string>& strings)
    {
        // Entries lie back to back, each with its zero, and the zero fill behind them supplies the
        // empty string that ends the list: {"x", "::4"} is stored as x 0 : : 4 0 0. There is no
        // bounds check here, so the strings must fit in the list area.
        size_t at = Block::kListenersOffset;
        for (const std::string& s : strings) {
            memcpy(bytes.data() + at, s.c_str(), s.size() + 1);
            at += s.size() + 1;
        }
    }
    Block block() { return Block(bytes.data()); }
    std::vector<uint8_t> bytes;
};

TEST(LocalConnectionBlock, ListenerVisibility)
{
    // sandbox is the caller's class, which the rows spell out: 0 remote, 1 local-with-files, 2
    // local-with-networking, 3 local-trusted. version is the expected result, where 0 means that
    // the caller sees no such listener.
    struct Case {
        const char* what;
        std::vector<std::string> list;
        const char* name;
        int sandbox;
        int version;
    };
    // A name may be followed by two strings that start with "::", first the version and then the
    // listener's class. {"x", "::4", "::2"} is x at version 4 in class 2, which sandbox 1 sees and
    // sandboxes 0 and 2 do not. Names match without regard to letter case.
    const Case cases[] = {
        {"a remote listener seen by a local-trusted caller", {"localhost:chat", "::3", "::1"}, "LOCALHOST:CHAT", 3, 3},
        {"not by a local-with-files caller", {"localhost:chat", "::3", "::1"}, "LOCALHOST:CHAT", 1, 0},
        {"a local-with-files listener not by a remote caller", {"x", "::4", "::2"}, "x", 0, 0},
        {"nor by a local-with-networking one", {"x", "::4", "::2"}, "x", 2, 0},
        {"but by a local-with-files caller", {"x", "::4", "::2"}, "x", 1, 4},
        {"an entry without suffixes by anyone, as version 1", {"other", "plain"}, "plain", 1, 1},
        {"a stray string of another writer is no name", {":odd", "a:b"}, ":odd", 3, 0},
        {"an empty list", {}, "x", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shared shared;
        shared.list(c.list);
        EXPECT_EQ(shared.block().listenerVersion(c.name, c.sandbox), c.version);
    }
}

TEST(LocalConnectionBlock, NamesAreAddedListedAndRemoved)
{
    Shared shared;
    Block block = shared.block();
    EXPECT_TRUE(block.addName("localhost:chat", 0, 0, '3'));
    // The name is already taken, whatever its letter case, so this add is refused although its
    // other arguments differ.
    EXPECT_FALSE(block.addName("LOCALHOST:CHAT", 3, 3, '3'));
    EXPECT_TRUE(block.addName("b.example:chat", 0, 0, '4'));
    EXPECT_TRUE(block.addName("localhost:files", 1, 1, '3'));
    EXPECT_EQ(block.listeners(), (std::vector<std::string> {"localhost:chat", "b.example:chat", "localhost:files"}));
    // The first argument filters by prefix and the second by suffix, both ignoring case; an empty
    // prefix lets each name through.
    EXPECT_EQ(block.listeners("LOCALHOST:"), (std::vector<std::string> {"localhost:chat", "localhost:files"}));
    EXPECT_EQ(block.listeners("", ":CHAT"), (std::vector<std::string> {"localhost:chat", "b.example:chat"}));
    EXPECT_EQ(block.listenerVersion("b.example:chat", 0), 4);
    // Invisible to the remover's class: stays.
    EXPECT_FALSE(block.removeName("localhost:files", 0));
    // Taking out the first entry must leave the later ones readable together with their suffixes:
    // localhost:files still reports version 3 below.
    EXPECT_TRUE(block.removeName("localhost:chat", 3));
    EXPECT_EQ(block.listeners(), (std::vector<std::string> {"b.example:chat", "localhost:files"}));
    EXPECT_EQ(block.listenerVersion("localhost:files", 1), 3);
    EXPECT_TRUE(block.removeName("b.example:chat", 3));
    EXPECT_TRUE(block.removeName("localhost:files", 3));
    EXPECT_TRUE(block.listeners().empty());
    // Nothing of the removed entries is left behind the list's end.
    for (size_t at = Block::kListenersOffset; at < Block::kSize; ++at)
        ASSERT_EQ(shared.bytes[at], 0) << at;
}

// Blocks other writers left behind: every walk stays inside the block.
TEST(LocalConnectionBlock, BadBlocksAreReadWithinTheirEnd)
{
    Shared shared;
    // A list of one name that runs to the block's end without any zero.
    memset(shared.bytes.data() + Block::kListenersOffset, 'n', Block::kSize - Block::kListenersOffset);
    Block block = shared.block();
    EXPECT_EQ(block.listeners().size(), 1u);
    // The unterminated run counts as one name that is cut at the block's end, so it is as long as
    // the whole list area.
    EXPECT_EQ(block.listeners()[0].size(), Block::kSize - Block::kListenersOffset);
    EXPECT_EQ(block.listenerVersion("x", 3), 0);
    // The list area is full, so the add has to fail and not write behind the block.
    EXPECT_FALSE(block.addName("x", 3, 3, '3'));

    // A message length past the slot is a free slot, and is cleared.
    const uint32_t length = Block::kMessageCapacity + 1, time = 77;
    memcpy(shared.bytes.data() + Block::kMessageLengthOffset, &length, 4);
    memcpy(shared.bytes.data() + Block::kMessageTimeOffset, &time, 4);
    EXPECT_EQ(block.messageLength(), 0u);
    // The stored time was 77; reading 0 shows that the bad message was cleared and not merely
    // reported as empty.
    EXPECT_EQ(block.messageTime(), 0u);
    EXPECT_EQ(block.targetName(), std::nullopt);
}

TEST(LocalConnectionBlock, MessagesAndTheirTargetNames)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        std::optional<std::string> target;
    };
    // The first byte gives the type: 0x02 is a string with a 16-bit big-endian length, 0x0C a long
    // string with a 32-bit one. 0x00 0x04 announces the four bytes of chat, and the 0x02 after
    // them belongs to the next value.
    const std::vector<Case> cases = {
        {"a string", {0x02, 0x00, 0x04, 'c', 'h', 'a', 't', 0x02}, "chat"},
        {"a long string", {0x0C, 0x00, 0x00, 0x00, 0x02, 'a', 'b'}, "ab"},
        {"a number", {0x00, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"a string longer than the message", {0x02, 0x00, 0x09, 'c', 'h'}, std::nullopt},
        {"a long string claiming 4 GiB", {0x0C, 0xff, 0xff, 0xff, 0xff, 'a'}, std::nullopt},
        {"an empty message", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shared shared;
        Block block = shared.block();
        // data() of an empty vector may be null, and the write of size 0 still has to succeed.
        ASSERT_TRUE(block.writeMessage(c.message.data(), c.message.size(), 5));
        EXPECT_EQ(block.messageLength(), c.message.size());
        EXPECT_EQ(block.targetName(), c.target);
    }
    Shared shared;
    Block block = shared.block();
    std::vector<uint8_t> name(1100, 'n');
    // 0x044C is 4 * 256 + 76 = 1100, the length of the string that follows.
    name.insert(name.begin(), {0x02, 0x04, 0x4C});
    ASSERT_TRUE(block.writeMessage(name.data(), name.size(), 5));
    // The argument caps the name's length: 1100 bytes are over 1024 and give no name at all, not a
    // shortened one, while 2048 lets the whole string through.
    EXPECT_EQ(block.targetName(1024), std::nullopt);
    EXPECT_EQ(block.targetName(2048)->size(), 1100u);
    const std::vector<uint8_t> tooLong(Block::kMessageCapacity + 1, 0);
    EXPECT_FALSE(block.writeMessage(tooLong.data(), tooLong.size(), 5));
    block.clearMessage();
    EXPECT_EQ(block.messageLength(), 0u);
}

} // namespace
} // namespace realtime
