// Error texts with and without a debugger, compatibility records and the
// verbose words.

#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <string>

namespace qorex::test {
namespace {

class DebuggedCore final : public OxmCore {
public:
    using OxmCore::OxmCore;
    bool isDebuggerAttached() const override { return true; }
};

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

using CoreObject = CoreTest;

TEST_P(CoreObject, ErrorTextsWithoutADebugger)
{
    EXPECT_EQ(utf8(core()->getErrorMessage(1009)), "Error #1009");
    EXPECT_EQ(utf8(core()->formatErrorMessageV(1063, core()->newStringLatin1("f"))), "Error #1063");
    EXPECT_EQ(utf8(core()->getErrorMessage(999)), "Error #999");
}

TEST_P(CoreObject, ErrorTextsWithADebugger)
{
    DebuggedCore debugged(gc());
    EXPECT_EQ(utf8(debugged.getErrorMessage(1009)),
              "Error #1009: Cannot access a property or method of a null object reference.");
    String* text = debugged.formatErrorMessageV(1063, debugged.newStringLatin1("f"), debugged.newStringLatin1("2"),
                                                debugged.newStringLatin1("3"));
    std::string expected = "Error #1063: " + std::string(findErrorMessage(1063, vmErrorMessageTables()));
    for (char n : { '1', '2', '3' })
        expected.replace(expected.find(std::string("%") + n), 2, n == '1' ? "f" : std::string(1, n));
    EXPECT_EQ(utf8(text), expected);
    EXPECT_EQ(utf8(debugged.getErrorMessage(4000)), "Error #4000");
    EXPECT_EQ(utf8(debugged.getErrorMessage(-5)), "Error #-5");
}

TEST(CompatibilityRecord, ByContentVersion)
{
    struct Case { int32_t version; uint32_t flags; };
    const Case cases[] = { { 1, 0 }, { 2, 0x00EEDF }, { 3, 0x00EEDF }, { 4, 0x01FFDF }, { 5, 0x05FFDF },
                           { 6, 0x07FFFF }, { 9, 0x0FFFFF }, { 10, 0x0FFFFF }, { 12, 0x3FFFFF }, { 23, 0x3FFFFF } };
    for (const Case& c : cases)
        EXPECT_EQ(CompatibilityRecord::forContentVersion(c.version).flags(), c.flags) << c.version;
}

TEST_P(CoreObject, DefaultRecordAndVerboseWords)
{
    EXPECT_EQ(core()->defaultCompatibility().flags(), 0x3FFFFFu);
    std::string unmatched;
    EXPECT_EQ(core()->parseVerboseFlags("parse,verifyall,foo", &unmatched), 0x60000000u);
    EXPECT_EQ(unmatched, "foo");
    EXPECT_EQ(core()->verboseFlags(), 0x60000000u);
    EXPECT_EQ(core()->parseVerboseFlags("builtins", &unmatched), 0x80000000u);
    EXPECT_EQ(unmatched, "");
    EXPECT_EQ(core()->parseVerboseFlags("\"interp\",traits,execpolicy"), 0x16000000u);
    EXPECT_EQ(core()->isVerbose(VerboseFlag::kTraits), VerboseFlag::kTraits);
    EXPECT_EQ(core()->isVerbose(VerboseFlag::kParse), 0u);
    VerboseWords words = parseVerboseWords("memstats,sweep,occupancy");
    EXPECT_TRUE(words.memStats && words.sweepReport && words.occupancyReport);
    EXPECT_EQ(words.flags, 0u);
    EXPECT_FALSE(words.hasUnmatched);
}

QX_CORE_TEST_MODES(CoreObject);

} // namespace
} // namespace qorex::test
