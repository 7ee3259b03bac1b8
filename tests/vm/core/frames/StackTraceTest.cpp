// Capturing the call stack and its text.

#include "tests/vm/core/frames/FramesTestSupport.h"
#include "gc/barriers/GCWeakRef.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/printer/ValuePrinter.h"

#include <algorithm>
#include <string>

namespace qorex::test {
namespace {

// Sets up call stacks and traces by hand and checks what a captured trace holds and how its text
// reads. A capture takes the call-stack entries innermost first and, when there are none, may use
// the method frames instead if the current compatibility record asks for it. Formatting then turns
// the entries into lines, with source names rewritten on the way, and keeps the result. The last
// test calls the collector's tracing on a long trace slice by slice, then shows through weak
// references that the trace is what keeps its file names alive.
class StackTraceTest : public FramesTest { };

TEST_P(StackTraceTest, SourceNameSemicolonsBecomePathSeparators)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // A semicolon becomes a slash, or a backslash when one already stands earlier in the name, as
    // in "x\y;z". Next to another separator it adds nothing: "a;;b" gives "a/b" and "dir/;pkg"
    // gives "dir/pkg".
    const Case cases[] = {
        { "a;b;c", "a/b/c" },
        { "x\\y;z", "x\\y\\z" },
        { "a;;b", "a/b" },
        { "C:\\dir;pkg;File", "C:\\dir\\pkg\\File" },
        { "dir/;pkg", "dir/pkg" },
        { ";lead", "/lead" },
        { "plain.as", "plain.as" },
    };
    for (const Case& c : cases) {
        StringBuffer out(core());
        StackTrace::formatSourceName(core()->strings().newStringLatin1(c.name), out);
        EXPECT_STREQ(out.c_str(), c.text) << c.name;
    }
}

TEST_P(StackTraceTest, CaptureFollowsTheCallStackInnermostFirst)
{
    TestMethod* outerMethod = newMethod("Main/run");
    TestMethod* innerMethod = newMethod("Util/parse");
    // With neither a debug source nor a source file, this method's line in the text is its name
    // alone.
    innerMethod->debugSource = nullptr;
    TestEnv outer { outerMethod };
    TestEnv inner { innerMethod };
    int32_t position = 42;

    CallStackEntry a;
    a.enterMethod(core(), asEnv(&outer), asMethod(outerMethod));
    a.setSourcePosition(core()->strings().newStringLatin1("src;app;Main.as"), 17);
    CallStackEntry pseudo(core(), core()->strings().internStringLatin1("[render]"));
    pseudo.setNativePosition(0x1234, 0x5678);
    CallStackEntry b;
    b.enterMethod(core(), asEnv(&inner), asMethod(innerMethod));
    // The entry gets the address of the position, not its value, so the capture sees what the
    // variable holds at that time, here 42.
    b.setCodePosition(&position);
    EXPECT_EQ(b.depth(), 3);

    StackTrace* trace = core()->newStackTrace();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->depth(), 3);
    EXPECT_EQ(trace->entry(0).methodInfo(), asMethod(innerMethod));
    EXPECT_EQ(trace->entry(0).position, 42u);
    EXPECT_FALSE(trace->entry(1).isMethod());
    EXPECT_EQ(trace->entry(1).third, 0x1234u);
    EXPECT_EQ(trace->entry(1).fourth, 0x5678u);
    EXPECT_EQ(trace->entry(2).line(), 17);

    // The text is made only after a collection, so everything the trace refers to must have
    // survived it.
    gc()->collect();
    String* text = trace->format(core());
    // Three entries were captured but two lines are written: the pseudo entry "[render]" has no
    // method and is left out of the text.
    EXPECT_EQ(utf8Of(text), "\tat Util/parse\n\tat Main/run[src/app/Main.as:17]");
    EXPECT_EQ(trace->format(core()), text);   // made once
}

TEST_P(StackTraceTest, FormatStopsAfterSixtyFourEntriesAndNamesTheDebugSource)
{
    TestMethod* method = newMethod("f");
    // The string is a counted reference inside a collected object, so it is stored through the
    // write barrier, which keeps the count right.
    KKgc::GC::writeBarrierRC(gc(), method, &method->debugSource, core()->strings().internStringLatin1("lib.swc"));
    StackTrace* trace = StackTrace::create(core(), 70);
    for (int32_t i = 0; i < 70; ++i)
        trace->setMethodEntry(i, asMethod(method), 0, nullptr, 0);
    std::string text = utf8Of(trace->format(core()));
    // Of the 70 entries 64 are written, joined by 63 newlines with none at the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 63);
    // The 17 characters are the first line (15), its newline and the tab of the next line. As the
    // entries have no source file, the debug source appears in angle brackets.
    EXPECT_EQ(text.substr(0, 17), "\tat f <lib.swc>\n\t");
}

TEST_P(StackTraceTest, WithoutCallStackTheMethodFramesAreUsedWhenCompatibilityAsks)
{
    TestEnv first { newMethod("first") };
    TestEnv second { newMethod("second") };
    MethodFrame f1, f2;
    f1.enter(core(), asEnv(&first));
    f2.enter(core(), asEnv(&second));
    // The default record (version 23) asks for method frames.
    StackTrace* trace = core()->newStackTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(utf8Of(trace->format(core())), "\tat second\n\tat first");

    // Version 8 content does not.
    TestCodeContext old { 8, CompatibilityRecord::forContentVersion(8) };
    MethodFrame contextFrame;
    contextFrame.enter(core(), asContext(&old));
    // The innermost frame now carries the version 8 record, and that record decides, although both
    // method frames are still on the chain.
    EXPECT_EQ(core()->newStackTrace(), nullptr);
    contextFrame.exit(core());
    f2.exit(core());
    f1.exit(core());
}

TEST_P(StackTraceTest, LongTracesAreTracedInSlicesAndKeepEveryEntrysReferents)
{
    // Long enough for three slices of 500: two full ones and a last one of 200.
    constexpr int32_t kDepth = 1200;
    const void* rooted[4] = {};
    // The later collections skip the stack, so locals keep nothing alive; whatever must survive
    // them has to be reachable from this array.
    KKgc::GCRoot root(gc(), rooted, sizeof rooted);
    auto* trace = StackTrace::create(core(), kDepth);
    rooted[0] = trace;
    rooted[1] = newMethod("Deep/f");
    for (int32_t i = 0; i < kDepth; ++i) {
        String* file = core()->strings().newStringLatin1(("file" + std::to_string(i)).c_str());
        trace->setMethodEntry(i, asMethod(static_cast<TestMethod*>(const_cast<void*>(rooted[1]))), i, file, i + 1);
    }
    // A true result means that entries remain and the next slice must be asked for; false ends the
    // tracing.
    EXPECT_TRUE(trace->gcTrace(gc(), 0));    // entries 0-499
    EXPECT_TRUE(trace->gcTrace(gc(), 1));    // 500-999
    EXPECT_FALSE(trace->gcTrace(gc(), 2));   // 1000-1199
    // Exactly 500 entries fit the first slice, so no empty second one is announced.
    EXPECT_FALSE(StackTrace::create(core(), 500)->gcTrace(gc(), 0));

    // The first and the last entry's files live as long as the trace, then go.
    rooted[2] = gc()->getWeakRef(trace->entry(0).sourceFile());
    rooted[3] = gc()->getWeakRef(trace->entry(kDepth - 1).sourceFile());
    auto ref = [&](int i) { return static_cast<KKgc::GCWeakRef*>(const_cast<void*>(rooted[i])); };
    // Twice: objects made while a mark was running survive that one cycle anyway.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    ASSERT_NE(ref(2)->get(), nullptr);
    ASSERT_NE(ref(3)->get(), nullptr);
    EXPECT_EQ(utf8Of(static_cast<String*>(ref(3)->get())), "file1199");
    trace = nullptr;
    // This slot was the last hold on the trace. Once it is cleared, the trace and its files go in
    // the same collection.
    rooted[0] = nullptr;
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(ref(2)->get(), nullptr);
    EXPECT_EQ(ref(3)->get(), nullptr);
}

QX_CORE_TEST_MODES(StackTraceTest);

} // namespace
} // namespace qorex::test
