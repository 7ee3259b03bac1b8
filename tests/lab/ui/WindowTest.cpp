// The stage metrics, the sized sprite, the perspective and the press
// feedback, with the lab block decoded into a display world whose Stage is
// shown in a View of a chosen size.

#include "tests/player/display/script/stage/StageWorld.h"

#include "scriptblocks/lab/classes/ButtonMaker.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/Object3D.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/tvx/TvxFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using coreplayer::test::DisplayWorld;
using coreplayer::test::StageWorld;

// 'body' as the lab's code, the Stage of a View of width × height stage
// pixels (at display scale 2) handed to Window.init.
void withWindow(int32_t width, int32_t height, const std::function<void(qorex::script::Env, qorex::ClassClosure*, DisplayWorld&)>& body)
{
    // Everything below runs inside the stage callback, so w and s are valid only until it returns.
    // A failed ASSERT_TRUE in here leaves this callback alone, and body is then not run.
    coreplayer::test::runStage([&](DisplayWorld& w, StageWorld& s) {
        qorex::ScopedCompiledBlock code(&ids::descriptor);
        std::array<uint8_t, qorex::kTvxReferenceFormLength> reference {};
        // The block's identifier goes in behind the first four bytes of the reference, which stay
        // zero. Decoding this short form makes the classes of the block reachable through the
        // movie's domain, where blockClass looks them up later.
        std::memcpy(reference.data() + 4, ids::descriptor.identifier, qorex::kCompiledBlockIdLength);
        w.core.decodeBytecodeBlock(reference.data(), reference.size(), w.movie, false);
        // The client rectangle is given in device pixels, left, right, top, bottom. At the scale
        // of 2 set below, a width of 640 needs 1280 device pixels, and the script then sees 640.
        s.client->clientRect = {0, 2 * width, 0, 2 * height};
        ASSERT_TRUE(w.list.scaleFactors().set(coreplayer::ScaleFactors::kContents, 2));
        // An error thrown by script comes back as text, so the empty string expected below means
        // that neither init nor body raised one. The lab object lives within this callback, and
        // with it the env handed to body.
        const std::string raised = w.raised([&] {
            LabCode lab(w.top, w.movie.domainEnv());
            qorex::script::Env env = lab.env();
            qorex::ClassClosure* window = script::blockClass(env, ids::classes::Window::names::self);
            // Window.init has to come before body, because the static metrics the tests ask for
            // are measured on the Stage it is given here.
            ids::WindowBodies::static_init(env, window, qorex::atomPointer<qorex::OxmObject>(s.stage));
            body(env, window, w);
        });
        EXPECT_EQ(raised, "");
    });
}

TEST(Window, MetricsOfThePhone)
{
    withWindow(640, 1136, [](qorex::script::Env env, qorex::ClassClosure* window, DisplayWorld&) {
        // Arguments are percentages of the stage: 50 of 640 is 320. The height below gives 15.5
        // percent of 1136, which is 176.08 and is compared with a tolerance because the product
        // need not be exact in binary.
        EXPECT_EQ(ids::WindowBodies::static_getWidth(env, window, 50), 320);
        EXPECT_NEAR(ids::WindowBodies::static_getHeight(env, window, 15.5), 176.08, 1e-9);
        EXPECT_EQ(ids::WindowBodies::static_getHeight(env, window, 100), 1136);
        // getY applied twice gives back its argument, so the same call converts in both
        // directions.
        EXPECT_EQ(ids::WindowBodies::static_getY(env, window, ids::WindowBodies::static_getY(env, window, 37.5)), 37.5);
        qorex::ClassClosure* object3D = script::blockClass(env, ids::classes::Object3D::names::self);
        // The perspective measures from a vanishing point and divides by the last argument.
        // Across, that point is the middle of the stage: (420 - 320) / 2 = 50.
        EXPECT_EQ(ids::Object3DBodies::static_getX(env, object3D, 420, 0, 2), 50);
        // Down, the vanishing point lies at 60 percent of the height, 681.6 of 1136, so (781.6 -
        // 681.6) / 2 = 50.
        EXPECT_NEAR(ids::Object3DBodies::static_getY(env, object3D, 0, 781.6, 2), 50, 1e-9);
        // A divisor of 0 is not caught. Off the vanishing point 100 / 0 is infinite, and exactly
        // on it 0 / 0 is NaN, so callers can meet both.
        EXPECT_TRUE(std::isinf(ids::Object3DBodies::static_getX(env, object3D, 420, 0, 0)));
        EXPECT_TRUE(std::isnan(ids::Object3DBodies::static_getX(env, object3D, 320, 0, 0)));
    });
}

TEST(Window, DeviceClassByHeight)
{
    // The width stays 640 in every row, so only the height can account for the different results.
    const struct {
        int32_t height;
        double dev;
        double res;
    } cases[] = {{2208, 1, 10000}, {1334, 0.8, 4631.333333333333}, {1136, 0.5, 3944}, {1024, 0.4, 3333.3333333333335}};
    // Each row gets a stage and a Window.init of its own, so no metric is carried over from the
    // row before. The trace names the height when a row fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        withWindow(640, c.height, [&](qorex::script::Env env, qorex::ClassClosure* window, DisplayWorld&) {
            // Both results are compared exactly, so a change in the order of the arithmetic that
            // moves the last bit shows up here.
            EXPECT_EQ(ids::WindowBodies::static_getDev(env, window), c.dev);
            EXPECT_EQ(ids::WindowBodies::static_getRes(env, window), c.res);
        });
    }
    // No size yet: every part is 1000.
    withWindow(0, 0, [](qorex::script::Env env, qorex::ClassClosure* window, DisplayWorld&) {
        // The percentage plays no part while the stage has no size: 50 and 10 both give 1000. The
        // device class falls to 0.4, the same as for a height of 1024.
        EXPECT_EQ(ids::WindowBodies::static_getHeight(env, window, 50), 1000);
        EXPECT_EQ(ids::WindowBodies::static_getWidth(env, window, 10), 1000);
        EXPECT_EQ(ids::WindowBodies::static_getDev(env, window), 0.4);
    });
}

TEST(Window, SizedSpriteAndItsParent)
{
    withWindow(640, 1136, [](qorex::script::Env env, qorex::ClassClosure*, DisplayWorld& w) {
        qorex::ClassClosure* div = script::blockClass(env, ids::classes::Div::names::self);
        qorex::OxmObject* inner = qorex::atomPointer<qorex::OxmObject>(script::construct(env, div->atom()));
        // Until setDiv has run the content size is NaN, not 0, so a layout that reads it too early
        // gets NaN in its sums.
        EXPECT_TRUE(std::isnan(ids::DivSlots::get_contentWidth(inner)));
        // The height comes first and the width second, then the paddings left, right, top and
        // bottom.
        ids::DivBodies::setDiv(env, inner, 300, 200, 0, 0, 0, 0);
        EXPECT_EQ(ids::DivSlots::get_contentHeight(inner), 300);
        EXPECT_EQ(ids::DivSlots::get_contentWidth(inner), 200);
        // The paddings are taken off the outer size: 300 - 30 - 40 = 230 high and 200 - 10 - 20 =
        // 170 wide. A second call starts again from its own arguments and not from the content
        // size left by the first.
        ids::DivBodies::setDiv(env, inner, 300, 200, 10, 20, 30, 40);
        EXPECT_EQ(ids::DivSlots::get_contentHeight(inner), 230);
        EXPECT_EQ(ids::DivSlots::get_contentWidth(inner), 170);
        EXPECT_EQ(ids::DivSlots::get_leftPadding(inner), 10);
        // No parent, a plain Sprite, then a Div.
        EXPECT_EQ(ids::DivBodies::getParent(env, inner), inner);
        qorex::Atom sprite = w.make("Sprite");
        // A parent that is not a Div counts as none, so getParent still answers with the object
        // itself and never with null in these cases.
        w.call(sprite, "addChild", {inner->atom()});
        EXPECT_EQ(ids::DivBodies::getParent(env, inner), inner);
        qorex::OxmObject* outer = qorex::atomPointer<qorex::OxmObject>(script::construct(env, div->atom()));
        // Adding the child to another container also takes it out of the Sprite, so no removeChild
        // is needed first.
        w.call(outer->atom(), "addChild", {inner->atom()});
        EXPECT_EQ(ids::DivBodies::getParent(env, inner), outer);
    });
}

TEST(Window, PressFeedback)
{
    withWindow(640, 1136, [](qorex::script::Env env, qorex::ClassClosure*, DisplayWorld& w) {
        qorex::Atom button = w.make("Sprite");
        qorex::Atom child = w.make("Sprite");
        w.call(button, "addChild", {child});
        // Only the button is registered. Its child gets the feedback through events that bubble up
        // to the button.
        ids::ButtonMakerBodies::static_MakeButton(env, script::blockClass(env, ids::classes::ButtonMaker::names::self),
                                                  qorex::atomPointer<qorex::OxmObject>(button));
        auto send = [&](const char* type, qorex::Atom target) {
            // The true argument makes the event bubble. Without it a press dispatched on the child
            // would not reach a listener on the button.
            qorex::Atom event = w.make("zolvo.events.MouseEvent", {w.str(type), qorex::kTrueAtom});
            w.call(target, "dispatchEvent", {event});
        };
        // Pressing the child dims the child, not the button; sliding off restores it.
        send("mouseDown", child);
        // The alpha is set on the event's target, not on the object that listens. Were it set on
        // the button, the child would look dimmed while its own alpha stayed 1.
        EXPECT_EQ(w.number(child, "alpha"), 0.5);
        EXPECT_EQ(w.number(button, "alpha"), 1);
        send("mouseOut", child);
        EXPECT_EQ(w.number(child, "alpha"), 1);
        send("mouseDown", button);
        EXPECT_EQ(w.number(button, "alpha"), 0.5);
        // A click ends the press as mouseOut does, so the button does not stay at 0.5 after a
        // completed press.
        send("click", button);
        EXPECT_EQ(w.number(button, "alpha"), 1);
    });
}

} // namespace
} // namespace lab::test
