// The throwing path: the debugger's view of an exception, the telemetry
// record, and the search of a method's exception handlers.

#include "tests/vm/core/frames/FramesTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/printer/TextBuffer.h"
#include "vm/core/telemetry/Telemetry.h"

namespace qorex::test {
namespace {

// Throws exceptions under frames with a chosen catch action and checks what the throw leaves
// behind: flags on the pending exception, the debugger's filter calls, telemetry records, console
// text and the captured trace. Most tests go through throwUnder(), which sets up the frame,
// throws, catches and reads the flags back. The handler search is tested on hand-built tables,
// where range, type and table order decide the match. Telemetry and the console are locals whose
// addresses the core holds, so those tests detach them before they end.
class ThrowExceptionTest : public FramesTest {
protected:
    // Throws 'e' under a frame of 'catchAction'; answers the flags it was caught with.
    uint32_t throwUnder(int32_t catchAction, Exception* e)
    {
        ExceptionFrame frame(core());
        // Set before the throw, because the throwing path uses the frame's action to tell whether
        // the exception will be caught.
        frame.setCatchAction(catchAction);
        try {
            core()->errors().throwException(e);
        } catch (const ScriptException&) {
            frame.beginCatch();
        }
        // The flags are read from the core's pending exception and not from 'e', so the throw must
        // also have recorded it.
        return core()->errors().pendingException()->flags();
    }
};

TEST_P(ThrowExceptionTest, DebuggerSeesOnlyWhatNothingCatchesUnlessItAsksForAll)
{
    core()->attachDebugger(0);
    RecordingDebugger& debugger = *core()->recorder();
    struct Case {
        int32_t catchAction;
        bool passAll;
        bool filterAnswer;
        std::vector<bool> expectedCalls;   // the will-be-caught argument of each filter call
        uint32_t expectedFlags;
    };
    // A frame that catches everything keeps the filter from being asked at all, unless all
    // exceptions are passed on; then it is asked with true. A boundary does not count as catching,
    // so the filter is asked with false. The notified flag is set only when the filter was asked
    // and answered true, as rows two and four show against three and five.
    const Case cases[] = {
        { ExceptionFrame::kCatchesAll, false, true, {}, 0 },
        { ExceptionFrame::kBoundary, false, true, { false }, Exception::kDebuggerNotified },
        { ExceptionFrame::kBoundary, false, false, { false }, 0 },
        { ExceptionFrame::kCatchesAll, true, true, { true }, Exception::kDebuggerNotified },
        { ExceptionFrame::kCatchesAll, true, false, { true }, 0 },
    };
    for (const Case& c : cases) {
        debugger.filterCalls.clear();
        core()->errors().setPassAllExceptionsToDebugger(c.passAll);
        debugger.filterAnswer = c.filterAnswer;
        Exception* e = Exception::create(gc(), kUndefinedAtom);
        EXPECT_EQ(throwUnder(c.catchAction, e), c.expectedFlags) << c.catchAction << " " << c.passAll;
        EXPECT_EQ(debugger.filterCalls, c.expectedCalls) << c.catchAction << " " << c.passAll;
    }

    // An exception the debugger kept is not shown again when thrown on.
    debugger.filterCalls.clear();
    Exception* kept = Exception::create(gc(), kUndefinedAtom);
    // The flag is set by hand, as if an earlier throw had already shown this exception. Under a
    // boundary it would otherwise reach the filter.
    kept->setFlags(Exception::kDebuggerNotified);
    throwUnder(ExceptionFrame::kBoundary, kept);
    EXPECT_TRUE(debugger.filterCalls.empty());
}

TEST_P(ThrowExceptionTest, ExceptionAScriptHandlerWillCatchIsNotShown)
{
    core()->attachDebugger(0);
    RecordingDebugger& debugger = *core()->recorder();
    debugger.filterAnswer = true;
    TestEnv env { newMethod("Main/handles", 0, true) };
    // Position 3 is covered by the method's handler. The entry keeps the variable's address, so
    // changing the variable later moves the method without a new entry.
    int32_t position = 3;
    CallStackEntry entry;
    entry.enterMethod(core(), asEnv(&env), asMethod(env.method));
    entry.setCodePosition(&position);
    // With this action the outcome depends on the handlers of the methods on the call stack. One
    // covers position 3, so the filter is not asked, though it would have answered true.
    EXPECT_EQ(throwUnder(ExceptionFrame::kScriptHandlers, Exception::create(gc(), kUndefinedAtom)), 0u);
    EXPECT_TRUE(debugger.filterCalls.empty());

    position = 0;   // the method has not reached a covered position
    EXPECT_EQ(throwUnder(ExceptionFrame::kScriptHandlers, Exception::create(gc(), kUndefinedAtom)),
              Exception::kDebuggerNotified);
    EXPECT_EQ(debugger.filterCalls, std::vector<bool> { false });
}

TEST_P(ThrowExceptionTest, WithoutDebuggerFlagsStayClear)
{
    Exception* e = Exception::create(gc(), kUndefinedAtom);
    EXPECT_FALSE(core()->isDebuggerAttached());
    // A boundary is the case that would notify an attached debugger, so the clear flags here are
    // due to its absence.
    EXPECT_EQ(throwUnder(ExceptionFrame::kBoundary, e), 0u);
}

// Keeps each write as one "label=value" string, so a test can compare the whole output in order.
class RecordingTelemetry final : public Telemetry {
public:
    bool isActive() const override { return active; }
    void writeText(const char* label, const char* text, int32_t length) override
    {
        // The length comes with the text, so the copy does not depend on a terminating zero.
        records.push_back(std::string(label) + "=" + std::string(text, size_t(length)));
    }
    void writeValue(const char* label, int64_t value) override
    {
        records.push_back(std::string(label) + "=" + std::to_string(value));
    }
    bool active = true;
    std::vector<std::string> records;
};

TEST_P(ThrowExceptionTest, TelemetryRecordsValueTextAndMethodFrames)
{
    RecordingTelemetry telemetry;
    // The core is given the address of a local, which is why the test sets it back to null before
    // returning.
    core()->setTelemetry(&telemetry);
    TestEnv outer { newMethod("Main/run") };
    TestEnv inner { newMethod("Util/parse") };
    MethodFrame outerFrame, codeFrame, innerFrame;
    TestCodeContext context { 0, {} };
    outerFrame.enter(core(), asEnv(&outer));
    // A code-context frame between the two methods; it must add no line to the record.
    codeFrame.enter(core(), asContext(&context));
    innerFrame.enter(core(), asEnv(&inner));

    throwUnder(ExceptionFrame::kCatchesAll, Exception::create(gc(), core()->strings().newStringLatin1("bad input")->toAtom()));
    throwUnder(ExceptionFrame::kCatchesAll, Exception::create(gc(), core()->intToAtom(-7)));
    Exception* silent = Exception::create(gc(), kUndefinedAtom);
    // The flag silences this one exception, while clearing 'active' below silences the whole
    // receiver.
    silent->setFlags(Exception::kNoTelemetry);
    throwUnder(ExceptionFrame::kCatchesAll, silent);
    telemetry.active = false;
    throwUnder(ExceptionFrame::kCatchesAll, Exception::create(gc(), kTrueAtom));

    // Four throws leave two records. Each holds the value's text and then the running methods,
    // innermost first, one to a line.
    EXPECT_EQ(telemetry.records, (std::vector<std::string> {
                                     ".as.exception=bad input\nUtil/parse\nMain/run\n",
                                     ".as.exception=-7\nUtil/parse\nMain/run\n",
                                 }));
    core()->setTelemetry(nullptr);
}

TEST_P(ThrowExceptionTest, HandlerSearchByRangeAndTypeAndNeverCaughtExceptions)
{
    // Handlers: [10, 20) strings only, [0, 30) catch-all, [40, 50) catch-all.
    ExceptionHandlerTable* table = ExceptionHandlerTable::create(gc(), 3);
    // A distinct, non-null type pointer over zeroed memory. The cases below expect strings to
    // match it and numbers not to.
    auto* stringType = reinterpret_cast<Traits*>(gc()->alloc(16, KKgc::GC::kZero));
    // The typed handler has to come before the catch-all that encloses it, because the first match
    // in table order wins. The targets are 100 times the index plus one, which the loop below uses
    // to check the handler it gets.
    table->setHandler(0, stringType, nullptr, 100, 10, 20);
    table->setHandler(1, nullptr, nullptr, 200, 0, 30);
    table->setHandler(2, nullptr, nullptr, 300, 40, 50);
    MethodInfo* method = asMethod(newMethod("m"));
    Exception* text = Exception::create(gc(), core()->strings().newStringLatin1("x")->toAtom());
    Exception* number = Exception::create(gc(), core()->intToAtom(1));

    struct Case {
        Exception* e;
        int32_t offset;
        int32_t index;
    };
    // The start of a range is included and its end is not: the string matches handler 0 at 10 and
    // 19, but at 20 falls to handler 1. The number at 15 lies inside handler 0's range but has the
    // wrong type, so it also gets handler 1. Offsets 30 and 50 lie just past a range and find
    // nothing.
    const Case cases[] = {
        { text, 10, 0 }, { text, 19, 0 }, { text, 20, 1 }, { number, 15, 1 }, { number, 0, 1 },
        { number, 30, -1 }, { number, 40, 2 }, { number, 50, -1 }, { text, -1, -1 },
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so an expected -1 must have been written by the
        // search.
        int32_t index = 99;
        const ExceptionHandler* h = core()->errors().findExceptionHandler(method, table, c.offset, c.e, &index);
        EXPECT_EQ(index, c.index) << c.offset;
        EXPECT_EQ(h != nullptr, c.index >= 0) << c.offset;
        if (h) {
            EXPECT_EQ(h->target, 100 * (c.index + 1));
        }
    }

    Exception* neverCaught = Exception::create(gc(), kUndefinedAtom);
    neverCaught->setFlags(Exception::kNeverCaught);
    int32_t index = 99;
    // Offset 15 lies inside the catch-all, so only the flag can explain that nothing is found.
    EXPECT_EQ(core()->errors().findExceptionHandler(method, table, 15, neverCaught, &index), nullptr);
    EXPECT_EQ(index, -1);

    // No handler: thrown on, the same record.
    ExceptionFrame frame(core());
    try {
        // Offset 35 falls in the gap between [0, 30) and [40, 50), so the search has to throw.
        core()->errors().findExceptionHandlerOrRethrow(method, table, 35, number, &index);
        FAIL() << "not rethrown";
    } catch (const ScriptException&) {
        frame.beginCatch();
        EXPECT_EQ(core()->errors().pendingException(), number);
    }
    // Offset 45 is covered, so the call returns normally, with a pointer to the table's own
    // handler and not a copy.
    EXPECT_EQ(core()->errors().findExceptionHandlerOrRethrow(method, table, 45, number, &index), &table->handler(2));
}

TEST_P(ThrowExceptionTest, VerboseHandlerMatchIsWrittenToTheConsole)
{
    TextBuffer console(gc());
    core()->setConsoleStream(&console);
    core()->setVerboseFlags(0x10000000);
    ExceptionHandlerTable* table = ExceptionHandlerTable::create(gc(), 1);
    // A handler without a type catches everything and is printed as "*".
    table->setHandler(0, nullptr, nullptr, 8, 0, 4);
    int32_t index;
    core()->errors().findExceptionHandler(asMethod(newMethod("Foo/bar")), table, 2, Exception::create(gc(), kUndefinedAtom),
                                 &index);
    EXPECT_STREQ(console.data(), "enter Foo/bar catch *\n");
    // Detached while the buffer still exists, since the core would otherwise keep the address of a
    // dead local.
    core()->setConsoleStream(nullptr);
}

TEST_P(ThrowExceptionTest, ThrownStringStillGetsAnExceptionRecordWithTrace)
{
    // This pseudo entry is the whole call stack, hence the trace depth of 1 below.
    CallStackEntry entry(core(), core()->strings().internStringLatin1("label"));
    ExceptionFrame frame(core());
    try {
        // Takes a bare value, so the exception record has to be made on the way.
        core()->errors().throwAtom(core()->strings().newStringLatin1("plain")->toAtom());
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    Exception* e = core()->errors().pendingException();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(utf8Of(atomPointer<String>(e->atom())), "plain");
    ASSERT_NE(e->stackTrace(), nullptr);
    EXPECT_EQ(e->stackTrace()->depth(), 1);
}

QX_CORE_TEST_MODES(ThrowExceptionTest);

} // namespace
} // namespace qorex::test
