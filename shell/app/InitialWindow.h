#pragma once
// The shell's window for the main stage as NativeWindow's platform window:
// active while the application is, its title and move-event switch kept.
// The factory makes it for the window the shell creates before the root
// content runs, and keeps the last one made so that the lifecycle can
// reach it.
//
// A NativeWindow script makes while the initial window exists gets a
// secondary window from the maker the shell gives the factory
// (SecondaryWindows.h); without one it stays inert.
//
// A close request (NativeWindow.close()) closes the window once: on a later
// turn of the shell's run loop, outside the code that asked, or at once
// while the application is ending because the system asked it to. The
// close dispatches a plain "closing" and then "close" on the NativeWindow,
// then tells the shell (WindowCloseHooks::closed), which decides whether
// the application exits. A closed window stays closed; activating it does
// nothing.

#include "player/window/PlatformWindow.h"

#include <functional>
#include <memory>
#include <string>

namespace shell {

struct WindowCloseHooks {
    // Runs 'close' on a later turn of the run loop, inside the player's
    // entry as the root movie's code.
    std::function<void(std::function<void()> close)> later;
    // The application ends because the system asked: a close runs at once.
    std::function<bool()> inExitSequence;
    // The window has closed (its "close" dispatched).
    std::function<void(coreplayer::NativeWindowObject& window)> closed;
};

class InitialPlatformWindow final : public coreplayer::PlatformWindow {
public:
    InitialPlatformWindow(coreplayer::NativeWindowObject& window, const WindowCloseHooks& hooks);
    ~InitialPlatformWindow() override;

    void activate() override;
    bool isActive() override { return m_active; }
    void setTitle(const std::u16string& title) override { m_title = title; }
    bool isClosed() override { return m_closed; }
    void setMoveEventsWanted(bool wanted) override { m_moveEventsWanted = wanted; }
    void requestClose() override;

    // The application resigned or became active again (a closed window stays inactive).
    void setActive(bool active) { m_active = active && !m_closed && !m_closeRequested; }
    const std::u16string& title() const { return m_title; }
    bool moveEventsWanted() const { return m_moveEventsWanted; }

private:
    void idleClose();

    coreplayer::NativeWindowObject& m_window;
    WindowCloseHooks m_hooks;
    // Cleared when the window goes, so that a close still queued does nothing.
    std::shared_ptr<InitialPlatformWindow*> m_self;
    bool m_active = false;
    bool m_moveEventsWanted = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    std::u16string m_title;
};

class InitialWindowFactory final : public coreplayer::PlatformWindowFactory {
public:
    explicit InitialWindowFactory(WindowCloseHooks hooks) : m_hooks(std::move(hooks)) { }

    std::unique_ptr<coreplayer::PlatformWindow> createWindow(coreplayer::NativeWindowObject& window, const coreplayer::WindowOptions&,
                                                             coreplayer::DisplayList&) override
    {
        auto made = std::make_unique<InitialPlatformWindow>(window, m_hooks);
        m_last = made.get();
        return made;
    }
    using SecondaryMaker = std::function<std::unique_ptr<coreplayer::PlatformWindow>(coreplayer::NativeWindowObject&,
                                                                                   const coreplayer::WindowOptions&)>;
    void setSecondaryMaker(SecondaryMaker maker) { m_secondary = std::move(maker); }
    bool makesSecondaryWindows() const override { return bool(m_secondary); }
    std::unique_ptr<coreplayer::PlatformWindow> createSecondaryWindow(coreplayer::NativeWindowObject& window,
                                                                      const coreplayer::WindowOptions& options) override
    {
        return m_secondary ? m_secondary(window, options) : nullptr;
    }
    // Owned by its NativeWindow, which the VM core keeps while it lives.
    InitialPlatformWindow* last() const { return m_last; }
    void forget() { m_last = nullptr; }

private:
    WindowCloseHooks m_hooks;
    SecondaryMaker m_secondary;
    InitialPlatformWindow* m_last = nullptr;
};

} // namespace shell
