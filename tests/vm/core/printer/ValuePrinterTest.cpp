// The value printer's formats, error templates through it, and the
// growable text buffer.

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <limits>
#include <string>

namespace qorex::test {
namespace {

using ValuePrinterTest = CoreTest;

// Takes a plain function pointer, which accepts only lambdas without captures; that is why the
// core is passed along as an argument. Copying by length would expose a stray zero byte.
std::string printed(OxmCore* core, void (*print)(ValuePrinter&, OxmCore*))
{
    StringBuffer buffer(core);
    print(buffer, core);
    return std::string(buffer.c_str(), size_t(buffer.length()));
}

TEST_P(ValuePrinterTest, Atoms)
{
    struct Case { Atom atom; const char* text; };
    // String contents are quoted, but a null string prints as a bare null. The atom 0 prints
    // nothing.
    const Case cases[] = {
        { core()->strings().newStringLatin1("pq")->toAtom(), "\"pq\"" }, { kTrueAtom, "true" }, { kFalseAtom, "false" },
        { makeIntegerAtom(-1), "-1" }, { kNullStringAtom, "null" }, { kUndefinedAtom, "undefined" },
        { core()->doubleToAtom(0.1), "0.1" }, { core()->doubleToAtom(std::numeric_limits<double>::quiet_NaN()), "NaN" },
        { 0, "" },
    };
    for (const Case& c : cases) {
        StringBuffer buffer(core());
        buffer.writeAtom(c.atom);
        EXPECT_EQ(std::string(buffer.c_str()), c.text);
    }
}

TEST_P(ValuePrinterTest, NumbersHexAndUnits)
{
    std::string text = printed(core(), [](ValuePrinter& p, OxmCore* core) {
        // Writing character 0 adds nothing: the expected text runs from "-1" straight to the next
        // space.
        p.writeInt(INT32_MIN).writeChar(' ').writeUint(4294967295u).writeChar(' ').writeInt64(-1).writeChar(0);
        // The hex writers use upper case and a fixed width, so 0x0C0D keeps its leading zero. The
        // address below is lower case and unpadded.
        p.writeChar(' ').writeHexByte(0xAB).writeHex16(0x0C0D).writeHex32(0xDEADBEEF).writeChar(' ');
        // The lone surrogate 0xD83D is encoded as three bytes, ED A0 BD, and not replaced.
        p.writeHexAddress(0x1f00).writeChar(' ').writeCodePoint(0xE9).writeCodePoint(0xD83D).writeChar(' ');
        const char16_t units[] = u"\u20ACx";
        p.writeUTF16(units, 2).writeChar(' ').writeString(nullptr).writeChar(' ');
        p.writeString(core->strings().newStringUTF16(u"\u0416\u00E9", 2)).writeDouble(1e21);
    });
    // The literal is split before "1e+21" because the escape \xA9 would otherwise swallow the
    // digits "1e".
    EXPECT_EQ(text, "-2147483648 4294967295 -1 AB0C0DDEADBEEF 1f00 \xC3\xA9\xED\xA0\xBD \xE2\x82\xACx (null) "
                    "\xD0\x96\xC3\xA9" "1e+21");
}

TEST_P(ValuePrinterTest, ErrorTemplates)
{
    StringBuffer buffer(core());
    // A null argument prints as nothing, an unknown placeholder such as %x disappears whole, and
    // so does a percent sign at the end.
    formatErrorTemplate(buffer, "a %1 b %2 c %x d %", core()->strings().newStringLatin1("one"), nullptr, nullptr);
    EXPECT_EQ(std::string(buffer.c_str()), "a one b  c  d ");
    EXPECT_TRUE(String::equalsLatin1(buffer.toString(), "a one b  c  d ", -1));
}

TEST_P(ValuePrinterTest, TextBufferGrowsAndStaysTerminated)
{
    TextBuffer text(gc());
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string piece = std::to_string(i) + ",";
        text.append(piece.data(), int32_t(piece.size()));
        expected += piece;
        // Collections at 0, 500, 1000 and 1500 check that the text survives them between growths.
        if (i % 500 == 0)
            gc()->collect();
    }
    // Reading up to the terminator must give all 8890 characters, the same count that length
    // reports.
    EXPECT_EQ(std::string(text.data()), expected);
    EXPECT_EQ(text.length(), int32_t(expected.size()));
    ValuePrinter nowhere;
    nowhere.writeCString("dropped").writeInt(5);   // no stream: nothing happens
}

QX_CORE_TEST_MODES(ValuePrinterTest);

} // namespace
} // namespace qorex::test
