// The current-movie slots around script calls on two loaded writer
// movies: a scope entered with a movie and left, nested scopes, the movie
// found for running code by its address, and a saved movie that went; and
// the `_global` a native called through the player's call path sees while
// a scope runs for a movie of another security context.

#include "tests/player/display/actions/LegacyActionsFixture.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "gc/collector/GC.h"
#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/display/actions/ActionsCallPath.h"
#include "player/display/actions/CurrentMovie.h"
#include "platform/device/DeviceProfile.h"
#include "tests/support/StackScrub.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace coreplayer::test::actions {
namespace {

qvx::QvxWriter movieOf(uint8_t version)
{
    qvx::QvxWriter w(version, { 0, 4000, 0, 3000 }, 12 << 8);
    w.defineShape(1, 1, square());
    w.placeObject(placeAt(1, 1)).showFrame().end();
    return w;
}

struct TwoMovies {
    TwoMovies()
        : runtime(*f.tree.player, f.tree.player->legacyHeap(), f.registry())
    {
        root = f.load(movieOf(6));
        other = f.load(movieOf(8));
        root->advanceFrame();
        other->advanceFrame();
    }
    ScriptPlayer* rules() { return runtime.rulesMovieSlot().movie(); }
    ScriptPlayer* code() { return runtime.codeMovieSlot().movie(); }

    RunnerFixture f;
    LegacyActions runtime;
    ScriptPlayer* root = nullptr;
    ScriptPlayer* other = nullptr;
};

TEST(CurrentMovie, AScopeSetsBothSlotsAndPutsBackWhatWasThere)
{
    TwoMovies m;
    ASSERT_TRUE(m.root && m.other);
    EXPECT_EQ(m.runtime.rootMovie(), m.root);
    {
        CurrentMovieScope outer(m.runtime);
        outer.enter(m.root);
        EXPECT_EQ(m.rules(), m.root);
        EXPECT_EQ(m.runtime.rulesVersion(), 6);
        {
            CurrentMovieScope inner(m.runtime);
            inner.enter(m.other);
            EXPECT_EQ(m.rules(), m.other);
            EXPECT_EQ(m.code(), m.other);
            EXPECT_EQ(m.runtime.rulesVersion(), 8);
        }
        EXPECT_EQ(m.rules(), m.root);
        EXPECT_EQ(m.code(), m.root);
    }
    // The slots were empty: the rules slot falls back to the root movie.
    EXPECT_EQ(m.rules(), m.root);
    EXPECT_EQ(m.code(), nullptr);
    // A scope never entered leaves nothing to put back.
    m.runtime.rulesMovieSlot().reset(m.other);
    { CurrentMovieScope unused(m.runtime); }
    EXPECT_EQ(m.rules(), m.other);
}

TEST(CurrentMovie, RunningCodeNamesTheMovieWhoseDataHoldsIt)
{
    TwoMovies m;
    ASSERT_TRUE(m.root && m.other);
    const uint8_t* inOther = m.other->parser().data() + 12;
    const uint8_t* outside = reinterpret_cast<const uint8_t*>(&m);
    const RunningCode otherCode { inOther, 0 };
    struct Case {
        const char* what;
        std::optional<RunningCode> code;
        bool busy;
        ScriptPlayer* expected;
    };
    const Case cases[] = {
        { "in the other movie", otherCode, false, m.other },
        { "in no movie", RunningCode { outside, 0 }, false, nullptr },
        { "no address", RunningCode {}, false, nullptr },
        { "no record", std::nullopt, false, nullptr },
        { "the record's flag set", RunningCode { inOther, 1 }, false, nullptr },
        { "busy", otherCode, true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.runtime.setBusy(c.busy);
        CurrentMovieScope scope(m.runtime);
        scope.enterForCode(m.root, c.code ? &*c.code : nullptr, nullptr);
        EXPECT_EQ(m.rules(), m.root);
        EXPECT_EQ(m.code(), c.expected);
        // Entered once: a second entry changes nothing.
        scope.enterForCode(m.other, &otherCode, nullptr);
        EXPECT_EQ(m.rules(), m.root);
    }
    m.runtime.setBusy(false);
}

TEST(CurrentMovie, ASavedMovieThatWentGivesBackTheRoot)
{
    TwoMovies m;
    ASSERT_TRUE(m.root && m.other);
    ScriptPlayer* other = m.other;
    m.runtime.rulesMovieSlot().reset(other);
    {
        CurrentMovieScope scope(m.runtime);
        scope.enter(m.root);
        // The other movie goes while the scope is entered.
        for (auto& movie : m.f.movies)
            if (movie.get() == other)
                movie.reset();
        EXPECT_EQ(m.rules(), m.root);
    }
    EXPECT_EQ(m.rules(), m.root);
    EXPECT_EQ(m.code(), nullptr);
}

// Movies of versions 8 and 9 in two security contexts, A the root's, whose
// globals come from one set of the player's global objects on the
// runtime's heap, with natives called back through the player.
struct TwoContexts {
    TwoContexts()
        : runtime(*f.tree.player, f.tree.player->legacyHeap(), f.registry())
        , globals(runtime.heap(), std::make_unique<ActionsCallPath>(*f.tree.player), PlayerCapabilities {},
              platform::DeviceProfile {})
    {
        f.tree.player->displayTree().legacyActions = &runtime;
        a = f.load(movieOf(8));
        b = f.load(movieOf(9));
        if (!a || !b)
            return;
        a->advanceFrame();
        b->advanceFrame();
        a->setMovieSecurityContext(&contextA, false);
        b->setMovieSecurityContext(&contextB, false);
        runtime.setGlobalObjectsSource(
            [this](const void* context, int32_t version) { return globals.globalFor(context, version); });
        // A's set first: it is the heap's own `_global`.
        globalA = globals.globalFor(&contextA, 8);
        globalB = globals.globalFor(&contextB, 9);
        function = runtime.heap().makeNativeFunction(&natives, 1);
        natives.body = [this](legacy::NativeCall& call) {
            seenGlobal = call.heap.global();
            seenThis = call.thisObject;
            seenServer = globals.serverStringOf(call.heap.global());
        };
    }
    ~TwoContexts() { f.tree.player->displayTree().legacyActions = nullptr; }

    // Calls the native through the player's call path; what it saw as
    // `_global` (its `this` too: it is called without one).
    legacy::ScriptObject* runNative()
    {
        seenGlobal = seenThis = nullptr;
        legacy::ScriptAtom result;
        globals.callPath().callFunction(function, nullptr, std::span<const legacy::ScriptAtom> {}, result);
        EXPECT_EQ(seenThis, seenGlobal);
        return seenGlobal;
    }
    void collect()
    {
        test_support::clearStackBelow();
        f.tree.gc->collect(KKgc::CollectOptions::kSkipStackScan);
        f.tree.gc->zeroCountTable().reap(false);
    }

    RunnerFixture f;
    LegacyActions runtime;
    LegacyGlobalObjects globals;
    ScriptedNatives natives;
    const int contextA = 0, contextB = 0;
    ScriptPlayer* a = nullptr;
    ScriptPlayer* b = nullptr;
    legacy::ScriptObjectRoot globalA, globalB, function;
    legacy::ScriptObject* seenGlobal = nullptr;
    legacy::ScriptObject* seenThis = nullptr;
    std::string seenServer;
};

TEST(CurrentMovieGlobals, ANativeRunForAMovieSeesItsOwnContextsGlobals)
{
    TwoContexts m;
    ASSERT_TRUE(m.a && m.b);
    ASSERT_NE(m.globalA.get(), m.globalB.get());
    ASSERT_EQ(m.runtime.heap().global(), m.globalA.get());
    LegacyObject* capabilitiesB = LegacyGlobalObjects::capabilitiesOf(m.globalB);
    ASSERT_NE(capabilitiesB, nullptr);
    ASSERT_NE(capabilitiesB, LegacyGlobalObjects::capabilitiesOf(m.globalA));
    const uint8_t* inB = m.b->parser().data() + 12;
    const RunningCode codeInB { inB, 0 };
    struct Case {
        const char* what;
        std::function<void(CurrentMovieScope&)> enter;
        legacy::ScriptObject* expected;
    };
    const Case cases[] = {
        { "entered for B", [&](CurrentMovieScope& s) { s.enter(m.b); }, m.globalB },
        { "entered for A", [&](CurrentMovieScope& s) { s.enter(m.a); }, m.globalA },
        { "code of B run on A's rules", [&](CurrentMovieScope& s) { s.enterForCode(m.a, &codeInB, nullptr); }, m.globalB },
        { "code of no movie on B's rules", [&](CurrentMovieScope& s) { s.enterForCode(m.b, nullptr, nullptr); }, m.globalB },
        { "code of B while busy: the rules movie's", [&](CurrentMovieScope& s) {
             m.runtime.setBusy(true);
             s.enterForCode(m.a, &codeInB, nullptr);
             m.runtime.setBusy(false);
         },
            m.globalA },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CurrentMovieScope scope(m.runtime);
            c.enter(scope);
            EXPECT_EQ(m.runNative(), c.expected);
            EXPECT_EQ(m.seenServer, m.globals.serverStringOf(c.expected));
            EXPECT_FALSE(m.seenServer.empty());
            // What the code makes belongs to the context whose globals it runs on.
            const void* context = (c.expected == m.globalB.get() ? m.b : m.a)->movieSecurityContext();
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(m.runtime.heap().makeObject()->securityContext(), context);
        }
        // A's afterwards, and no context current.
        EXPECT_EQ(m.runNative(), m.globalA.get());
        EXPECT_EQ(m.runtime.heap().currentSecurityContext(), nullptr);
    }
    // A timeline's clip object belongs to its movie's context, whatever code runs.
    {
        CurrentMovieScope scope(m.runtime);
        scope.enter(m.a);
        ASSERT_NE(m.b->movieSecurityContext(), m.a->movieSecurityContext());
        EXPECT_EQ(m.b->ensureClipObject(m.runtime.heap())->securityContext(), m.b->movieSecurityContext());
    }
    // B's globals carry B's capabilities, made for its version.
    {
        CurrentMovieScope scope(m.runtime);
        scope.enter(m.b);
        EXPECT_EQ(LegacyGlobalObjects::capabilitiesOf(m.runtime.heap().global()), capabilitiesB);
    }
}

TEST(CurrentMovieGlobals, NestedScopesAndAMovieThatGoesPutBackWhatWasThere)
{
    TwoContexts m;
    ASSERT_TRUE(m.a && m.b);
    {
        CurrentMovieScope outer(m.runtime);
        outer.enter(m.b);
        {
            CurrentMovieScope inner(m.runtime);
            inner.enter(m.a);
            EXPECT_EQ(m.runNative(), m.globalA.get());
            {
                CurrentMovieScope innermost(m.runtime);
                innermost.enter(m.b);
                EXPECT_EQ(m.runNative(), m.globalB.get());
            }
            EXPECT_EQ(m.runNative(), m.globalA.get());
        }
        EXPECT_EQ(m.runNative(), m.globalB.get());
        // B goes while its scope runs: the scope stays on B's globals
        // until it leaves.
        for (auto& movie : m.f.movies)
            if (movie.get() == m.b)
                movie.reset();
        m.b = nullptr;
        EXPECT_EQ(m.runNative(), m.globalB.get());
    }
    EXPECT_EQ(m.runNative(), m.globalA.get());
    // A movie without a context switches nothing.
    m.a->setMovieSecurityContext(nullptr, false);
    {
        legacy::ScriptHeap::GlobalScope elsewhere(m.runtime.heap(), m.globalB);
        CurrentMovieScope scope(m.runtime);
        scope.enter(m.a);
        EXPECT_EQ(m.runNative(), m.globalB.get());
    }
}

TEST(CurrentMovieGlobals, EnteredGlobalsOutliveACollectionAfterTheirSetIsLetGo)
{
    TwoContexts m;
    ASSERT_TRUE(m.a && m.b);
    ASSERT_TRUE(m.runtime.heap().collects());
    legacy::ScriptObjectHandle* b = m.globalB->getHandle();
    legacy::ScriptObjectHandle* bObject = m.globalB->getMember("Object").objectValue()->getHandle();
    legacy::ScriptObjectHandle* aObject = m.globalA->getMember("Object").objectValue()->getHandle();
    {
        CurrentMovieScope scope(m.runtime);
        scope.enter(m.b);
        // B's context lets its set go; only the scope holds it now.
        m.globals.forget(&m.contextB);
        m.globalB = nullptr;
        m.collect();
        ASSERT_NE(b->resolve(), nullptr);
        EXPECT_NE(bObject->resolve(), nullptr);
        EXPECT_NE(aObject->resolve(), nullptr);
        EXPECT_EQ(m.runNative(), b->resolve());
    }
    EXPECT_EQ(m.runNative(), m.globalA.get());
    m.collect();
    EXPECT_EQ(b->resolve(), nullptr);
    EXPECT_NE(aObject->resolve(), nullptr);
}

} // namespace
} // namespace coreplayer::test::actions
