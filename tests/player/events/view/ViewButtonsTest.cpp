// The View's default dispatch over a real display list: the pointer's hit
// tests and the button state machine move with presses and releases, the
// cursor shows the button, and the mouse is captured while a button is
// pressed.

#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/ShellInput.h"
#include "player/events/view/View.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

constexpr int32_t kPx = 20;

TEST(ViewButtons, APressInsideAndAReleaseOutsideMoveTheButtonStates)
{
    RenderFixture t(10, true);
    // A button-mode sprite over pixels 0..50 and a plain shape beside it.
    SObject* sprite = t.sprite(nullptr, 1, "button");
    t.hooks->attach(sprite).buttonModeSprite = true;
    t.shape(sprite, 1, {0, 50 * kPx, 0, 50 * kPx}, "button.shape");
    t.list->calcRender();
    View view(t.player, t.list.get());
    auto made = std::make_unique<RecordingViewClient>(300, 200);
    RecordingViewClient* client = made.get();
    view.setViewClient(std::move(made));
    ShellInput shell(view);
    auto* player = static_cast<TestPlayer*>(t.player);
    ButtonTrackingRecord& record = t.list->pointerButton();

    shell.move(10, 10);   // over
    EXPECT_EQ(record.trackedNode(), sprite);
    EXPECT_EQ(record.state, 2);
    EXPECT_EQ(view.cursor(), View::kCursorButton);
    shell.press(10, 10);   // down
    EXPECT_EQ(record.state, 3);
    EXPECT_EQ(client->count("captureMouse"), 1u);
    shell.move(200, 150);   // dragged out, still down
    EXPECT_EQ(record.state, 4);
    shell.release(200, 150);   // released outside
    EXPECT_EQ(record.trackedNode(), nullptr);
    EXPECT_EQ(view.cursor(), View::kCursorArrow);
    EXPECT_EQ(player->cursorCodes, (std::vector<int> {View::kCursorButton, View::kCursorButton, View::kCursorButton, View::kCursorArrow}));
}

} // namespace
} // namespace coreplayer::test
