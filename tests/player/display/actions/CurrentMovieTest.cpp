// The current-movie slots around script calls on two loaded writer
// movies: a scope entered with a movie and left, nested scopes, the movie
// found for running code by its address, and a saved movie that went.

#include "tests/player/display/actions/LegacyActionsFixture.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "player/display/actions/CurrentMovie.h"

#include <gtest/gtest.h>

#include <optional>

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

} // namespace
} // namespace coreplayer::test::actions
