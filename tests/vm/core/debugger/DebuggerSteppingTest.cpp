// Stepping by call depth and the line hook's stop decision.

#include "tests/vm/core/debugger/DebuggerTestSupport.h"

#include "vm/core/coreservices/CoreStrings.h"

namespace qorex::test {
namespace {

using Steps = std::vector<int32_t>;

class DebuggerSteppingTest : public DebuggerTest {
protected:
    // From a line at depth 3: 'command', then a line at 3, a call with two
    // lines at depth 4, the return, a line at 3 and the return to a line at 2.
    // Every stop resumes the stepping it interrupted.
    Steps run(void (Debugger::*command)())
    {
        callTo(2);
        debugger()->debugLine(5);
        call();
        debugger()->debugLine(10);
        debugger()->onStop = [](RecordingDebugger& d) { d.restoreStepping(); };
        (debugger()->*command)();
        debugger()->debugLine(11);
        call();
        debugger()->debugLine(20);
        debugger()->debugLine(21);
        ret();
        debugger()->debugLine(12);
        ret();
        return debugger()->stopDepths;
    }
};

TEST_P(DebuggerSteppingTest, CommandsStopAtTheDepthsTheyName)
{
    struct Case {
        const char* name;
        void (Debugger::*command)();
        Steps stops;
    };
    const Case cases[] = {
        // Over: the lines of depth 3 and the caller's after the return, never inside the call.
        { "stepOver", &Debugger::stepOver, { 3, 3, 2 } },
        // Into: every next line, the callee's first one included.
        { "stepInto", &Debugger::stepInto, { 3, 4, 4, 3, 2 } },
        // Out: only the first line of the caller.
        { "stepOut", &Debugger::stepOut, { 2 } },
    };
    for (const Case& c : cases) {
        unwindAll();
        core()->attachDebugger(0);   // a fresh debugger for each command
        debugger()->setCodeModel(&m_model);
        EXPECT_EQ(run(c.command), c.stops) << c.name;
    }
}

TEST_P(DebuggerSteppingTest, CommandsSetDepthsFromTheCurrentEntry)
{
    callTo(3);
    struct Case {
        void (Debugger::*command)();
        int32_t stopDepth;
    };
    for (Case c : { Case { &Debugger::stepInto, -1 }, Case { &Debugger::stepOver, 3 }, Case { &Debugger::stepOut, 2 } }) {
        (debugger()->*c.command)();
        EXPECT_TRUE(debugger()->isStepping());
        EXPECT_EQ(debugger()->stopDepth(), c.stopDepth);
        EXPECT_EQ(debugger()->lineDepth(), 3);
    }
}

TEST_P(DebuggerSteppingTest, StopClearsSteppingUnlessTheAgentRestoresIt)
{
    callTo(3);
    debugger()->debugLine(1);
    debugger()->stepOver();
    debugger()->debugLine(2);
    EXPECT_EQ(debugger()->stopDepths, Steps { 3 });
    EXPECT_FALSE(debugger()->isStepping());
    debugger()->debugLine(3);   // not stepping any more: the agent decides
    EXPECT_EQ(debugger()->stopDepths, Steps { 3 });
    EXPECT_EQ(debugger()->queries, 2);
    // Outside a stop there is no saved state to go back to.
    debugger()->restoreStepping();
    EXPECT_FALSE(debugger()->isStepping());
}

TEST_P(DebuggerSteppingTest, NestedStopPutsTheOuterSavedStateBack)
{
    callTo(2);
    debugger()->debugLine(1);
    debugger()->stepOver();
    int stops = 0;
    int32_t restoredStopDepth = 0;
    debugger()->onStop = [&](RecordingDebugger& d) {
        if (stops++)
            return;
        // The agent steps into code it evaluates, which stops again.
        d.stepInto();
        d.debugLine(7);
        EXPECT_FALSE(d.isStepping());
        d.restoreStepping();
        restoredStopDepth = d.stopDepth();
    };
    debugger()->debugLine(2);
    EXPECT_EQ(stops, 2);
    EXPECT_TRUE(debugger()->isStepping());
    EXPECT_EQ(restoredStopDepth, 2);   // the stepOver, not the nested stepInto
}

TEST_P(DebuggerSteppingTest, RepeatedLinesAndLinesAfterAResetNeitherStopNorAsk)
{
    callTo(1);
    debugger()->queryAnswer = true;
    debugger()->debugLine(4);
    EXPECT_EQ(debugger()->queries, 1);
    debugger()->debugLine(4);   // same line: nothing
    EXPECT_EQ(debugger()->queries, 1);
    core()->callStackTop()->setSourcePosition(nullptr, -1);
    debugger()->debugLine(4);   // first line after the reset
    EXPECT_EQ(debugger()->queries, 1);
    EXPECT_EQ(debugger()->stopDepths, Steps { 1 });
}

TEST_P(DebuggerSteppingTest, WithoutAnEntryTheHookDoesNothing)
{
    debugger()->queryAnswer = true;
    debugger()->debugLine(3);
    EXPECT_EQ(debugger()->queries, 0);
    EXPECT_EQ(debugger()->currentDepth(), 0);
}

TEST_P(DebuggerSteppingTest, BreakpointsStopInsideAStepOverAndWithoutStepping)
{
    PoolObject* pool = newPool();
    TvxFile* file = TvxFile::create(core(), 100);
    debugger()->addTvxFile(pool, file);
    String* name = pin(core()->strings().internStringLatin1("a.src"));
    SourceFile* source = file->addSource(name);
    TestMethod* callee = newPinnedMethod("callee");
    source->addLine(20, asMethod(callee));
    source->addLine(21, asMethod(callee));
    ASSERT_TRUE(source->setBreakpoint(21));
    m_model.shapes[asMethod(callee)].debugPool = pool;

    callTo(3);
    debugger()->debugLine(10);
    debugger()->stepOver();
    call(callee).setSourcePosition(name, 0);
    debugger()->debugLine(20);
    EXPECT_TRUE(debugger()->stopDepths.empty());
    debugger()->debugLine(21);
    EXPECT_EQ(debugger()->stopDepths, Steps { 4 });
    EXPECT_EQ(debugger()->queries, 2);   // asked at lines 10 and 20, not at the breakpoint

    // Without a debug pool the same line is no breakpoint.
    m_model.shapes[asMethod(callee)].debugPool = nullptr;
    debugger()->debugLine(20);
    debugger()->debugLine(21);
    EXPECT_EQ(debugger()->stopDepths, Steps { 4 });
}

TEST_P(DebuggerSteppingTest, FileHookNamesTheCurrentEntrysSource)
{
    callTo(1);
    String* name = pin(core()->strings().internStringLatin1("b.src"));
    debugger()->debugFile(name);
    EXPECT_EQ(core()->callStackTop()->sourceFile(), name);
}

QX_CORE_TEST_MODES(DebuggerSteppingTest);

} // namespace
} // namespace qorex::test
