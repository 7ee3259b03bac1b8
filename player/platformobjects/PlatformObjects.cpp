/*
 * Builds the platform helpers of a player and picks the factory that makes them.
 * platformObjectsOf() takes the player's own factory first and falls back on one of two shared
 * instances, chosen by the kind of core. The camera helper's device walks are here too; they work
 * on the player's camera manager and do nothing without one. A worker's factory also keeps the
 * window options of one display list at a time.
 */
#include "player/platformobjects/PlatformObjects.h"

#include "media/capture/devices/PlatformCameraManager.h"
#include "platform/device/DeviceProfile.h"
#include "player/core/platform/ApplicationMenuBridge.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/input/script/MouseCursorHelper.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/window/PlatformWindow.h"
#include "player/window/WorkerWindow.h"
#include "media/capture/script/camera/CameraHelper.h"
#include "media/capture/script/microphone/MicrophoneProvider.h"
#include "net/script/sockets/DatagramSocketNatives.h"

namespace coreplayer {

namespace {

// These two keep no window options record: one of each serves every
// player that holds no factory of its own.
MainPlatformObjectFactory& mainFactory()
{
    // Built on the first call and kept until the process ends, so the references handed out stay
    // valid across players.
    static MainPlatformObjectFactory factory;
    return factory;
}

WorkerPlatformObjectFactory& workerFactory()
{
    static WorkerPlatformObjectFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<CameraHelper> MainPlatformObjectFactory::createCameraHelper(PlayerToplevel& toplevel)
{
    // A core may have no player. The helper then gets a null device manager, and still answers
    // from the machine name.
    CorePlayer* player = toplevel.playerCore()->corePlayer();
    return std::make_unique<CameraHelper>(toplevel.playerCore()->deviceProfile().machine,
                                          player ? &player->globals().cameraManager() : nullptr);
}

std::vector<std::string> CameraHelper::deviceNames() const
{
    std::vector<std::string> names;
    if (!m_devices)
        return names;
    // Scanned first, so that the walk sees the current devices; it ends at the first index without
    // one.
    m_devices->scan();
    for (int32_t i = 0; platform::PlatformCamera* device = m_devices->device(i); ++i)
        if (device->camera().name() != "-1")
            names.push_back(device->getName());
    return names;
}

void CameraHelper::scanHardware()
{
    if (!m_devices)
        return;
    // The rescan hands back the devices that are gone as owning pointers. Each is moved on to
    // keepVanished(), since dropping it here would destroy the device.
    for (std::unique_ptr<platform::PlatformCamera>& gone : m_devices->rescan())
        m_devices->keepVanished(std::move(gone));
}

std::unique_ptr<MouseCursorHelper> MainPlatformObjectFactory::createMouseCursorHelper(PlayerToplevel& toplevel)
{
    CorePlayer* player = toplevel.playerCore()->corePlayer();
    if (player && player->showsStage())
        return std::make_unique<PlayerMouseCursorHelper>(&toplevel);
    return std::make_unique<NullMouseCursorHelper>(&toplevel);
}

std::unique_ptr<qorex::DatagramSocketImpl> MainPlatformObjectFactory::createDatagramSocket(qorex::DatagramSocketObject* owner)
{
    return std::make_unique<qorex::DatagramSocketImpl>(owner);
}

std::unique_ptr<MicrophoneProvider> MainPlatformObjectFactory::createMicrophoneSupport(qorex::ClassClosure* microphoneClass,
                                                                                    MicrophoneDevices& devices)
{
    return std::make_unique<MicrophoneProvider>(microphoneClass, devices);
}

std::unique_ptr<ApplicationMenuBridge> MainPlatformObjectFactory::createMenuBridge(PlayerToplevel&)
{
    return std::make_unique<NullApplicationMenuBridge>();
}

std::unique_ptr<PlatformWindow> MainPlatformObjectFactory::createPlatformWindow(PlayerToplevel& toplevel, NativeWindowObject& window,
                                                                                const WindowOptions& options, DisplayList& list)
{
    PlatformWindowFactory* shellWindows = toplevel.playerCore()->platformWindowFactory();
    // Null when the core has no window factory, so callers must allow for a missing window. The
    // worker's version below always returns one.
    return shellWindows ? shellWindows->createWindow(window, options, list) : nullptr;
}

std::unique_ptr<PlatformWindow> WorkerPlatformObjectFactory::createPlatformWindow(PlayerToplevel&, NativeWindowObject&,
                                                                                  const WindowOptions&, DisplayList&)
{
    return std::make_unique<WorkerWindow>();
}

// Attaching a second list deletes the first one's record: pointers got from windowOptionsOf()
// before that no longer hold, and asking for the first list then gives null.
void WorkerPlatformObjectFactory::attachWindowOptions(const DisplayList& list)
{
    m_windowOptions = std::make_unique<WindowOptions>(WindowOptions::cleared());
    m_windowList = &list;
}

const WindowOptions* WorkerPlatformObjectFactory::windowOptionsOf(const DisplayList& list) const
{
    // The list is known by its address alone and is not read. Before any attach the stored address
    // is null, which matches no list.
    return m_windowList == &list ? m_windowOptions.get() : nullptr;
}

std::unique_ptr<CameraHelper> WorkerPlatformObjectFactory::createCameraHelper(PlayerToplevel&)
{
    return std::make_unique<NullCameraHelper>();
}

std::unique_ptr<MouseCursorHelper> WorkerPlatformObjectFactory::createMouseCursorHelper(PlayerToplevel& toplevel)
{
    return std::make_unique<NullMouseCursorHelper>(&toplevel);
}

PlatformObjectFactory& platformObjectsOf(PlayerToplevel& toplevel)
{
    PlayerOxmCore* core = toplevel.playerCore();
    // A core without a player, or a player without a factory of its own, goes on to the shared
    // ones.
    if (CorePlayer* player = core->corePlayer())
        if (PlatformObjectFactory* own = player->platformObjectFactory())
            return *own;
    return core->isWorkerCore() ? static_cast<PlatformObjectFactory&>(workerFactory()) : mainFactory();
}

} // namespace coreplayer
