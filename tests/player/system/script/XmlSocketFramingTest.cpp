// XML socket framing: messages across feeds, the byte-order marks, the code
// page, empty messages and the cap on a message without its zero.

#include "net/script/xmlsocket/XmlSocketFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// Feeds raw bytes to the XML socket framing and collects the messages it hands back through a
// callback. The framing keeps unfinished bytes between feeds, cuts at each zero byte and decodes a
// finished message to UTF-8. The decoder is also tested alone, and the size cap with framings of
// their own.
struct Received {
    std::vector<std::string> messages;
    // The callback holds this object's address, so a copy of Received would still append to the
    // original's list.
    XmlSocketFraming framing {[this](const std::string& m) { messages.push_back(m); }};

    bool feed(std::string_view bytes, bool codePage = false)
    {
        return framing.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), codePage);
    }
};

TEST(XmlSocketFraming, MessagesSpanFeeds)
{
    Received r;
    // The explicit length keeps the embedded zero in the view. "xyz" is complete, while "uv" waits
    // for the "w" of the next feed.
    EXPECT_TRUE(r.feed(std::string_view("xyz\0uv", 6)));
    EXPECT_EQ(r.messages, std::vector<std::string>({"xyz"}));
    EXPECT_TRUE(r.feed(std::string_view("w\0", 2)));
    EXPECT_TRUE(r.feed(std::string_view("\0\0", 2)));
    EXPECT_EQ(r.messages, std::vector<std::string>({"xyz", "uvw", "", ""}));
    EXPECT_EQ(r.framing.pendingBytes(), 0u);
}

TEST(XmlSocketFraming, Decoding)
{
    struct Case {
        std::string bytes;
        bool codePage;
        std::string text;
    };
    // A byte-order mark selects UTF-16, and a last odd byte is paired with zero: FF FE 41 gives
    // U+0041, FE FF 41 gives U+4100. D83D DE00 is a surrogate pair and becomes one four-byte
    // character. A lone FE is no mark and passes unchanged, or as Latin-1 with the code page on.
    const Case cases[] = {
        {"\xFF\xFE" "A", false, "A"},
        {"\xFE\xFF" "A", false, "\xE4\x84\x80"},
        {std::string("\xFF\xFE" "A\0", 4), false, "A"},
        {std::string("\xFE\xFF\0A\x20\xAC", 6), false, "A\xE2\x82\xAC"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), false, "\xF0\x9F\x98\x80"},
        {"\xFE", false, "\xFE"},
        {"\xFE", true, "\xC3\xBE"},
        {"caf\xE9", true, "caf\xC3\xA9"},
        {"caf\xC3\xA9", false, "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeXmlSocketMessage(c.bytes, c.codePage), c.text);
    }
    // The zero ends the message; the odd byte pairs with it.
    Received r;
    r.feed(std::string_view("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(r.messages, std::vector<std::string>({"A"}));
}

TEST(XmlSocketFraming, MessageWithoutZeroIsCapped)
{
    std::vector<std::string> messages;
    XmlSocketFraming small([&](const std::string& m) { messages.push_back(m); }, size_t(1) << 20);
    std::string chunk(size_t(1) << 19, 'a');
    // Two halves fill the 1 MiB cap exactly and still pass, so only a third feed exceeds it.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(small.feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), false));
    EXPECT_FALSE(small.feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), false));
    EXPECT_TRUE(small.overflowed());
    EXPECT_EQ(small.pendingBytes(), 0u);
    // Overflow is final: the pending bytes are gone, and even a terminating zero is refused and
    // delivers no message.
    EXPECT_FALSE(small.feed(reinterpret_cast<const uint8_t*>("\0"), 1, false));
    EXPECT_TRUE(messages.empty());

    // The default cap: 16 MiB pass, one byte more does not.
    XmlSocketFraming full([&](const std::string& m) { messages.push_back(m); });
    std::string cap(XmlSocketFraming::kMaxMessageBytes, 'b');
    EXPECT_TRUE(full.feed(reinterpret_cast<const uint8_t*>(cap.data()), cap.size(), false));
    EXPECT_FALSE(full.feed(reinterpret_cast<const uint8_t*>("b"), 1, false));
    EXPECT_TRUE(full.overflowed());
}

} // namespace
} // namespace coreplayer::test
