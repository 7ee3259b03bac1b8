/*
 * Tests the typed reads and writes of ByteArrayBuffer down to the exact bytes, in both byte
 * orders. Most cases are tables whose rows run on fresh buffers, so no row sees the position or
 * the byte order of another. One position serves reading and writing: a case writes, rewinds and
 * then reads. Calls that ask for too much must throw before they consume or write anything, which
 * is why position and length are checked again after the errors.
 */
#include "vm/builtins/bytes/ByteArrayBuffer.h"

#include "tests/vm/builtins/bytes/ByteStreamTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <functional>
#include <string>

namespace qorex::test {
namespace {

class DataStreamTest : public CoreTest {
protected:
    String* latin1(const char* text) { return core()->strings().newStringLatin1(text); }
    // Needed for text beyond ASCII: C3 A9 becomes one character here, but would be two through
    // latin1().
    String* utf8(const char* text) { return core()->strings().newStringUTF8(text); }
};
QX_CORE_TEST_MODES(DataStreamTest);

TEST_P(DataStreamTest, TypedWritesInBothByteOrders)
{
    struct Case {
        const char* what;
        std::function<void(DataOutput&)> write;
        std::vector<uint8_t> big;
        std::vector<uint8_t> little;
    };
    // Narrow writes drop the high bits: 65536 + 291 is 0x10123 and keeps 0x0123, and 300 is 0x12C
    // and keeps 0x2C. The NaN row starts from a negative NaN and expects the sign bit gone. Rows
    // that write single bytes expect the same result in both orders.
    const Case cases[] = {
        { "writeShort low 16 bits", [](DataOutput& o) { o.writeShort(65536 + 291); }, { 0x01, 0x23 }, { 0x23, 0x01 } },
        { "writeInt", [](DataOutput& o) { o.writeInt(1); }, { 0, 0, 0, 1 }, { 1, 0, 0, 0 } },
        { "writeUnsignedInt", [](DataOutput& o) { o.writeUnsignedInt(0xDEADBEEF); }, { 0xDE, 0xAD, 0xBE, 0xEF }, { 0xEF, 0xBE, 0xAD, 0xDE } },
        { "writeDouble 1.0", [](DataOutput& o) { o.writeDouble(1.0); }, { 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0xF0, 0x3F } },
        { "writeFloat to the nearest single", [](DataOutput& o) { o.writeFloat(0.1); }, { 0x3D, 0xCC, 0xCC, 0xCD }, { 0xCD, 0xCC, 0xCC, 0x3D } },
        { "writeDouble NaN canonical", [](DataOutput& o) { o.writeDouble(-std::nan("")); }, { 0x7F, 0xF8, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0xF8, 0x7F } },
        { "writeByte low 8 bits", [](DataOutput& o) { o.writeByte(300); }, { 0x2C }, { 0x2C } },
        { "writeBoolean", [](DataOutput& o) { o.writeBoolean(true); o.writeBoolean(false); }, { 1, 0 }, { 1, 0 } },
    };
    for (const Case& c : cases) {
        ByteArrayBuffer big(core()), little(core());
        // The order applies at the moment of writing, so it has to be set before c.write runs.
        little.setEndian(Endian::Little);
        c.write(big);
        c.write(little);
        EXPECT_EQ(bytesOf(big), c.big) << c.what;
        EXPECT_EQ(bytesOf(little), c.little) << c.what;
    }
}

TEST_P(DataStreamTest, TypedReads)
{
    ByteArrayBuffer b(core());
    // The layout is four FF bytes, the int 80 00 00 00, the byte C8, an 8-byte double and a 4-byte
    // float, 21 bytes in all. The reads below walk through it in that order.
    putBytes(b, { 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0xC8, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x40, 0x49, 0x0F, 0xDB });
    b.setPosition(0);
    EXPECT_EQ(b.readShort(), -1);
    // Goes back to read the same two bytes unsigned: FF FF was -1 and is now 65535.
    b.setPosition(0);
    EXPECT_EQ(b.readUnsignedShort(), 65535u);
    EXPECT_EQ(b.readUnsignedShort(), 65535u);
    EXPECT_EQ(b.readInt(), INT32_MIN);
    EXPECT_EQ(b.readByte(), -56);
    EXPECT_EQ(b.readDouble(), 1.0);
    // The four bytes are a single-precision value that is widened to double, so the expected value
    // is a float literal converted the same way.
    EXPECT_EQ(b.readFloat(), double(3.14159274101257324f));
    b.setPosition(4);
    // The order can change in mid-stream. The bytes 80 00 00 00 gave INT32_MIN as big-endian and
    // give 0x80 now.
    b.setEndian(Endian::Little);
    EXPECT_EQ(b.readUnsignedInt(), 0x80u);
    EXPECT_EQ(b.readUnsignedByte(), 0xC8u);
    // The byte here is 3F, the first of the double: any value but 0 reads as true.
    EXPECT_TRUE(b.readBoolean());

    // Too few bytes: EOFError before anything is consumed.
    b.setPosition(b.getLength() - 3);
    expectScriptError(core(), [&] { b.readInt(); }, BuiltinClassId::EOFError, 2030);
    EXPECT_EQ(b.getPosition(), b.getLength() - 3);
}

TEST_P(DataStreamTest, ReadUTFBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t length;
        const char* text;
    };
    // A leading mark is left out of the text but still counts towards the bytes read, so three
    // mark bytes give an empty string and move the position by 3.
    const Case cases[] = {
        { { 0xEF, 0xBB, 0xBF, 0x41, 0x42 }, 5, "AB" },
        { { 0x41, 0x00, 0x42, 0x43, 0x44 }, 5, "A" },      // ends at the 0, consumes all five
        { { 0xEF, 0xBB, 0xBF }, 3, "" },
        { { 0xEF, 0xBB }, 2, "\xC3\xAF\xC2\xBB" },            // no mark look-up for two bytes: lenient Latin-1 reading
        { { 0xC3, 0xA9, 0x21 }, 3, "\xC3\xA9!" },
    };
    for (const Case& c : cases) {
        ByteArrayBuffer b(core());
        putBytes(b, c.bytes);
        b.setPosition(0);
        EXPECT_EQ(utf8Of(b.readUTFBytes(c.length)), c.text);
        // The position moves by the length asked for, even where the text ended earlier at a 0
        // byte.
        EXPECT_EQ(b.getPosition(), c.length);
    }
    ByteArrayBuffer shortInput(core());
    putBytes(shortInput, { 0, 5, 'a', 'b' });
    // Skips the first two bytes, which leaves two to read where three are asked for.
    shortInput.setPosition(2);
    expectScriptError(core(), [&] { shortInput.readUTFBytes(3); }, BuiltinClassId::EOFError, 2030);
    EXPECT_EQ(shortInput.getPosition(), 2u);
}

TEST_P(DataStreamTest, UTFRoundTripAndTheLengthLimit)
{
    ByteArrayBuffer b(core());
    b.setEndian(Endian::Little);
    // The prefix counts UTF-8 bytes, not characters: five characters take six bytes. It follows
    // the byte order too, so it is written as 6, 0.
    b.writeUTF(utf8("h\xC3\xA9llo"));
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t> { 6, 0, 'h', 0xC3, 0xA9, 'l', 'l', 'o' }));
    b.setPosition(0);
    EXPECT_EQ(utf8Of(b.readUTF()), "h\xC3\xA9llo");

    std::string longText(70000, 'x');
    uint32_t before = b.getLength();
    // The prefix has 16 bits, so 65535 bytes is the most it can describe. The check comes before
    // the prefix is written, or the length would have grown by 2.
    expectScriptError(core(), [&] { b.writeUTF(latin1(longText.c_str())); }, BuiltinClassId::RangeError, 2006);
    EXPECT_EQ(b.getLength(), before);
    EXPECT_EQ(b.getPosition(), before);

    std::string limit(65535, 'y');
    b.writeUTF(latin1(limit.c_str()));
    EXPECT_EQ(b.getLength(), before + 2 + 65535);
    // No prefix and no such limit here: two characters add exactly two bytes.
    b.writeUTFBytes(latin1("zz"));
    EXPECT_EQ(b.getLength(), before + 2 + 65535 + 2);
}

TEST_P(DataStreamTest, MultiByteTextByCharacterSet)
{
    struct Case {
        const char* charSet;
        const char* text;   // UTF-8
        std::vector<uint8_t> bytes;
    };
    // Each row must survive both directions. The windows-1252 text is split into two literals
    // because a hex escape takes every hex digit that follows, and the 1 would become part of AC.
    // The unknown set shows the fallback: the bytes are plain UTF-8.
    const Case cases[] = {
        { "utf-8", "\xC3\xA9t\xC3\xA9", { 0xC3, 0xA9, 't', 0xC3, 0xA9 } },
        { "UTF-16LE", "A\xE2\x82\xAC", { 'A', 0, 0xAC, 0x20 } },
        { "unicodeFFFE", "A\xE2\x82\xAC", { 0, 'A', 0x20, 0xAC } },
        { "iso-8859-1", "caf\xC3\xA9", { 'c', 'a', 'f', 0xE9 } },
        { "windows-1252", "\xE2\x82\xAC" "1", { 0x80, '1' } },
        { "macintosh", "\xC3\xA9", { 0x8E } },
        { "no-such-set", "\xC3\xA9", { 0xC3, 0xA9 } },   // read and written as UTF-8
    };
    for (const Case& c : cases) {
        ByteArrayBuffer b(core());
        b.writeMultiByte(utf8(c.text), latin1(c.charSet));
        EXPECT_EQ(bytesOf(b), c.bytes) << c.charSet;
        b.setPosition(0);
        EXPECT_EQ(utf8Of(b.readMultiByte(b.getLength(), latin1(c.charSet))), c.text) << c.charSet;
        EXPECT_EQ(b.getPosition(), b.getLength()) << c.charSet;
    }
    ByteArrayBuffer latin(core());
    // The euro sign has no Latin-1 code, so one '?' stands for the whole character.
    latin.writeMultiByte(utf8("\xE2\x82\xAC"), latin1("latin1"));   // not in the set
    EXPECT_EQ(bytesOf(latin), (std::vector<uint8_t> { '?' }));
    latin.setPosition(0);
    // The length counts bytes: one byte is stored and two are asked for.
    expectScriptError(core(), [&] { latin.readMultiByte(2, latin1("utf-8")); }, BuiltinClassId::EOFError, 2030);
}

TEST_P(DataStreamTest, ReadBytesExtendsTheTarget)
{
    ByteArrayBuffer source(core());
    putBytes(source, { 1, 2, 3, 4, 5 });
    source.setPosition(1);
    ByteArrayBuffer target(core());
    putBytes(target, { 9, 9 });
    // Bytes 2, 3 and 4 go to offset 10 of a 2-byte target. Its length becomes 10 + 3 = 13, and the
    // gap from 2 to 9 is filled with 0.
    source.readBytes(target, 10, 3);
    EXPECT_EQ(bytesOf(target), (std::vector<uint8_t> { 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 4 }));
    EXPECT_EQ(source.getPosition(), 4u);

    // Length 0 reads what is available; a 0-byte read still extends the target.
    source.readBytes(target, 20, 0);
    // One byte was left, at position 4 of 5, so the target ends at 20 + 1.
    EXPECT_EQ(target.getLength(), 21u);
    EXPECT_EQ(target.getData()[20], 5);
    // The source is used up now, so the target grows to the offset itself and no further.
    source.readBytes(target, 30, 0);
    EXPECT_EQ(target.getLength(), 30u);

    source.setPosition(0);
    expectScriptError(core(), [&] { source.readBytes(target, 0, 6); }, BuiltinClassId::EOFError, 2030);
    // Four bytes are available, so the source is not the problem: 0xFFFFFFFE + 4 does not fit in
    // 32 bits and would wrap to 2. Neither this nor the short read before it moves the source.
    expectScriptError(core(), [&] { source.readBytes(target, 0xFFFFFFFEu, 4); }, BuiltinClassId::RangeError, 2006);
    EXPECT_EQ(source.getPosition(), 0u);
}

TEST_P(DataStreamTest, WriteBytesTakesARangeOfTheSource)
{
    ByteArrayBuffer source(core());
    putBytes(source, { 1, 2, 3, 4, 5 });
    ByteArrayBuffer out(core());
    // A length of 0 means everything from the offset on, here 4 and 5. The source's own position,
    // at its end after putBytes, plays no part.
    out.writeBytes(source, 3, 0);
    out.writeBytes(source, 1, 1);
    EXPECT_EQ(bytesOf(out), (std::vector<uint8_t> { 4, 5, 2 }));
    out.writeBytes(source, 10, 0);   // clamped offset: nothing left, nothing written
    EXPECT_EQ(out.getLength(), 3u);
    // With a length given, the clamped offset leaves 0 bytes where 1 is asked for. In the next
    // call offset 2 leaves 3 where 4 are asked for. Neither writes a partial range.
    expectScriptError(core(), [&] { out.writeBytes(source, 10, 1); }, BuiltinClassId::RangeError, 2006);
    expectScriptError(core(), [&] { out.writeBytes(source, 2, 4); }, BuiltinClassId::RangeError, 2006);
    EXPECT_EQ(out.getLength(), 3u);
}

} // namespace
} // namespace qorex::test
