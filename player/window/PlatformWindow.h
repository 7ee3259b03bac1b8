#pragma once
// The platform's side of a NativeWindow: the window the shell shows the
// window's stage in. The shell installs a factory in the VM core
// (PlayerOxmCore::setPlatformWindowFactory); a NativeWindow bound to a
// display list asks it for its platform window. A factory that makes
// secondary windows gives each one a display list of its own, which the
// platform owns, shows and draws, and which outlives the NativeWindow's
// use of it (the NativeWindow makes that list's Stage).

#include "player/window/WindowOptions.h"

#include <memory>
#include <optional>
#include <string>

namespace coreplayer {

class DisplayList;
class NativeWindowObject;

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    virtual void activate() = 0;
    virtual bool isActive() = 0;
    virtual void setTitle(const std::u16string& title) = 0;
    virtual bool isClosed() = 0;
    // Whether anyone listens for the window's "move" or "moving".
    virtual void setMoveEventsWanted(bool wanted) = 0;
    // NativeWindow.close(): the platform closes the window when it can
    // (the shell's main window on a later turn of its run loop); a window
    // that cannot close ignores it.
    virtual void requestClose() {}
    // The window's place and size on the screen in pixels; none: a window
    // that has no bounds of its own (NativeWindow answers null and 0).
    virtual std::optional<WindowBounds> windowBounds() { return std::nullopt; }
    // The platform keeps what it can show of 'bounds' (its own limits on
    // the size); a window without bounds ignores it.
    virtual void setWindowBounds(const WindowBounds&) {}
    // The display list of a secondary window (the platform's); null: the
    // window shows the list it was made for.
    virtual DisplayList* ownDisplayList() { return nullptr; }
};

class PlatformWindowFactory {
public:
    virtual ~PlatformWindowFactory() = default;
    virtual std::unique_ptr<PlatformWindow> createWindow(NativeWindowObject& window, const WindowOptions& options, DisplayList& list) = 0;
    // Whether a NativeWindow made while the initial window exists gets a
    // window of its own; otherwise it stays inert.
    virtual bool makesSecondaryWindows() const { return false; }
    // A secondary window with its own display list (ownDisplayList); null
    // when it cannot be made.
    virtual std::unique_ptr<PlatformWindow> createSecondaryWindow(NativeWindowObject&, const WindowOptions&) { return nullptr; }
};

} // namespace coreplayer
