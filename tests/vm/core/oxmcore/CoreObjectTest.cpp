// Error texts with and without a debugger, compatibility records, the
// verbose words, the constant strings and the caches.

#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/coreservices/CoreCaches.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/printer/TextBuffer.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/RecordingDebugger.h"

#include <string>

namespace qorex::test {
namespace {

// The copy is read by pointer and length, so a zero character inside the string would survive into
// the result. The std::string owns its bytes and outlives the temporary UTF-8 copy.
std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

using CoreObject = CoreTest;

TEST_P(CoreObject, ErrorTextsWithoutADebugger)
{
    EXPECT_EQ(utf8(core()->getErrorMessage(1009)), "Error #1009");
    // The argument "f" leaves no trace: without a debugger the text is the number alone.
    EXPECT_EQ(utf8(core()->errors().formatErrorMessageV(1063, core()->strings().newStringLatin1("f"))), "Error #1063");
    EXPECT_EQ(utf8(core()->getErrorMessage(999)), "Error #999");
}

TEST_P(CoreObject, ErrorTextsWithADebugger)
{
    DebuggedCore debugged(gc());
    EXPECT_EQ(utf8(debugged.getErrorMessage(1009)),
              "Error #1009: Cannot access a property or method of a null object reference.");
    String* text = debugged.errors().formatErrorMessageV(1063, debugged.strings().newStringLatin1("f"), debugged.strings().newStringLatin1("2"),
                                                debugged.strings().newStringLatin1("3"));
    // The expected text starts from the same message table, so rewording message 1063 does not
    // break the test as long as %1, %2 and %3 stay in it.
    std::string expected = "Error #1063: " + std::string(findErrorMessage(1063, vmErrorMessageTables()));
    // Each placeholder is two characters long. %1 becomes "f", while %2 and %3 become their own
    // digit, matching the arguments "2" and "3". A placeholder absent from the template would make
    // replace throw std::out_of_range.
    for (char n : { '1', '2', '3' })
        expected.replace(expected.find(std::string("%") + n), 2, n == '1' ? "f" : std::string(1, n));
    EXPECT_EQ(utf8(text), expected);
    // A number with no message falls back to the bare form even with a debugger, and a negative
    // one keeps its sign.
    EXPECT_EQ(utf8(debugged.getErrorMessage(4000)), "Error #4000");
    EXPECT_EQ(utf8(debugged.getErrorMessage(-5)), "Error #-5");
}

TEST(CompatibilityRecord, ByContentVersion)
{
    struct Case { int32_t version; uint32_t flags; };
    // Each row keeps all bits of the row before it, so a later version adds flags and drops none:
    // version 4 adds 0x011100 to the 0x00EEDF of version 3. The pairs 2 and 3, 9 and 10, and 12
    // and 23 share one word.
    const Case cases[] = { { 1, 0 }, { 2, 0x00EEDF }, { 3, 0x00EEDF }, { 4, 0x01FFDF }, { 5, 0x05FFDF },
                           { 6, 0x07FFFF }, { 9, 0x0FFFFF }, { 10, 0x0FFFFF }, { 12, 0x3FFFFF }, { 23, 0x3FFFFF } };
    for (const Case& c : cases)
        EXPECT_EQ(CompatibilityRecord::forContentVersion(c.version).flags(), c.flags) << c.version;
}

TEST_P(CoreObject, DefaultRecordAndVerboseWords)
{
    // The default equals the record for versions 12 and 23 in the table above.
    EXPECT_EQ(core()->defaultCompatibility().flags(), 0x3FFFFFu);
    std::string unmatched;
    // The two known words give one bit each, 0x40000000 and 0x20000000, and the unknown one is
    // handed back instead of failing the parse.
    EXPECT_EQ(core()->parseVerboseFlags("parse,verifyall,foo", &unmatched), 0x60000000u);
    EXPECT_EQ(unmatched, "foo");
    // Parsing also stores the result as the core's current flags.
    EXPECT_EQ(core()->verboseFlags(), 0x60000000u);
    // A new parse replaces the earlier flags instead of adding to them, and it empties the
    // unmatched text left by the call before.
    EXPECT_EQ(core()->parseVerboseFlags("builtins", &unmatched), 0x80000000u);
    EXPECT_EQ(unmatched, "");
    // Quotes around a word are ignored, and the output for unmatched words may be omitted.
    EXPECT_EQ(core()->parseVerboseFlags("\"interp\",traits,execpolicy"), 0x16000000u);
    // The answer is the masked bit, not a bool. The parse bit is gone because the last call did
    // not name it.
    EXPECT_EQ(core()->isVerbose(VerboseFlag::kTraits), VerboseFlag::kTraits);
    EXPECT_EQ(core()->isVerbose(VerboseFlag::kParse), 0u);
    // These words set members of their own: they count as matched but contribute no flag bits.
    VerboseWords words = parseVerboseWords("memstats,sweep,occupancy");
    EXPECT_TRUE(words.memStats && words.sweepReport && words.occupancyReport);
    EXPECT_EQ(words.flags, 0u);
    EXPECT_FALSE(words.hasUnmatched);
}

TEST_P(CoreObject, ConstantStringsAreTheInternedObjects)
{
    // Comparing String pointers tests identity, not equal text: each route must lead to the very
    // same object.
    EXPECT_EQ(core()->atomToString(kTrueAtom), core()->strings().constantString(ConstantString::True));
    EXPECT_EQ(core()->strings().internConstantString("length"), core()->strings().constantString(ConstantString::Length));
    EXPECT_EQ(core()->strings().internStringLatin1("*"), core()->strings().constantString(ConstantString::Star));
    EXPECT_EQ(core()->strings().oneCharString('*'), core()->strings().constantString(ConstantString::Star));
    EXPECT_EQ(core()->strings().constantString(ConstantString::Empty), core()->strings().emptyString());
    EXPECT_EQ(utf8(core()->strings().constantString(ConstantString::XmlNamespaceUri)), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(utf8(core()->strings().constantString(ConstantString::Osr)), "OSR");
    EXPECT_EQ(utf8(core()->strings().constantString(ConstantString::None)), "none");
    // "<anonymous>" stays out of the intern table.
    String* anonymous = core()->strings().constantString(ConstantString::Anonymous);
    EXPECT_EQ(utf8(anonymous), "<anonymous>");
    // Interning the same text yields another object, so a pointer comparison with an interned
    // string does not recognise this constant.
    EXPECT_NE(core()->strings().internStringLatin1("<anonymous>"), anonymous);
}

TEST_P(CoreObject, ConfigurationDefaultsAndVerboseOnlyRuleItems)
{
    const CoreConfiguration& config = core()->configuration();
    EXPECT_TRUE(config.firstFlag && config.secondFlag && config.osrEnabled);
    EXPECT_FALSE(config.verifyAll || config.verifyOnly);
    EXPECT_EQ(config.executionMode, 0u);
    EXPECT_EQ(core()->determineLanguage(), 0);
    // Quotes are stripped, the empty item between two commas is dropped, and the percent signs
    // stay part of their item.
    EXPECT_EQ(verboseOnlyRuleItems("\"Foo/bar\",%ba.*%,,12"), (std::vector<std::string> { "Foo/bar", "%ba.*%", "12" }));
    EXPECT_TRUE(verboseOnlyRuleItems("").empty());
}

TEST_P(CoreObject, ApiSeriesChoosesTheVersionsOfThePublicNamespaces)
{
    EXPECT_EQ(core()->apiSeries(), 0);
    // The bit is one shifted left by the series: series 0 gives 1, and series 1 gives 2 below.
    EXPECT_EQ(core()->apiSeriesBit(), 1u);
    EXPECT_EQ(core()->namespaces().getPublicNamespace(1)->apiVersion(), 1);
    EXPECT_EQ(OxmCore::getActiveCore(), core());
    {
        // The second core shares the collector and lives only for this block, so the last check
        // runs after its destruction.
        OxmCore second(gc(), 1);
        EXPECT_EQ(second.apiSeriesBit(), 2u);
        // In series 1 the public namespace for 1 moves to version 54, while the one for 2 stays at
        // 2.
        EXPECT_EQ(second.namespaces().getPublicNamespace(1)->apiVersion(), 54);
        EXPECT_EQ(second.namespaces().getPublicNamespace(2)->apiVersion(), 2);
        EXPECT_EQ(OxmCore::getActiveCore(), core());   // the collector's first core
    }
    EXPECT_EQ(OxmCore::getActiveCore(), core());
}

TEST_P(CoreObject, CacheSizesAndBuiltinTypeSlots)
{
    EXPECT_EQ(core()->caches().bindingsCache()->capacity(), 32);
    EXPECT_EQ(core()->caches().metadataCache()->capacity(), 1);
    EXPECT_EQ(core()->caches().signatureCache()->capacity(), 32);
    // A core on its own has no built-in types, so each slot is null.
    for (int32_t i = 0; i < kBuiltinTypeCount; ++i)
        EXPECT_EQ(core()->builtinType(i), nullptr) << i;

    TextBuffer console(gc());
    core()->setConsoleStream(&console);
    // The traits flag is not set yet, so this resize writes nothing to the console.
    core()->caches().setCacheSize({ 8, 2, 0 });
    EXPECT_STREQ(console.data(), "");
    core()->setVerboseFlags(VerboseFlag::kTraits);
    core()->caches().setCacheSize({ 16, 4, 64 });
    // The report names the bindings and metadata sizes but not the signature size, which is
    // checked through its capacity.
    EXPECT_STREQ(console.data(), "setCacheSize: bindings 16 metadata 4\n");
    EXPECT_EQ(core()->caches().bindingsCache()->capacity(), 16);
    EXPECT_EQ(core()->caches().metadataCache()->capacity(), 4);
    EXPECT_EQ(core()->caches().signatureCache()->capacity(), 64);
    // The console buffer is a local and the core outlives it until TearDown, so the stream must be
    // detached here.
    core()->setConsoleStream(nullptr);
}

QX_CORE_TEST_MODES(CoreObject);

} // namespace
} // namespace qorex::test
