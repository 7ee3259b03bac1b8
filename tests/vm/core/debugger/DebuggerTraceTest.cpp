// Method and line traces on the console, the trace listener, and the
// frames a client reads.

#include "tests/vm/core/debugger/DebuggerTestSupport.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/DebugFrame.h"
#include "vm/core/frames/ExceptionFrame.h"

namespace qorex::test {
namespace {

class DebuggerTraceTest : public DebuggerTest {
protected:
    // A debugger on a manual clock started at 1000 ms, 7 ms ago.
    RecordingDebugger* traced(TraceLevel level)
    {
        RecordingDebugger* d = pin(newRecordingDebugger(core(), level, m_clock));
        d->setCodeModel(&m_model);
        m_clock.advanceMillis(7);
        return d;
    }
    base::ManualClock m_clock { 1000 * 1000000ull };
};

TEST_P(DebuggerTraceTest, LineTracesAtLevelThreeWithFileOrQuestionMarks)
{
    RecordingDebugger* d = traced(TraceLevel::MethodsAndLines);
    callTo(1);
    d->traceLine(12);
    core()->callStackTop()->setSourcePosition(pin(core()->strings().internStringLatin1("main.src")), 12);
    d->traceLine(13);
    EXPECT_EQ(m_console.text, "7 OXMINF: LINE    12\t\t ??? \n7 OXMINF: LINE    13\t\t main.src\n");

    m_console.text.clear();
    d->setOutputLevel(TraceLevel::MethodsWithArgs);
    d->traceLine(14);
    EXPECT_EQ(m_console.text, "");
}

TEST_P(DebuggerTraceTest, TheLineHookTracesNewLinesOnly)
{
    RecordingDebugger* d = traced(TraceLevel::MethodsWithArgsAndLines);
    callTo(1);
    d->debugLine(3);
    d->debugLine(3);
    core()->callStackTop()->setSourcePosition(nullptr, -1);
    d->debugLine(4);   // first after a reset: not traced
    d->debugLine(5);
    EXPECT_EQ(m_console.text, "7 OXMINF: LINE    3\t\t ??? \n7 OXMINF: LINE    5\t\t ??? \n");
}

TEST_P(DebuggerTraceTest, MethodTracesWithArgumentsAtLevelsTwoAndFour)
{
    TestMethod* method = newPinnedMethod("pkg::run");
    m_model.shapes[asMethod(method)] = { nullptr, true, 2, 3, false };
    Atom registers[3] = { kNullObjectAtom, pin(core()->strings().internStringLatin1("s"))->toAtom(), core()->intToAtom(5) };
    call(method, registers);
    struct Case {
        TraceLevel level;
        bool isExit;
        const char* text;
    };
    const Case cases[] = {
        { TraceLevel::Off, false, "" },
        { TraceLevel::Methods, false, "7 OXMINF: MTHD pkg::run ()\n" },
        { TraceLevel::MethodsWithArgs, false, "7 OXMINF: MTHD pkg::run (\"s\",5)\n" },
        { TraceLevel::MethodsWithArgs, true, "7 OXMINF: MTHD pkg::run ()\n" },
        { TraceLevel::MethodsAndLines, false, "7 OXMINF: MTHD pkg::run ()\n" },
        { TraceLevel::MethodsWithArgsAndLines, false, "7 OXMINF: MTHD pkg::run (\"s\",5)\n" },
    };
    RecordingDebugger* d = traced(TraceLevel::Off);
    for (const Case& c : cases) {
        m_console.text.clear();
        d->setOutputLevel(c.level);
        d->traceMethod(asMethod(method), c.isExit);
        EXPECT_EQ(m_console.text, c.text) << int(c.level) << c.isExit;
    }
    m_console.text.clear();
    d->setOutputLevel(TraceLevel::Methods);
    d->traceMethod(asMethod(newPinnedMethod("x")), false);
    TestMethod* unnamed = newPinnedMethod("y");
    unnamed->name = nullptr;
    d->traceMethod(asMethod(unnamed), false);
    d->traceMethod(nullptr, false);
    EXPECT_EQ(m_console.text, "7 OXMINF: MTHD x ()\n7 OXMINF: MTHD <unknown> ()\n");
}

TEST_P(DebuggerTraceTest, MethodEntryTracesThenRunsTheHookForReportingMethods)
{
    RecordingDebugger* d = traced(TraceLevel::Methods);
    TestMethod* reporting = newPinnedMethod("a");
    TestMethod* quiet = newPinnedMethod("b");
    m_model.shapes[asMethod(quiet)].reportsEntry = false;
    TestEnv a { reporting }, b { quiet };
    d->enterMethod(asEnv(&a));
    d->enterMethod(asEnv(&b));
    EXPECT_EQ(d->enteredEnvs, std::vector<MethodEnv*> { asEnv(&a) });
    EXPECT_EQ(m_console.text, "7 OXMINF: MTHD a ()\n7 OXMINF: MTHD b ()\n");
}

TEST_P(DebuggerTraceTest, ListenerGetsFileLineMethodAndArgumentsAndMayThrow)
{
    TestMethod* method = newPinnedMethod("go");
    m_model.shapes[asMethod(method)] = { nullptr, true, 1, 2, false };
    Atom registers[2] = { kNullObjectAtom, core()->intToAtom(9) };
    call(method, registers).setSourcePosition(pin(core()->strings().internStringLatin1("f.src")), 0);
    RecordingDebugger* d = traced(TraceLevel::Off);
    Atom listener = pin(core()->strings().internStringLatin1("listener"))->toAtom();
    d->setListener(listener, TraceLevel::MethodsWithArgsAndLines);
    m_model.listenerThrows = true;

    ExceptionFrame outer(core());
    d->traceMethod(asMethod(method), false);
    d->traceLine(3);
    d->traceLine(4);   // called again after it threw
    EXPECT_EQ(m_model.listenerCalls,
              (std::vector<std::string> { "\"f.src\"|0|\"go\"|\"9\"", "\"f.src\"|3|\"go\"|\"\"", "\"f.src\"|4|\"go\"|\"\"" }));
    EXPECT_EQ(m_model.receivers, std::vector<bool>(3, true));
    EXPECT_EQ(core()->exceptionFrameTop(), &outer);
    EXPECT_EQ(core()->errors().pendingException(), nullptr);
    EXPECT_TRUE(m_console.text.empty());

    // Levels 1 and 2 call it for methods only.
    m_model.listenerCalls.clear();
    d->setListener(listener, TraceLevel::MethodsWithArgs);
    d->traceLine(5);
    EXPECT_TRUE(m_model.listenerCalls.empty());
    d->setListener(kNullObjectAtom, TraceLevel::MethodsWithArgs);
    d->traceMethod(asMethod(method), false);
    EXPECT_TRUE(m_model.listenerCalls.empty());
}

TEST_P(DebuggerTraceTest, BreakpointsOnlyOnLinesWithCode)
{
    TvxFile* file = pin(TvxFile::create(core(), 64));
    SourceFile* source = file->addSource(core()->strings().newStringLatin1("s.src"));
    EXPECT_EQ(file->addSource(core()->strings().newStringLatin1("s.src")), source);
    EXPECT_EQ(file->sourceNamed(core()->strings().newStringLatin1("t.src")), nullptr);
    EXPECT_EQ(file->sourceCount(), 1);
    EXPECT_EQ(file->size(), 64);
    TestMethod* method = newPinnedMethod("m");
    for (int32_t line : { 3, 200, 3 })
        source->addLine(line, asMethod(method));
    EXPECT_EQ(source->functionCount(), 1);

    EXPECT_FALSE(source->setBreakpoint(4));
    EXPECT_FALSE(source->hasBreakpoint(4));
    EXPECT_FALSE(source->setBreakpoint(100000));   // beyond the sets
    EXPECT_FALSE(source->setBreakpoint(-1));
    EXPECT_TRUE(source->setBreakpoint(200));
    EXPECT_TRUE(source->hasBreakpoint(200));
    EXPECT_FALSE(source->clearBreakpoint(3));   // never set
    EXPECT_TRUE(source->clearBreakpoint(200));
    EXPECT_FALSE(source->hasBreakpoint(200));
    EXPECT_FALSE(source->clearBreakpoint(200));
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(source->functionAt(0), asMethod(method));
    EXPECT_TRUE(source->hasCode(200));
}

TEST_P(DebuggerTraceTest, FramesWalkTheCallStackAndCountAtMostFiveHundred)
{
    EXPECT_EQ(debugger()->frameCount(), 0);
    EXPECT_EQ(debugger()->frameAt(0), nullptr);
    callTo(3);
    EXPECT_EQ(debugger()->frameCount(), 3);
    DebugFrame* bottom = debugger()->frameAt(2);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->entry()->depth(), 1);
    EXPECT_EQ(debugger()->frameAt(3), nullptr);
    EXPECT_EQ(debugger()->frameAt(-1), nullptr);
    callTo(501);
    EXPECT_EQ(debugger()->frameCount(), 500);
}

TEST_P(DebuggerTraceTest, FrameReadsAndWritesArgumentsLocalsAndReceiver)
{
    TestMethod* method = newPinnedMethod("m");
    m_model.shapes[asMethod(method)] = { nullptr, true, 2, 5, true };
    Atom self = pin(core()->strings().internStringLatin1("self"))->toAtom();
    Atom registers[5] = { self, core()->intToAtom(1), core()->intToAtom(2), 0x1000 | AtomTag::kInteger,
                          core()->intToAtom(4) };
    call(method, registers);
    DebugFrame* frame = debugger()->frameAt(0);
    Atom value;
    ASSERT_TRUE(frame->receiver(&value));
    EXPECT_EQ(value, self);
    Atom* values;
    int32_t count;
    ASSERT_TRUE(frame->arguments(&values, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[1], core()->intToAtom(2));
    ASSERT_TRUE(frame->locals(&values, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], Atom(0x1000 | AtomTag::kObject));   // the arguments object
    EXPECT_EQ(values[1], core()->intToAtom(4));

    struct Write {
        bool local;
        int32_t index;
        bool accepted;
        int32_t reg;
    };
    const Write writes[] = {
        { false, 0, true, 1 }, { false, 1, true, 2 }, { false, 2, false, -1 }, { false, -1, false, -1 },
        { true, 0, false, -1 }, { true, 1, true, 4 }, { true, 2, false, -1 },
    };
    for (const Write& w : writes) {
        Atom v = core()->intToAtom(100 + w.index);
        bool ok = w.local ? frame->setLocal(w.index, v) : frame->setArgument(w.index, v);
        EXPECT_EQ(ok, w.accepted) << w.local << w.index;
        if (w.accepted) {
            EXPECT_EQ(registers[w.reg], v);
        }
    }
    EXPECT_EQ(registers[3], Atom(0x1000 | AtomTag::kInteger));

    // No register block: nothing to read.
    call(method);
    DebugFrame* bare = debugger()->frameAt(0);
    EXPECT_FALSE(bare->receiver(&value));
    EXPECT_EQ(value, kUndefinedAtom);
    EXPECT_FALSE(bare->arguments(&values, &count));
    EXPECT_FALSE(bare->setLocal(1, kUndefinedAtom));
}

TEST_P(DebuggerTraceTest, FrameSourceLocationNeedsAPositiveLineInAKnownFile)
{
    PoolObject* pool = newPool();
    TvxFile* file = TvxFile::create(core(), 10);
    debugger()->addTvxFile(pool, file);
    EXPECT_EQ(debugger()->tvxFileOf(pool), file);
    String* name = pin(core()->strings().internStringLatin1("k.src"));
    SourceFile* source = file->addSource(name);
    TestMethod* method = newPinnedMethod("m");
    m_model.shapes[asMethod(method)].debugPool = pool;
    Atom registers[1] = { kUndefinedAtom };
    CallStackEntry& entry = call(method, registers);
    SourceFile* found;
    int32_t line;
    EXPECT_FALSE(debugger()->frameAt(0)->sourceLocation(&found, &line));   // line 0
    entry.setSourcePosition(name, 8);
    ASSERT_TRUE(debugger()->frameAt(0)->sourceLocation(&found, &line));
    EXPECT_EQ(found, source);
    EXPECT_EQ(line, 8);
    entry.setSourcePosition(pin(core()->strings().internStringLatin1("other.src")), 8);
    EXPECT_FALSE(debugger()->frameAt(0)->sourceLocation(&found, &line));
}

QX_CORE_TEST_MODES(DebuggerTraceTest);

} // namespace
} // namespace qorex::test
