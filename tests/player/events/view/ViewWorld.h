/*
 * Turns the input calls a View makes into text lines and gives canned answers, so a test can
 * compare strings instead of running the player's real dispatch. Input enters through shell, or
 * directly on view, and ends in host, whose answers the test sets beforehand. The world builds the
 * player, list, View, client and shell in that order, since the later ones hold pointers or
 * references to the earlier, and takes them down in reverse. The display list is both created and
 * destroyed inside the player's entry guard.
 */
#pragma once
// A player with a display list shown in a View over the headless recording
// client, and an input host that logs what the View hands the player's
// dispatch: for the View's tests and the SDL client's.

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/ShellInput.h"
#include "player/events/view/TouchInput.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewInputHost.h"
#include "player/entry/PlayerEntryGuard.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

class LoggingInputHost final : public ViewInputHost {
public:
    std::vector<std::string> log;
    // What updateButtonState answers.
    int buttonChange = 0;
    // What dragActive answers; the drag updates are logged whatever its value.
    bool dragging = false;
    // When set: each mouse dispatch and legacy broadcast, and whether the
    // player was handling a user action as it ran ("up user", "Key.onKeyUp").
    const PlayerSecurity* security = nullptr;
    std::vector<std::string> userActions;

    bool handleMouseEvent(DisplayList&, int code, int32_t x, int32_t y, int clickCount) override
    {
        // A code outside the five known ones is logged as "?", so it still shows up in a
        // comparison. A kDown at 20, 30 with a click count of 1 gives "down 20 30 1".
        const char* name = code == kMove ? "move" : code == kSyntheticMove ? "synthetic" : code == kDown ? "down"
            : code == kUp ? "up" : code == kDoubleClick ? "double" : "?";
        log.push_back(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(clickCount));
        noteUserAction(name);
        return true;
    }
    // Leaves no line in log, only in userActions, and there only while security is set.
    bool broadcastLegacyEvent(const char* object, const char* method) override
    {
        noteUserAction(std::string(object) + "." + method);
        return false;
    }
    void noteUserAction(const std::string& what)
    {
        // The flag is read during the call itself, because it tells about the action being handled
        // at that moment.
        if (security)
            userActions.push_back(what + (security->handlingUserAction() ? " user" : ""));
    }
    bool handleMouseWheel(DisplayList&, int32_t x, int32_t y, int32_t delta) override
    {
        log.push_back("wheel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(delta));
        return true;
    }
    bool handleTouchEvent(DisplayList&, const TouchSample& t) override
    {
        // The stage is written as its number, and a fractional coordinate is cut toward zero: 10.7
        // logs as 10.
        log.push_back("touch " + std::to_string(t.id) + " " + std::to_string(int(t.stage)) + " " + std::to_string(int32_t(t.x)) + " " +
                      std::to_string(int32_t(t.y)));
        return true;
    }
    bool handleGestureEvent(DisplayList&, const GestureRecord& g) override
    {
        log.push_back(std::string("gesture ") + g.name + " " + std::to_string(g.phase) + (g.boundary ? " boundary" : ""));
        return true;
    }
    SObject* hitTest(DisplayList&, int32_t x, int32_t y) override
    {
        log.push_back("hit " + std::to_string(x) + " " + std::to_string(y));
        // Null for every point: no object is ever found under the pointer.
        return nullptr;
    }
    int updateButtonState(DisplayList&, SObject*, bool pressed, int mode) override { return buttonChange; }
    bool dragActive() override { return dragging; }
    void updateDrag(int32_t x, int32_t y) override { log.push_back("drag " + std::to_string(x) + " " + std::to_string(y)); }
    bool updateTouchDrag(int32_t id, int32_t x, int32_t y) override
    {
        log.push_back("touchdrag " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
        return false;
    }
};

class ViewWorld {
public:
    explicit ViewWorld(int32_t width = 100, int32_t height = 100)
    {
        player = fixture.makePlayer();
        PlayerEntryGuard::enter(*player, [&] { list = std::make_unique<DisplayList>(player); });
        view = std::make_unique<View>(player, list.get(), &host);
        auto made = std::make_unique<RecordingViewClient>(width, height);
        // Taken before the move, which leaves made empty; the View owns the client from then on,
        // so this pointer must not be used after the View is gone.
        client = made.get();
        view->setViewClient(std::move(made));
        shell = std::make_unique<ShellInput>(*view);
    }
    ~ViewWorld()
    {
        // Done by hand because plain member destruction would drop the list outside the entry
        // guard. The shell refers to the View and the View to the list, hence the order.
        shell.reset();
        view.reset();
        PlayerEntryGuard::enter(*player, [&] { list.reset(); });
    }

    // Runs 'body' inside the player's entry guard, as the shell does.
    template<typename Body>
    void inside(Body&& body)
    {
        PlayerEntryGuard::enter(*player, std::forward<Body>(body));
    }
    // The host's log without the hit tests.
    std::vector<std::string> dispatched() const
    {
        std::vector<std::string> out;
        for (const std::string& line : host.log)
            if (line.compare(0, 4, "hit ") != 0)
                out.push_back(line);
        return out;
    }

    // Declared first, so it is destroyed last and the player's fixture outlives everything built
    // on it.
    PlayerFixture fixture;
    TestPlayer* player = nullptr;
    std::unique_ptr<DisplayList> list;
    LoggingInputHost host;
    std::unique_ptr<View> view;
    RecordingViewClient* client = nullptr;
    std::unique_ptr<ShellInput> shell;
};

} // namespace coreplayer::test
