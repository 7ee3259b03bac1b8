// The debugger protocol's message codec: every message type against the
// test debugger's own encoder (tools/debugger/dbgclient.py), and the
// decoder's rules for short and odd payloads.

#include "services/debugger/protocol/DebuggerMessages.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using Bytes = std::vector<uint8_t>;

// "-" stands for an empty payload. The sample lines are split at blanks, where an empty word would
// be lost and the description taken for the hex.
Bytes fromHex(const std::string& hex)
{
    Bytes out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The inverse of fromHex, with "-" for no bytes, so an encoded payload can be compared with the
// sample's own word.
std::string toHex(const legacy::ByteBuffer& buffer)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint64_t i = 0; i < buffer.length(); ++i) {
        // High half first: byte 0x1a becomes "1a".
        out += digits[buffer.data()[i] >> 4];
        out += digits[buffer.data()[i] & 15];
    }
    return out.empty() ? "-" : out;
}

// Each sample line is decoded, described and encoded again. The description checks the meaning of
// the fields and the second encoding checks the bytes, so a mistake that decoder and encoder share
// still shows against the Python side.
TEST(DebuggerMessages, EveryTypeRoundTripsWithTheTestDebuggersEncoder)
{
    const qx::test::ToolRun run = qx::test::runTool({ "/usr/bin/python3", QX_MESSAGE_SAMPLES, QX_DBGCLIENT_DIR });
    ASSERT_TRUE(run.succeeded()) << run.output;
    // Indexed by the Direction's number, so the two directions have to be 0 and 1.
    std::set<uint32_t> seen[2];
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string direction, form, hex;
        uint32_t type = 0;
        words >> direction >> type >> form >> hex;
        std::string description;
        // The description may hold blanks, so it is the rest of the line. The blank after the hex
        // word is still in front of it and is cut off; a message without fields may leave nothing
        // here.
        std::getline(words, description);
        if (!description.empty())
            description.erase(0, 1);
        SCOPED_TRACE(line);
        const Direction d = direction == "to-player" ? Direction::ToPlayer : Direction::FromPlayer;
        const LocationForm f = form == "wide" ? LocationForm::Wide : LocationForm::Narrow;
        const Bytes payload = fromHex(hex);
        const auto message = decodePayload(d, type, payload.data(), payload.size(), f);
        ASSERT_TRUE(message);
        EXPECT_FALSE(message->shortPayload);
        EXPECT_EQ(describe(message->fields), description);
        legacy::ByteBuffer again;
        ASSERT_TRUE(encodePayload(d, *message, f, again));
        EXPECT_EQ(toHex(again), hex);
        seen[int(d)].insert(type);
    }
    // The two sides know the same types.
    for (Direction d : { Direction::ToPlayer, Direction::FromPlayer }) {
        // Compared as whole sets: a layout without a sample fails, and so does a sample type that
        // has no layout.
        const std::vector<uint32_t> types = layoutTypes(d);
        EXPECT_EQ(std::set<uint32_t>(types.begin(), types.end()), seen[int(d)]);
    }
}

TEST(DebuggerMessages, TypesThePlayerIgnoresHaveNoLayout)
{
    for (uint32_t type : { 10u, 41u, 45u, 47u, 55u, 99u })
        EXPECT_FALSE(hasLayout(Direction::ToPlayer, type)) << type;
    // decodeFrame takes what the splitter delivers, a type word without a length word. Type 41 has
    // no layout for this direction, so no message comes back.
    const Bytes frame{ 41, 0, 0, 0 };
    EXPECT_FALSE(decodeFrame(Direction::ToPlayer, frame.data(), frame.size(), LocationForm::Narrow));
}

TEST(DebuggerMessages, AShortPayloadKeepsTheFieldsThatFit)
{
    struct Case {
        const char* what;
        uint32_t type;
        Bytes payload;
        std::string fields;
        bool isShort;
    };
    // Text is described as its bytes in hex, so 'a' shows as s'61'. A field that is cut off is
    // dropped, and the fields before it stay. The call announces 0xFFFFFFFF pairs but holds one,
    // "a" and "b": that pair is kept and the payload counts as short. Surplus bytes, such as the 7
    // after type 24's word, do not make it short.
    const std::vector<Case> cases{
        // Get a member's value without its flags word: the caller reads 2.
        { "25 without flags", 25, { 12, 0, 0, 0, 'a', 0 }, "12 s'61'", true },
        { "a text without its zero byte", 27, { 'a', 'b' }, "", true },
        { "a u32 cut in half", 14, { 1, 2 }, "", true },
        { "set action bytes announcing more than there is", 37, { 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1 },
          "1 0 0", true },
        { "a call with a pair count far past the payload", 48,
          { 0, 0, 0, 0, 1, 0, 0, 0, 't', 0, 'f', 0, 'F', 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0 },
          "0 1 s'74' s'66' s'46' [s'61' s'62' | ]", true },
        { "bytes past the layout are left alone", 24, { 1, 0, 0, 0, 7 }, "1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A short payload still gives a message; only shortPayload tells the caller that fields
        // are missing.
        const auto message = decodePayload(Direction::ToPlayer, c.type, c.payload.data(), c.payload.size(),
                                           LocationForm::Narrow);
        ASSERT_TRUE(message);
        EXPECT_EQ(describe(message->fields), c.fields);
        EXPECT_EQ(message->shortPayload, c.isShort);
    }
    // A frame too short for its type word is type 0.
    const Bytes tiny{ 5, 0 };
    // Two bytes cannot hold the 4-byte type word, so their 5 is not taken for a type.
    const auto zero = decodeFrame(Direction::ToPlayer, tiny.data(), tiny.size(), LocationForm::Narrow);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->type, 0u);
}

TEST(DebuggerMessages, FramesHaveTheExactPayloadLength)
{
    // The payload is a 4-byte 10 and a one-byte 4, five bytes together. The frame therefore starts
    // with length 5, then type 0x1a, which is 26.
    Message version{ 26, { Field::of(10), Field::of(4) } };
    legacy::ByteBuffer out;
    ASSERT_TRUE(encodeFrame(Direction::FromPlayer, version, LocationForm::Narrow, out));
    EXPECT_EQ(toHex(out), "050000001a0000000a00000004");

    // A call frame that does not exist is its depth -1 alone.
    Message noFrame{ 31, { Field::of(0xFFFFFFFF) } };
    // The layout is allowed to end early here: one field makes a 4-byte payload, with 0xFFFFFFFF
    // as -1 in 32 bits.
    legacy::ByteBuffer frame31;
    ASSERT_TRUE(encodeFrame(Direction::FromPlayer, noFrame, LocationForm::Narrow, frame31));
    EXPECT_EQ(toHex(frame31), "040000001f000000ffffffff");
}

TEST(DebuggerMessages, RefusesFieldsThatDoNotFitTheirLayout)
{
    struct Case {
        const char* what;
        Message message;
    };
    // The text row gives its length 3 explicitly, as a string built from the literal alone would
    // end at the zero byte. The number rows are one past the largest value: 0x100000000 for 32
    // bits, 0x10000 for 16.
    const std::vector<Case> cases{
        { "a zero byte inside a text", { 5, { Field::ofText(std::string("a\0b", 3)) } } },
        { "past u32", { 0, { Field::of(0x100000000) } } },
        { "past u16", { 1, { Field::of(1), Field::of(0x10000) } } },
        { "a text for a number", { 3, { Field::ofText("7") } } },
        { "a number for a group", { 60, { Field::of(1) } } },
        { "more fields than the layout", { 3, { Field::of(1), Field::of(2) } } },
        { "no such type from the player", { 6, {} } },
    };
    for (const Case& c : cases) {
        legacy::ByteBuffer out;
        EXPECT_FALSE(encodePayload(Direction::FromPlayer, c.message, LocationForm::Narrow, out)) << c.what;
        // A refusal leaves the buffer empty even when earlier fields did fit, as the first field
        // of the u16 row does. A caller cannot send half a payload by mistake.
        EXPECT_EQ(out.length(), 0u) << c.what;
    }
}

} // namespace
} // namespace services::debugger
