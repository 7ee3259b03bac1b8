// The player library's package functions and its error classes, evaluated
// as movie code on a headless player core; the multi-byte escapes against
// Python's percent-encoding; getTimer on the player's clock.

#include "player/entry/text/MultiByteEscapes.h"
#include "player/library/packages/PackageFunctions.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/serialization/PlayerByteStreamHost.h"
#include "vm/builtins/bytes/ByteArrayText.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/unicode/UtfConversion.h"

#include <gtest/gtest.h>

#include <random>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

using qorex::tvxrun::utf8;

void expectOutcomes(std::initializer_list<qorex::tvxprobe::test::ProbeCase> cases)
{
    qorex::tvxprobe::test::expectPlayerOutcomes(cases);
}

TEST(PackageFunctions, EscapesRandomBytesAndLookups)
{
    expectOutcomes({
        {R"(zolvo.utils.escapeMultiByte("a b"))", Kind::Returned, "a%20b"},
        {R"(zolvo.utils.escapeMultiByte("é"))", Kind::Returned, "%C3%A9"},
        {R"(zolvo.utils.escapeMultiByte("Az09-_.~"))", Kind::Returned, "Az09%2D%5F%2E%7E"},
        {"zolvo.utils.escapeMultiByte(null)", Kind::Returned, "null"},
        {R"(zolvo.utils.unescapeMultiByte("%41%7Ac"))", Kind::Returned, "Azc"},
        {R"(zolvo.utils.unescapeMultiByte("%zz"))", Kind::Returned, "z"},
        {R"(zolvo.utils.unescapeMultiByte("%4z"))", Kind::Returned, ""},
        {R"(zolvo.utils.unescapeMultiByte("a%C3%a9b%"))", Kind::Returned, "aéb"},
        {R"(zolvo.utils.unescapeMultiByte("%4"))", Kind::Returned, ""},
        {"zolvo.utils.unescapeMultiByte(null)", Kind::Returned, "null"},
        {"zolvo.crypto.generateRandomBytes(0)", Kind::Returned, "null"},
        {"zolvo.crypto.generateRandomBytes(1024).length", Kind::Returned, "1024"},
        {"zolvo.crypto.generateRandomBytes(1025)", Kind::Raised, "Error #2004"},
        {"zolvo.utils.getDefinitionByName(null)", Kind::Raised, "ArgumentError #1507"},
        {R"(zolvo.utils.getDefinitionByName("zolvo.utils.Timer"))", Kind::Returned, "[class Timer]"},
        {R"(zolvo.utils.getDefinitionByName("no.such.Thing"))", Kind::Raised, "ReferenceError #1065"},
        {"zolvo.utils.getAliasName(null)", Kind::Returned, "null"},
        {"zolvo.utils.getAliasName(undefined)", Kind::Raised, "TypeError #1010"},
        {R"(zolvo.net.registerClassAlias("a", null))", Kind::Raised, "TypeError #2007"},
        {R"(zolvo.net.getClassByAlias("none"))", Kind::Raised, "ReferenceError #1014"},
        {"zolvo.net.getClassByAlias(null)", Kind::Raised, "TypeError #2007"},
        {R"(zolvo.net.getClassByAlias(""))", Kind::Raised, "ArgumentError #2085"},
        {R"(mirel.utils.KKExecute("x"))", Kind::Raised, "IllegalOperationError #2013"},
        {R"(mirel.utils.KKEndCommand(true, "x"))", Kind::Raised, "IllegalOperationError #2013"},
        {"watson(1)", Kind::Returned, "false"},
        {"zolvo.profiler.profile(true)", Kind::Returned, "undefined"},
    });
}

TEST(PlayerErrorClasses, SqlErrorFieldsAndStringForms)
{
    expectOutcomes({
        {R"(new zolvo.errors.SQLError("execute", "d", "m", 3119).toString())", Kind::Returned,
         "SQLError: 'm', details:'d', operation:'execute'"},
        {R"(new zolvo.errors.SQLError("execute", "d", "m", 3119, 2).toString())", Kind::Returned,
         "SQLError: 'm', details:'d', operation:'execute', detailID:'2'"},
        {R"(new zolvo.errors.SQLError("execute", "d", "m", 3119).detailArguments.length)", Kind::Returned, "0"},
        {R"(new zolvo.errors.SQLError("execute", null).details)", Kind::Returned, ""},
        {R"(new zolvo.errors.SQLError("open", "d", "m", 3119, 7).detailID)", Kind::Returned, "7"},
        {R"(new zolvo.errors.SQLError("open", "d", "m", 3119).errorID)", Kind::Returned, "3119"},
        {R"(new zolvo.errors.SQLError("open", "d", "m", 3119).operation)", Kind::Returned, "open"},
        {"zolvo.errors.SQLErrorOperation.ROLLBACK_TO_SAVEPOINT", Kind::Returned, "rollbackToSavepoint"},
        {"zolvo.errors.SQLErrorOperation.DEANALYZE", Kind::Returned, "deanalyze"},
        {"new zolvo.errors.StackOverflowError().toString()", Kind::Returned, "Error"},
        {R"(new zolvo.errors.ScriptTimeoutError("late", 1502).errorID)", Kind::Returned, "1502"},
        {R"(new zolvo.errors.InvalidQVXError("bad", 2).message)", Kind::Returned, "bad"},
    });
}

// Each input line is hex UTF-8; each output line the escape (every byte
// but ASCII letters and digits percent-encoded) and the unescape of it.
constexpr const char* kOracle = R"(python3 -c '
import sys, urllib.parse
for line in sys.stdin:
    text = bytes.fromhex(line.strip()).decode("utf-8")
    escaped = urllib.parse.quote(text, safe="")
    for c in "-_.~":
        escaped = escaped.replace(c, "%%%02X" % ord(c))
    print(escaped)
    print(urllib.parse.unquote(escaped).encode("utf-8").hex())
')";

TEST(MultiByteEscapes, AgreeWithPythonOnRandomText)
{
    if (!qorex::testing::toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    std::mt19937 random(45);
    auto codePoint = [&]() -> uint32_t {
        switch (random() % 4) {
        case 0: return 0x20 + random() % 0x5f;
        case 1: return 0x80 + random() % (0x800 - 0x80);
        case 2: return 0xE000 + random() % 0x2000;
        default: return 0x10000 + random() % 0x100000;
        }
    };
    std::vector<std::string> inputs;
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        for (uint32_t n = 1 + random() % 16; n > 0; --n) {
            char sequence[6];
            bytes.append(sequence, size_t(qorex::encodeUtf8Char(codePoint(), sequence)));
        }
        inputs.push_back(bytes);
        lines.push_back(qorex::testing::hexBytes(bytes));
    }
    auto expected = qorex::testing::runTool(kOracle, lines);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), 2 * inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::string escaped = escapeMultiByteBytes(inputs[i]);
        EXPECT_EQ(escaped, (*expected)[2 * i]);
        EXPECT_EQ(qorex::testing::hexBytes(unescapeMultiByteBytes(escaped)), (*expected)[2 * i + 1]);
    }
}

const std::string kEmptyScript = R"(
.method init
)" + std::string(kPlainScriptInit);

// getTimer counts on the player's clock (here a manual one) from the
// toplevel's creation: a step of the wall clock cannot reach it.
TEST(PackageFunctions, GetTimerReadsThePlayersClock)
{
    PlayerFixture fixture;
    fixture.setMs(5000);
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kEmptyScript));
        qorex::OxmObject* global = bound.global();
        int32_t start = ZolvoUtilScript::getTimer(global);
        EXPECT_EQ(start, 0);
        fixture.setMs(5250);
        EXPECT_EQ(ZolvoUtilScript::getTimer(global), 250);
        fixture.setMs(5000 + 86400000.0 * 20);
        EXPECT_EQ(ZolvoUtilScript::getTimer(global), 86400000 * 20);
    });
}

// With the use-code-page setting on, escapes write the bytes of the system
// code page (Windows Latin-1) and unescaped runs are read in it: content up
// to version 5 escapes UTF-8, version 10 on reads the whole text, byte arrays
// without a byte-order mark decode in it too. Off, everything is UTF-8.
TEST(PackageFunctions, TheCodePageSettingChangesEscapesAndDecoding)
{
    struct Case {
        int32_t version;
        bool codePage;
        const char* text;
        const char* escaped;
        const char* escapedText;   // unescapeMultiByte of 'escaped'
    };
    const Case cases[] = {
        {32, false, "\xC3\xA9 a", "%C3%A9%20a", "\xC3\xA9 a"},
        {32, true, "\xC3\xA9 a", "%E9%20a", "\xC3\xA9 a"},
        {9, true, "\xC3\xA9", "%E9", "\xC3\xA9"},
        {5, true, "\xC3\xA9", "%C3%A9", "\xC3\x83\xC2\xA9"},
        {32, true, "ab", "ab", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.codePage);
        PlayerFixture fixture;
        BoundPlayer bound(fixture);
        bound.player()->rootMovie().version = c.version;
        bound.enter([&] {
            ASSERT_TRUE(bound.load(kEmptyScript));
            qorex::OxmObject* global = bound.global();
            PlayerOxmCore* core = bound.core();
            core->setUseCodePage(c.codePage);
            auto text = [&](const char* bytes) { return core->strings().newStringUTF8(bytes); };
            EXPECT_EQ(utf8(ZolvoUtilScript::escapeMultiByte(global, text(c.text))), c.escaped);
            EXPECT_EQ(utf8(ZolvoUtilScript::unescapeMultiByte(global, text(c.escaped))), c.escapedText);
            // 0x80 is the euro sign in Windows Latin-1; lenient UTF-8 reads U+0080.
            const uint8_t windowsLatin[] = {'c', 0x80};
            qorex::String* decoded = qorex::decodeByteArrayText(core, windowsLatin, 2, PlayerByteStreamHost::instance());
            EXPECT_EQ(utf8(decoded), c.codePage ? "c\xE2\x82\xAC" : "c\xC2\x80");
        });
    }
}

// ask(code): watson(code), as movie code of the bound movie.
const std::string kWatsonScript = R"(
.method ask
    .param "int"
.method init
.body ask max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "watson"
    getlocal1
    callproperty "watson", 1
    returnvalue
)" + std::string(kPlainScriptInit) + R"(    .trait method "ask" ask
)";

// watson answers true only for its code, and only in code of compatibility
// level 7 and later.
TEST(PackageFunctions, WatsonFollowsTheCompatibilityLevelOfTheRunningCode)
{
    struct Case {
        int32_t version;
        int32_t code;
        bool answer;
    };
    const Case cases[] = {{6, 3109405, false}, {7, 3109405, true}, {32, 3109405, true}, {32, 3109404, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.code);
        PlayerFixture fixture;
        BoundPlayer bound(fixture, {.movieVersion = c.version});
        bound.enter([&] {
            ASSERT_TRUE(bound.load(kWatsonScript, true));
            EXPECT_EQ(bound.call("ask", {qorex::makeIntegerAtom(c.code)}), c.answer ? qorex::kTrueAtom : qorex::kFalseAtom);
        });
    }
}

} // namespace
} // namespace coreplayer::test
