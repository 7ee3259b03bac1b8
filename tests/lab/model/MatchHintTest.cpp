// The match hint of the piece-in-gas condition test, in a display world
// whose Stage gives the screen's height: a cold piece lying low and nearly
// still schedules the hint once under "h1"; nothing else does.

#include "tests/player/display/script/stage/StageWorld.h"
#include "tests/lab/Participants.h"

#include "scriptblocks/lab/classes/Delayer.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/shell/code/LabCode.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/tvx/TvxFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using coreplayer::test::DisplayWorld;
using coreplayer::test::StageWorld;

// The timer waiting under "h1", or undefined.
qorex::Atom hintTimer(qorex::script::Env env)
{
    // The timer is read from the static pool itself, so a caller can compare its identity between
    // two calls, which the yes or no of isDelaying cannot show.
    qorex::ClassClosure* delayer = script::blockClass(env, ids::classes::Delayer::names::self);
    return script::getIndexed(env, qorex::atomOrNull(ids::DelayerStaticSlots::get_tagPool(delayer)), script::textAtom(env, "h1"));
}

// Runs body inside its own runStage call, with the block decoded, the Stage sized and Window
// initialised first, and fails the test if a script error escapes.
void withStage(const std::function<void(Encounter&)>& body)
{
    coreplayer::test::runStage([&](DisplayWorld& w, StageWorld& s) {
        qorex::ScopedCompiledBlock code(&ids::descriptor);
        std::array<uint8_t, qorex::kTvxReferenceFormLength> reference {};
        // The block's identifier goes in after the first four bytes, which stay zero from the
        // initialiser.
        std::memcpy(reference.data() + 4, ids::descriptor.identifier, qorex::kCompiledBlockIdLength);
        w.core.decodeBytecodeBlock(reference.data(), reference.size(), w.movie, false);
        s.client->clientRect = {0, 1280, 0, 2272};   // 640 × 1136 at scale 2
        // Halves the 1280 × 2272 client area to 640 × 1136. At a height of 2272 the 90 % line
        // would be 2044.8, and a piece at y 1100 would no longer lie low. A failed ASSERT leaves
        // only this lambda, so body is then not run.
        ASSERT_TRUE(w.list.scaleFactors().set(coreplayer::ScaleFactors::kContents, 2));
        const std::string raised = w.raised([&] {
            LabCode lab(w.top, w.movie.domainEnv());
            qorex::script::Env env = lab.env();
            // Window must hold the Stage before body runs, since the hint's height condition
            // depends on it.
            ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), qorex::atomPointer<qorex::OxmObject>(s.stage));
            Encounter e {env};
            body(e);
        });
        EXPECT_EQ(raised, "");
    });
}

TEST(MatchHint, AColdSlowLowPieceSchedulesItOnce)
{
    withStage([](Encounter& e) {
        // Low: below 90 % of the 1136-pixel height (1022.4); slow: speed below 10.
        qorex::Atom piece = e.piece(20, true, 1100, 5);
        qorex::OxmObject* r = e.reaction({"100", "200"}, {"1", "3"});
        // The condition test answers false even when it schedules the hint, so the hint has to be
        // looked for in the timer pool.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassGas(e.env, e.passer(), piece, e.component(25), r, false));
        qorex::Atom first = hintTimer(e.env);
        // Must hold before going on: two absent timers would compare equal at the end and hide a
        // hint that was never scheduled.
        ASSERT_FALSE(qorex::isNullOrUndefinedAtom(first));
        EXPECT_TRUE(ids::DelayerBodies::static_isDelaying(e.env, script::blockClass(e.env, ids::classes::Delayer::names::self),
                                                          script::newText(e.env, "h1")));
        // Within the next 3 s nothing more is scheduled: the same timer waits.
        EXPECT_FALSE(ids::ConPasserBodies::static_TestMassGas(e.env, e.passer(), piece, e.component(25), r, false));
        // A replacement timer would also be found under "h1", so presence alone is not enough and
        // the atoms themselves are compared.
        EXPECT_EQ(hintTimer(e.env), first);
    });
}

TEST(MatchHint, NoHintOtherwise)
{
    // Each row departs in one value from 20, 1100, 5, "" and 0, so a failure points at a single
    // condition. Speed 10 is the limit itself: the piece must be strictly slower.
    const struct {
        const char* what;
        double temp, y, speed;
        const char* helpShown;
        int helped;
    } cases[] = {
        {"high in the vessel", 20, 500, 5, "", 0},
        {"still moving", 20, 1100, 10, "", 0},
        {"warm enough", 150, 1100, 5, "", 0},
        {"help on screen", 20, 1100, 5, "Lid", 0},
        {"the match's help given", 20, 1100, 5, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row enters withStage separately, and sets the help state before the condition test
        // reads it.
        withStage([&](Encounter& e) {
            qorex::ClassClosure* main = script::blockClass(e.env, ids::classes::main::names::self);
            ids::mainStaticSlots::set_whatHelp(main, script::newText(e.env, c.helpShown));
            // Element 1 of helped is the entry that marks the match's help as given.
            script::setIndexed(e.env, qorex::atomOrNull(ids::mainStaticSlots::get_helped(main)), 1u, script::toAtom(e.env, int32_t(c.helped)));
            ids::ConPasserBodies::static_TestMassGas(e.env, e.passer(), e.piece(c.temp, true, c.y, c.speed), e.component(25),
                                                    e.reaction({"100", "200"}, {"1", "3"}), false);
            EXPECT_TRUE(qorex::isNullOrUndefinedAtom(hintTimer(e.env)));
        });
    }
}

} // namespace
} // namespace lab::test
