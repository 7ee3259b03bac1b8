#pragma once
// The root content's secondary native windows: each NativeWindow script
// makes while the initial window exists gets one here, with a display list
// of its own (white, laid out unscaled from its top left), that list's
// View, whose client rectangle is the window's size (so the window's Stage
// is that size), and a software screen the list is drawn into on every
// display tick. The list shares the session's timelines and hears the
// enter-frame broadcast while the window is open.
//
// A new window lies at (0, 0) and is kDefaultWidth × kDefaultHeight
// pixels; its bounds keep the place asked for and a size within 1 and
// PlayerSession::kMaxScreenSide pixels a side. A new size makes a new
// screen and lays the list out again, which sends the Stage its "resize".
// activate() makes the window the active one ("activate" on it, and
// "deactivate" on the secondary window that was); a closed window stays
// inactive.
//
// NativeWindow.close() closes it on a later turn of the run loop: a plain
// "closing", then "close". The user closing its shown window sends a
// cancelable "closing" first, which a listener may prevent. A closed window
// is no longer drawn or shown and leaves the broadcast; its list stays
// until the shell ends, since script may still hold its Stage. The shell
// hears each close (the application exits when its last window closed).
//
// Headless nothing is shown and the screens are written as PNG snapshots
// beside the main stage's; with a shown form (an SDL2 window of the
// window's size, titled with its title) each present shows the screen.

#include "player/window/PlatformWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {
class PlayerSession;
}

namespace shell {

class ShellWindow;

struct SecondaryWindowHooks {
    // Runs 'work' on a later turn of the run loop, inside the player's
    // entry as the root movie's code.
    std::function<void(std::function<void()> work)> later;
    // The shown form of a window of that title and size; null (or empty):
    // headless, nothing is shown.
    std::function<std::unique_ptr<ShellWindow>(const std::string& title, int32_t width, int32_t height)> show;
    // A window has closed (its "close" dispatched), inside the player's entry.
    std::function<void(coreplayer::NativeWindowObject& window)> closed;
};

class SecondaryWindows {
public:
    static constexpr int32_t kDefaultWidth = 400;
    static constexpr int32_t kDefaultHeight = 300;

    SecondaryWindows(coreplayer::PlayerSession& session, SecondaryWindowHooks hooks);
    // Inside the player's entry: every list leaves the session and goes.
    ~SecondaryWindows();
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;

    // The window factory's maker (InitialWindowFactory::setSecondaryMaker),
    // inside the script's construction of the NativeWindow.
    std::unique_ptr<coreplayer::PlatformWindow> create(coreplayer::NativeWindowObject& window, const coreplayer::WindowOptions& options);
    // Inside the player's entry: each open window's list drawn into its
    // screen and presented.
    void render();
    // Each open window's screen as <folder>/window-<n>-frame-<NNNN>.png,
    // n counting the windows made from 1; false, naming the file in
    // 'failed', when one cannot be written.
    bool writeSnapshots(const std::string& folder, int frame, std::string& failed) const;
    // The user closed the shown window with that SDL window id (none of
    // these: nothing), inside the player's entry as the root movie's code.
    void closedByUser(uint32_t shownId);
    // The application ends: every open window closes at once, inside the
    // player's entry as the root movie's code ("closing" is not cancelable).
    void closeAll();
    size_t openCount() const;

private:
    struct Window;
    class Peer;
    void close(Window& window, bool cancelable);
    void setActive(Window& window);
    void resize(Window& window, const coreplayer::WindowBounds& bounds);
    void makeScreen(Window& window);
    void show(Window& window);

    coreplayer::PlayerSession& m_session;
    SecondaryWindowHooks m_hooks;
    std::vector<std::shared_ptr<Window>> m_windows;
};

} // namespace shell
