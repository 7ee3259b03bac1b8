// System's members through the script layer, its memory figures in 64 bits,
// and the fixed IME and constant classes of zolvo.system.

#include "player/system/script/MemoryFigures.h"
#include "player/core/security/PlayerSecurity.h"
#include "platform/threads/ProcessorCount.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(System, MembersAndErrors)
{
    unsetenv("ZOLVO_ENABLE_EXIT");
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.system.System()", Kind::Raised, "ArgumentError #2012"},
        {"zolvo.system.System.exit(3)", Kind::Raised, "SecurityError #2018"},
        {"zolvo.system.System.vmVersion", Kind::Returned, "2.1 sec vortel"},
        {"zolvo.system.System.setClipboard(null)", Kind::Raised, "TypeError #2007"},
        {R"(zolvo.system.System.setClipboard("x"))", Kind::Returned, "undefined"},
        {"zolvo.system.System.useCodePage", Kind::Returned, "false"},
        {"zolvo.system.System.pauseForGCIfCollectionImminent(0.1)", Kind::Returned, "undefined"},
        {"zolvo.system.IME.isSupported", Kind::Returned, "false"},
        {"zolvo.system.IME.conversionMode", Kind::Returned, "null"},
        {"zolvo.system.IMEConversionMode.JAPANESE_KATAKANA_HALF", Kind::Returned, "JAPANESE_KATAKANA_HALF"},
        {"zolvo.system.ImageDecodingPolicy.ON_DEMAND", Kind::Returned, "onDemand"},
        {"zolvo.system.ApplicationInstallerMode.INSTALL_WITH_SHORTCUTS", Kind::Returned, "install_with_shortcuts"},
        {"zolvo.system.SecurityPrivilege.FILE_WRITE_RESOURCE", Kind::Returned, "fileWriteResource"},
        {"zolvo.system.SecurityPanel.SETTINGS_MANAGER", Kind::Returned, "settingsManager"},
        {"zolvo.system.TouchscreenType.STYLUS", Kind::Returned, "stylus"},
        {"zolvo.system.MessageChannelState.CLOSING", Kind::Returned, "closing"},
        {"zolvo.system.System.disposeXML(null)", Kind::Returned, "undefined"},
        {"zolvo.system.System.processCPUUsage", Kind::Returned, "0"},   // a core without a player
        {"zolvo.system.System.ime", Kind::Returned, "[object IME]"},
        {"zolvo.system.System.gc()", Kind::Returned, "undefined"},
    });
}

// The figures of the probe's own heap: whole pages, the uint form equal
// below 4 GiB.
TEST(System, MemoryFiguresOfTheHeap)
{
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    for (const char* member : {"totalMemoryNumber", "totalMemory", "freeMemory", "privateMemory"}) {
        SCOPED_TRACE(member);
        qorex::tvxrun::Outcome outcome = prober.evaluate(std::string("zolvo.system.System.") + member);
        ASSERT_EQ(outcome.kind, Kind::Returned) << outcome.text;
        double bytes = std::stod(outcome.text);
        EXPECT_EQ(std::fmod(bytes, 4096), 0);
        if (std::string(member) != "freeMemory") {
            EXPECT_GT(bytes, 0);
        }
    }
}

TEST(System, MemoryFiguresDoNotWrap)
{
    struct Case {
        PageHeapCounts counts;
        double total;
        double free;
    };
    const Case cases[] = {
        {{2048, 0, 0, 1024}, 4194304.0, 4194304.0},
        // 2^21 pages: 8 GiB, above a 32-bit product.
        {{uint32_t(1) << 22, 0, 0, uint32_t(1) << 21}, 8589934592.0, 8589934592.0},
        {{uint32_t(1) << 21, uint32_t(1) << 21, 0, 0}, 0.0, 17179869184.0},
        // More released and in use than held: 0, not a wrapped count.
        {{10, 0, 8, 5}, 20480.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.counts.totalMemoryBytes(), c.total);
        EXPECT_EQ(c.counts.freeMemoryBytes(), c.free);
    }
}

// ime() twice the same System.ime; collect() System.gc(); cpu()
// System.processCPUUsage; keptParent() and disposedParent() the parent of b
// in <a><b/></a>, the second after System.disposeXML of a; clip(v)
// System.setClipboard(v).
const std::string kSystemProgram = R"(
.method ime
.method collect
.method cpu
.method keptParent
.method disposedParent
.method clip
    .param *
.method init
.body ime max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.system"), "System")
    getproperty "ime"
    returnvalue
.body collect max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.system"), "System")
    callpropvoid "gc", 0
    returnvoid
.body cpu max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.system"), "System")
    getproperty "processCPUUsage"
    returnvalue
.body keptParent max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "XML"
    pushstring "<a><b/></a>"
    constructprop "XML", 1
    getproperty "b"
    callproperty "parent", 0
    returnvalue
.body disposedParent max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "XML"
    pushstring "<a><b/></a>"
    constructprop "XML", 1
    setlocal1
    getlex qname(package("zolvo.system"), "System")
    getlocal1
    callpropvoid "disposeXML", 1
    getlocal1
    getproperty "b"
    callproperty "parent", 0
    returnvalue
.body clip max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.system"), "System")
    getlocal1
    callpropvoid "setClipboard", 1
    returnvoid
)" + std::string(kPlainScriptInit) + R"(    .trait method "ime" ime
    .trait method "collect" collect
    .trait method "cpu" cpu
    .trait method "keptParent" keptParent
    .trait method "disposedParent" disposedParent
    .trait method "clip" clip
)";

std::string text(BoundPlayer& bound, qorex::Atom value)
{
    return qorex::StringUtf8Copy(bound.core()->atomToString(value)).data();
}

TEST(System, ImeIsOneObjectOfTheRootPlayerOnly)
{
    PlayerFixture fixture;
    BoundPlayer root(fixture);
    root.enter([&] {
        ASSERT_TRUE(root.load(kSystemProgram, true));
        qorex::Atom first = root.call("ime");
        EXPECT_EQ(text(root, first), "[object IME]");
        EXPECT_EQ(root.call("ime"), first);
    });
    BoundPlayer worker(fixture, {.worker = true});
    worker.enter([&] {
        ASSERT_TRUE(worker.load(kSystemProgram, true));
        EXPECT_EQ(worker.call("ime"), qorex::kNullObjectAtom);
    });
}

// escape(on, text), variables(on, text), decoded(on, text), bytes(on) and
// unescape(on, text) set System.useCodePage to 'on', then answer
// escapeMultiByte(text), the text of a URLVariables whose v is text, v of
// the URLVariables decoded from text, the text of the bytes 'c' 0x80, and
// unescapeMultiByte(text).
// A method body that first sets System.useCodePage to its first argument.
std::string codePageBody(const char* name, int locals, const char* rest)
{
    return std::string(".body ") + name + " max_stack=3 local_count=" + std::to_string(locals) +
           " init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n"
           "    getlex qname(package(\"zolvo.system\"), \"System\")\n    getlocal1\n    setproperty \"useCodePage\"\n" +
           rest;
}

// The same, then the package function 'function' of zolvo.utils with the second argument.
std::string codePageUtilCall(const char* name, const char* function)
{
    const std::string qualified = std::string("qname(package(\"zolvo.utils\"), \"") + function + "\")";
    const std::string rest = "    findpropstrict " + qualified + "\n    getlocal2\n    callproperty " + qualified +
                             ", 1\n    returnvalue\n";
    return codePageBody(name, 3, rest.c_str());
}

const std::string kCodePageProgram = R"(
.method escape
    .param *
    .param *
.method variables
    .param *
    .param *
.method decoded
    .param *
    .param *
.method bytes
    .param *
.method unescape
    .param *
    .param *
.method init
)" + codePageUtilCall("escape", "escapeMultiByte") + codePageBody("variables", 4, R"(    findpropstrict qname(package("zolvo.net"), "URLVariables")
    constructprop qname(package("zolvo.net"), "URLVariables"), 0
    setlocal3
    getlocal3
    getlocal2
    setproperty "v"
    getlocal3
    callproperty "toString", 0
    returnvalue
)") + codePageBody("decoded", 3, R"(    findpropstrict qname(package("zolvo.net"), "URLVariables")
    getlocal2
    constructprop qname(package("zolvo.net"), "URLVariables"), 1
    getproperty "v"
    returnvalue
)") + codePageBody("bytes", 3, R"(    findpropstrict qname(package("zolvo.utils"), "ByteArray")
    constructprop qname(package("zolvo.utils"), "ByteArray"), 0
    setlocal2
    getlocal2
    pushbyte 99
    callpropvoid "writeByte", 1
    getlocal2
    pushshort 128
    callpropvoid "writeByte", 1
    getlocal2
    callproperty "toString", 0
    returnvalue
)") + codePageUtilCall("unescape", "unescapeMultiByte") + std::string(kPlainScriptInit) + R"(    .trait method "escape" escape
    .trait method "variables" variables
    .trait method "decoded" decoded
    .trait method "bytes" bytes
    .trait method "unescape" unescape
)";

// System.useCodePage set from script switches escapes, URL variables and
// byte-array text between UTF-8 and the system code page (Windows Latin-1:
// é is E9, the byte 0x80 the euro sign), and back again.
TEST(System, TheCodePageSettingReachesEscapesVariablesAndByteText)
{
    struct Case {
        bool codePage;
        const char* escaped;     // of "é a"
        const char* variables;   // v = "é a"
        const char* bytes;       // 'c' 0x80
        const char* unescaped;   // of "%C3%A9": é in UTF-8, two characters in the code page
    };
    const Case cases[] = {
        {false, "%C3%A9%20a", "v=%C3%A9%20a", "c\xC2\x80", "\xC3\xA9"},
        {true, "%E9%20a", "v=%E9%20a", "c\xE2\x82\xAC", "\xC3\x83\xC2\xA9"},
        {false, "%C3%A9%20a", "v=%C3%A9%20a", "c\xC2\x80", "\xC3\xA9"},
    };
    const char* const kVariables = "v=%C3%A9+a";   // decoded as the unescaped text, "+" a space
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kCodePageProgram, true));
        auto string = [&](const char* utf8) { return bound.core()->strings().newStringUTF8(utf8)->toAtom(); };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.codePage);
            qorex::Atom on = c.codePage ? qorex::kTrueAtom : qorex::kFalseAtom;
            EXPECT_EQ(text(bound, bound.call("escape", {on, string("\xC3\xA9 a")})), c.escaped);
            EXPECT_EQ(text(bound, bound.call("variables", {on, string("\xC3\xA9 a")})), c.variables);
            EXPECT_EQ(text(bound, bound.call("decoded", {on, string(kVariables)})), std::string(c.unescaped) + " a");
            EXPECT_EQ(text(bound, bound.call("bytes", {on})), c.bytes);
            EXPECT_EQ(text(bound, bound.call("unescape", {on, string("%C3%A9")})), c.unescaped);
        }
    });
}

// A collection is asked for from application content or with a debugger,
// never from other content.
TEST(System, GcAsksForACollectionFromApplicationContentOrADebugger)
{
    struct Case {
        const char* url;
        bool debugging;
        bool requested;
    };
    for (const Case& c : {Case {"app:/lab.qvx", false, true}, Case {"http://example.com/lab.qvx", false, false},
                          Case {"file:///tmp/lab.qvx", false, false}, Case {"http://example.com/lab.qvx", true, true}}) {
        SCOPED_TRACE(std::string(c.url) + (c.debugging ? " with a debugger" : ""));
        PlayerFixture fixture;
        BoundPlayer bound(fixture, {.debugging = c.debugging, .movieURL = c.url});
        bound.enter([&] {
            ASSERT_TRUE(bound.load(kSystemProgram, true));
            bound.player()->gc()->clearCollectionRequest();
            bound.call("collect");
            EXPECT_EQ(bound.player()->gc()->collectionRequested(), c.requested);
        });
    }
}

// Only application content, or content the player trusts (during a user
// action here), may set the clipboard; a worker's player ignores the call.
TEST(System, ClipboardNeedsTrust)
{
    struct Case {
        const char* url;
        bool worker;
        bool userAction;
        bool nullText;
        int32_t raised;   // 0: nothing
    };
    const Case cases[] = {
        {"app:/lab.qvx", false, false, false, 0},
        {"http://example.com/lab.qvx", false, false, false, 2176},
        {"http://example.com/lab.qvx", false, true, false, 0},
        {"file:///tmp/lab.qvx", false, false, false, 2176},
        {"http://example.com/lab.qvx", false, false, true, 2007},
        {"http://example.com/lab.qvx", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.worker ? " worker" : "") + (c.userAction ? " user action" : "")
                     + (c.nullText ? " null" : ""));
        PlayerFixture fixture;
        BoundPlayer bound(fixture, {.worker = c.worker, .movieURL = c.url});
        bound.enter([&] {
            ASSERT_TRUE(bound.load(kSystemProgram, true));
            bound.player()->security().setHandlingUserAction(c.userAction);
            qorex::Atom text = c.nullText ? qorex::kNullObjectAtom : bound.core()->strings().newStringUTF8("x")->toAtom();
            Thrown thrown = bound.callRaising("clip", {text});
            EXPECT_EQ(thrown.raised, c.raised != 0);
            EXPECT_EQ(thrown.id, c.raised);
        });
    }
}

// The kernel's count of this process's CPU ticks (user + system).
double procCpuSeconds()
{
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1;
    char line[1024] = {};
    size_t n = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const char* rest = std::strrchr(line, ')');
    if (!rest || n == 0)
        return -1;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The vendor's host suffix is a build setting (empty by default): other
// roots read 0.
TEST(System, ProcessCpuUsageIsZeroForOtherHosts)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kSystemProgram, true));
        for (const char* url : {"http://example.com/root.qvx", "app:/root.qvx", ""}) {
            bound.player()->rootMovie().url = url;
            EXPECT_EQ(text(bound, bound.call("cpu")), "0") << url;
        }
    });
}

// The kernel's tick counts and getrusage's precise times may drift apart by
// a few ticks; a wrong unit or a missing division is far outside that.
TEST(System, CpuSecondsPerProcessorMatchTheKernelsTicks)
{
    volatile double sink = 0;
    for (int round = 0; round < 4000 && procCpuSeconds() < 0.2; ++round)
        for (int i = 0; i < 100000; ++i)
            sink = sink + std::sqrt(double(i));
    double before = procCpuSeconds();
    double perProcessor = processCpuSecondsPerProcessor();
    double after = procCpuSeconds();
    ASSERT_GE(before, 0.2);
    double processors = platform::PlatformGetProcessorCount();
    double slack = 5.0 / double(sysconf(_SC_CLK_TCK));
    EXPECT_GE(perProcessor * processors, before - slack);
    EXPECT_LE(perProcessor * processors, after + slack);
}

TEST(System, DisposeXmlUnlinksTheTree)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kSystemProgram, true));
        EXPECT_EQ(text(bound, bound.call("keptParent")), "<a>\n  <b/>\n</a>");
        EXPECT_EQ(bound.call("disposedParent"), qorex::kUndefinedAtom);
    });
}

} // namespace
} // namespace coreplayer::test
