#pragma once
// The two factories of platform objects and the lookup that picks one.
// The main player's makes the working helpers: the cursor helper of a
// player that shows its stage in a view (a window, or the recording client
// that stands in for one) and the null one without a view, since a
// headless player has no pointer to shape; the camera helper over the
// device record; the platform window from the shell's window factory in
// the VM core. A worker's factory makes the inert variants (a WorkerWindow
// for a window, a cleared options record for the worker's display list).
// Both make the same DatagramSocketImpl, microphone support
// object and menu bridge (this platform has no application menu).

#include "player/core/player/PlatformObjectFactory.h"
#include "player/window/WindowOptions.h"

#include <memory>

namespace coreplayer {

class MainPlatformObjectFactory : public PlatformObjectFactory {
public:
    std::unique_ptr<CameraHelper> createCameraHelper(PlayerToplevel& toplevel) override;
    std::unique_ptr<MouseCursorHelper> createMouseCursorHelper(PlayerToplevel& toplevel) override;
    std::unique_ptr<qorex::DatagramSocketImpl> createDatagramSocket(qorex::DatagramSocketObject* owner) override;
    // The same for a worker's player: every microphone is supported.
    std::unique_ptr<MicrophoneProvider> createMicrophoneSupport(qorex::ClassClosure* microphoneClass,
                                                                MicrophoneDevices& devices) override;
    std::unique_ptr<ApplicationMenuBridge> createMenuBridge(PlayerToplevel& toplevel) override;
    std::unique_ptr<PlatformWindow> createPlatformWindow(PlayerToplevel& toplevel, NativeWindowObject& window,
                                                         const WindowOptions& options, DisplayList& list) override;
};

class WorkerPlatformObjectFactory final : public MainPlatformObjectFactory {
public:
    std::unique_ptr<CameraHelper> createCameraHelper(PlayerToplevel& toplevel) override;
    std::unique_ptr<MouseCursorHelper> createMouseCursorHelper(PlayerToplevel& toplevel) override;
    std::unique_ptr<PlatformWindow> createPlatformWindow(PlayerToplevel& toplevel, NativeWindowObject& window,
                                                         const WindowOptions& options, DisplayList& list) override;
    // A new cleared record (WindowOptions::cleared), kept by this factory
    // for 'list' and replacing the one it kept before.
    void attachWindowOptions(const DisplayList& list) override;
    const WindowOptions* windowOptionsOf(const DisplayList& list) const override;

private:
    const DisplayList* m_windowList = nullptr;
    std::unique_ptr<WindowOptions> m_windowOptions;
};

} // namespace coreplayer
