// The pointer state: the lab block decoded into a display world with a
// Stage, an Input made on a reference clip there, and mouse events sent to
// the Stage as the player sends them.

#include "tests/player/display/script/stage/StageWorld.h"

#include "scriptblocks/lab/classes/Input.h"
#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/tvx/TvxFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using coreplayer::test::DisplayWorld;
using coreplayer::test::StageWorld;

struct Step {
    const char* what;   // "mouseMove", "mouseDown", "mouseUp" or "update"
    double stageX, stageY;
    double x, y, offsetX, offsetY, dragX, dragY;
    bool down, pressed, released;
};

// The reference clip sits at (10, 20), so positions are 10 and 20 less than the stage's.
constexpr Step kSteps[] = {
    // The first move measures its offset from (0, 0), the marker's start.
    {"mouseMove", 30, 50, 20, 30, 20, 30, 0, 0, false, false, false},
    // A press without movement keeps the position; dragging starts from 0.
    {"mouseDown", 0, 0, 20, 30, 20, 30, 0, 0, true, true, false},
    {"mouseMove", 40, 45, 30, 25, 10, -5, 10, -5, true, true, false},
    {"mouseMove", 50, 45, 40, 25, 10, 0, 20, -5, true, true, false},
    {"update", 0, 0, 40, 25, 10, 0, 20, -5, true, false, false},
    {"mouseUp", 0, 0, 40, 25, 10, 0, 20, -5, false, false, true},
    // After the release the drag stops growing.
    {"mouseMove", 60, 60, 50, 40, 10, 15, 20, -5, false, false, true},
    {"update", 0, 0, 50, 40, 10, 15, 20, -5, false, false, false},
    // A press and a release within one frame: only the release shows, and the drag restarted.
    {"mouseDown", 0, 0, 50, 40, 10, 15, 0, 0, true, true, false},
    {"mouseUp", 0, 0, 50, 40, 10, 15, 0, 0, false, false, true},
    {"update", 0, 0, 50, 40, 10, 15, 0, 0, false, false, false},
};

TEST(Input, PointerStateFollowsTheStagesMouseEvents)
{
    coreplayer::test::runStage([&](DisplayWorld& w, StageWorld& s) {
        qorex::ScopedCompiledBlock code(&ids::descriptor);
        std::array<uint8_t, qorex::kTvxReferenceFormLength> reference {};
        std::memcpy(reference.data() + 4, ids::descriptor.identifier, qorex::kCompiledBlockIdLength);
        w.core.decodeBytecodeBlock(reference.data(), reference.size(), w.movie, false);
        const std::string raised = w.raised([&] {
            LabCode lab(w.top, w.movie.domainEnv());
            qorex::script::Env env = lab.env();
            qorex::Atom clip = w.make("Sprite");
            w.call(s.stage, "addChild", {clip});
            w.set(clip, "x", w.num(10));
            w.set(clip, "y", w.num(20));
            qorex::ClassClosure* input = script::blockClass(env, ids::classes::Input::names::self);
            qorex::Atom instance = script::construct(env, input->atom(), {clip});
            w.keep(instance);
            EXPECT_EQ(ids::InputStaticSlots::get_m_stageMc(input), qorex::atomPointer<qorex::OxmObject>(clip));
            for (const Step& step : kSteps) {
                SCOPED_TRACE(std::string(step.what) + " " + std::to_string(step.stageX) + "," + std::to_string(step.stageY));
                if (std::strcmp(step.what, "update") == 0) {
                    ids::InputBodies::static_update(env, input);
                } else {
                    qorex::Atom event = w.make("zolvo.events.MouseEvent",
                                               {w.str(step.what), qorex::kTrueAtom, qorex::kFalseAtom, w.num(step.stageX), w.num(step.stageY)});
                    w.call(s.stage, "dispatchEvent", {event});
                }
                EXPECT_EQ(ids::InputStaticSlots::get_mouseX(input), step.x);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseY(input), step.y);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseOffsetX(input), step.offsetX);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseOffsetY(input), step.offsetY);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseDragX(input), step.dragX);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseDragY(input), step.dragY);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseDown(input), step.down);
                EXPECT_EQ(ids::InputStaticSlots::get_mousePressed(input), step.pressed);
                EXPECT_EQ(ids::InputStaticSlots::get_mouseReleased(input), step.released);
                EXPECT_FALSE(ids::InputStaticSlots::get_mouseOver(input));
            }
            // The marker is never placed on a display list.
            EXPECT_EQ(w.get(qorex::atomOrNull(ids::InputStaticSlots::get_mouse(input)), "parent"), qorex::kNullObjectAtom);
        });
        EXPECT_EQ(raised, "");
    });
}

} // namespace
} // namespace lab::test
