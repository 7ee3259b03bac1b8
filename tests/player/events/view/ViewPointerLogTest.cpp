// Mouse paths through the View over two overlapping sprites whose display
// objects are script dispatchers: the View, over the headless client, hands
// each action to the player's PointerInput, which hit-tests the display
// list and dispatches the MouseEvents. The logs are the events received at
// their targets.

#include "tests/player/events/PointerLogFixture.h"

#include "base/vmpi/VMPITime.h"
#include "player/core/input/ZolvoKey.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/oxmcore/UserInputClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace coreplayer::test {
namespace {

using ViewPointerLog = PointerLogFixture;

TEST_F(ViewPointerLog, APressInsideAndAReleaseOutside)
{
    sprite("a", pixels(0, 0, 100, 100), nullptr, 1);
    sprite("b", pixels(50, 50, 150, 150), nullptr, 2);   // above a where they overlap
    run([&] {
        shell->move(20, 20);
        EXPECT_EQ(events(), "rollOver(a) mouseOver(a)");
        shell->move(70, 70);
        EXPECT_EQ(events(), "mouseOut(a) rollOut(a) rollOver(b) mouseOver(b)");
        shell->press(70, 70);
        EXPECT_EQ(events(), "mouseDown(b)");
        shell->move(250, 20);
        EXPECT_EQ(events(), "mouseOut(b) rollOut(b)");
        shell->release(250, 20);
        EXPECT_EQ(events(), "releaseOutside(b)");
        shell->press(20, 20);
        shell->release(20, 20);
        EXPECT_EQ(events(), "rollOver(a) mouseOver(a) mouseDown(a) mouseUp(a) click(a)");
    });
}

TEST_F(ViewPointerLog, ASecondClickInTimeIsADoubleClickOnlyWithDoubleClickEnabled)
{
    SObject* a = sprite("a", pixels(0, 0, 100, 100));
    run([&] {
        for (bool enabled : {false, true}) {
            hooks->attach(a).doubleClickEnabled = enabled;
            host.now += 2000;
            shell->move(enabled ? 10 : 11, 10);
            events();
            shell->press(10, 10);
            shell->release(10, 10);
            host.now += 100;
            shell->press(10, 10);
            shell->release(10, 10);
            EXPECT_EQ(events(), enabled ? "mouseDown(a) mouseUp(a) click(a) mouseDown(a) mouseUp(a) doubleClick(a)"
                                        : "mouseDown(a) mouseUp(a) click(a) mouseDown(a) mouseUp(a) click(a)");
        }
        host.now += 2000;
        shell->press(10, 10);
        shell->release(10, 10);
        host.now += 600;   // past the double-click time
        shell->press(10, 10);
        shell->release(10, 10);
        EXPECT_EQ(events(), "mouseDown(a) mouseUp(a) click(a) mouseDown(a) mouseUp(a) click(a)");
    });
}

TEST_F(ViewPointerLog, WithMouseChildrenFalseTheParentIsTheTarget)
{
    SObject* parent = sprite("p", pixels(0, 0, 40, 40));
    sprite("c", pixels(50, 0, 100, 50), parent, 2);
    run([&] {
        shell->press(60, 10);
        shell->release(60, 10);
        EXPECT_EQ(events(), "rollOver(c) rollOver(p) mouseOver(c) mouseDown(c) mouseUp(c) click(c)");
        shell->move(250, 150);
        events();
        hooks->attach(parent).mouseChildren = false;
        list->clearHitTestCache();
        shell->press(60, 10);
        shell->release(60, 10);
        EXPECT_EQ(events(), "rollOver(p) mouseOver(p) mouseDown(p) mouseUp(p) click(p)");
    });
}

TEST_F(ViewPointerLog, AShapeUnderThePointerTargetsItsSprite)
{
    SObject* a = sprite("a", pixels(0, 0, 100, 100));
    node(kCharShape, "loose", pixels(150, 0, 200, 50), nullptr, 3);   // a shape on the stage itself
    node(kCharShape, "inner", pixels(20, 20, 30, 30), a, 2);
    run([&] {
        shell->press(25, 25);
        shell->release(25, 25);
        EXPECT_EQ(events(), "rollOver(a) mouseOver(a) mouseDown(a) mouseUp(a) click(a)");
        shell->move(160, 10);
        EXPECT_EQ(events(), "mouseOut(a) rollOut(a)");
    });
}

// Each pointer, wheel and key input the view hands on is noted on the
// player's VM core (wall-clock seconds) before it is dispatched; a
// synthetic move is no user input.
TEST_F(ViewPointerLog, EachUserInputIsNotedOnThePlayerFirst)
{
    sprite("a", pixels(0, 0, 100, 100));
    struct Case {
        const char* name;
        std::function<void()> input;
        bool noted;
    };
    const Case cases[] = {
        {"move", [&] { shell->move(20, 20); }, true},
        {"press", [&] { shell->press(20, 20); }, true},
        {"release", [&] { shell->release(20, 20); }, true},
        {"wheel", [&] { shell->wheel(20, 20, 3); }, true},
        {"synthetic move", [&] { view->mouseMove(30, 30, true, true); }, false},
        {"key down", [&] { view->keyDown(ZolvoKey('a', false)); }, true},
        {"key up", [&] { view->keyUp(ZolvoKey('a', false)); }, true},
    };
    PlayerOxmCore core(player->gc(), player, false);
    player->setOxmCore(&core);
    run([&] {
        EXPECT_EQ(lastUserInputTime(core), 0) << "none yet";
        for (const Case& c : cases) {
            const double noted = lastUserInputTime(core);
            // Past the last noted millisecond, so that a new note differs.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            const double before = VMPI_getDateMilliseconds() / 1000;
            c.input();
            const double after = VMPI_getDateMilliseconds() / 1000;
            if (c.noted) {
                EXPECT_GE(lastUserInputTime(core), before) << c.name;
                EXPECT_LE(lastUserInputTime(core), after) << c.name;
            } else {
                EXPECT_EQ(lastUserInputTime(core), noted) << c.name;
            }
        }
    });
    player->setOxmCore(nullptr);
}

} // namespace
} // namespace coreplayer::test
