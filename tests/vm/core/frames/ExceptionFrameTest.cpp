// Exception frames: unwinding to the innermost catch restores the method
// frame, the call-stack depth and the temporary stack; nesting; hooks; and
// which frames make an exception catchable.

#include "tests/vm/core/frames/FramesTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"

#include <cstring>

namespace qorex::test {
namespace {

class ExceptionFrameTest : public FramesTest {
protected:
    String* label(const char* text) { return core()->strings().internStringLatin1(text); }
};

// Runs protected code that pushes a call-stack entry, a method frame and
// temporary memory beyond a fresh segment, then throws from below an inner
// frame that has no catch.
void throwFromDeepInside(OxmCore* core, TestEnv* env, String* label, int depthToAdd)
{
    if (depthToAdd < 0)
        return;
    CallStackEntry entry(core, label);
    MethodFrame frame;
    frame.enter(core, asEnv(env));
    void* mark;
    void* block = core->gc()->stackAlloc(64 * 1024, &mark);   // larger than any segment: a new one
    std::memset(block, 0xAB, 64 * 1024);
    ExceptionFrame inner(core);
    if (depthToAdd == 0)
        core->errors().throwErrorV(BuiltinClassId::RangeError, 1125);
    throwFromDeepInside(core, env, label, depthToAdd - 1);
}

TEST_P(ExceptionFrameTest, ThrowUnwindsToInnermostCatchRestoringState)
{
    TestEnv env { newMethod("outer") };
    CallStackEntry bottom(core(), label("bottom"));
    MethodFrame outerMethod;
    outerMethod.enter(core(), asEnv(&env));
    void* startMark = gc()->stackMark();

    ExceptionFrame outer(core());
    EXPECT_EQ(core()->exceptionFrameTop(), &outer);
    try {
        throwFromDeepInside(core(), &env, label("inner"), 3);
        FAIL() << "no throw";
    } catch (const ScriptException&) {
        // The inner frames' destructors unlinked them on the way.
        EXPECT_EQ(core()->exceptionFrameTop(), &outer);
        outer.beginCatch();
        EXPECT_EQ(core()->exceptionFrameTop(), nullptr);
        EXPECT_EQ(core()->callStackTop(), &bottom);
        EXPECT_EQ(core()->callStackTop()->depth(), 1);
        EXPECT_EQ(core()->currentMethodFrame(), &outerMethod);
        EXPECT_EQ(gc()->stackMark(), startMark);
        ASSERT_NE(core()->errors().pendingException(), nullptr);
        EXPECT_EQ(core()->errors().pendingException()->errorId(), 1125);
    }
    EXPECT_EQ(core()->catchActions, std::vector<int32_t> { ExceptionFrame::kScriptHandlers });
    EXPECT_EQ(core()->firstFrameCalls, 1);
    // Temporary memory is usable again from the restored position.
    void* mark;
    void* again = gc()->stackAlloc(16, &mark);
    EXPECT_EQ(again, startMark);
    gc()->stackRelease(mark);
    outerMethod.exit(core());
}

TEST_P(ExceptionFrameTest, NestedTryInsideCatchLeavesOuterFrameInnermost)
{
    ExceptionFrame outer(core());
    try {
        core()->errors().throwAtom(kUndefinedAtom);
    } catch (const ScriptException&) {
        outer.beginCatch();
        outer.beginTry();   // the handler runs protected by the same frame
        {
            ExceptionFrame inner(core());
            EXPECT_EQ(inner.previous(), &outer);
            try {
                core()->errors().throwAtom(kNullObjectAtom);
            } catch (const ScriptException&) {
                inner.beginCatch();
                EXPECT_EQ(core()->exceptionFrameTop(), &outer);
            }
            inner.beginTry();
            inner.endTry();
        }
        EXPECT_EQ(core()->exceptionFrameTop(), &outer);
    }
    EXPECT_EQ(core()->firstFrameCalls, 2);   // the outer frame relinked on an empty chain
    outer.endTry();
    EXPECT_EQ(core()->exceptionFrameTop(), nullptr);
    outer.endTry();   // a frame that is not linked is left alone
    EXPECT_EQ(core()->exceptionFrameTop(), nullptr);
}

TEST_P(ExceptionFrameTest, NormalExitRestoresMethodFrameAndTemporaryStack)
{
    void* startMark = gc()->stackMark();
    TestEnv env { newMethod("m") };
    {
        ExceptionFrame frame(core());
        MethodFrame method;
        method.enter(core(), asEnv(&env));
        void* mark;
        gc()->stackAlloc(32 * 1024, &mark);
        frame.endTry();
        EXPECT_EQ(core()->currentMethodFrame(), nullptr);
        EXPECT_EQ(gc()->stackMark(), startMark);
    }
    EXPECT_EQ(core()->exceptionFrameTop(), nullptr);
    EXPECT_TRUE(core()->catchActions.empty());
}

TEST_P(ExceptionFrameTest, CatchabilityFollowsFrameStates)
{
    Exception* e = Exception::create(gc(), kUndefinedAtom);
    EXPECT_FALSE(core()->errors().isCatchable(e));   // no frame at all

    struct Case {
        std::vector<int32_t> statesOuterFirst;
        bool catchable;
    };
    const Case cases[] = {
        { { ExceptionFrame::kCatchesAll }, true },
        { { ExceptionFrame::kCatchesAllToo }, true },
        { { ExceptionFrame::kBoundary }, false },
        { { ExceptionFrame::kCatchesAll, ExceptionFrame::kBoundary }, false },
        { { ExceptionFrame::kBoundary, ExceptionFrame::kCatchesAll }, true },
        // A script frame with no catching method defers to the frames outside it.
        { { ExceptionFrame::kCatchesAll, ExceptionFrame::kScriptHandlers }, true },
        { { ExceptionFrame::kScriptHandlers }, false },
        { { ExceptionFrame::kCatchesAll, 3 }, true },   // other states: the next frame decides
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ExceptionFrame>> frames;
        for (int32_t state : c.statesOuterFirst) {
            frames.push_back(std::make_unique<ExceptionFrame>(core()));
            frames.back()->setCatchAction(state);
        }
        EXPECT_EQ(core()->errors().isCatchable(e), c.catchable) << "innermost state " << c.statesOuterFirst.back();
        while (!frames.empty())
            frames.pop_back();
    }
}

TEST_P(ExceptionFrameTest, ScriptFrameCatchesWhenAMethodOnTheCallStackDoes)
{
    Exception* e = Exception::create(gc(), kUndefinedAtom);
    TestEnv catching { newMethod("catching", 0, true) };
    TestEnv passing { newMethod("passing") };
    int32_t position = 12;

    CallStackEntry outer;
    outer.enterMethod(core(), asEnv(&catching), asMethod(catching.method));
    CallStackEntry inner;
    inner.enterMethod(core(), asEnv(&passing), asMethod(passing.method));
    ExceptionFrame frame(core());
    EXPECT_FALSE(core()->errors().isCatchable(e));   // the catching method records no position yet
    outer.setCodePosition(&position);
    EXPECT_TRUE(core()->errors().isCatchable(e));
    frame.setCatchAction(ExceptionFrame::kBoundary);
    EXPECT_FALSE(core()->errors().isCatchable(e));
}

QX_CORE_TEST_MODES(ExceptionFrameTest);

} // namespace
} // namespace qorex::test
