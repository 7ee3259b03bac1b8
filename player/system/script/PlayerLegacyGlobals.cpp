/*
 * Builds, on first use, the legacy global objects that a VM core shares with older content, and
 * keeps the device profile they start from. A core with a player borrows the player's legacy heap
 * and adds native classes served for that player; a core without one makes its own heap. Debugger
 * state, settings and profile are read once, during that build, so they need to be in place before
 * the first call that reaches legacyGlobals.
 */
#include "legacy/objects/ScriptHeap.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/actions/ActionsCallPath.h"
#include "player/display/actions/LegacyInputNatives.h"
#include "player/display/actions/LegacyServiceNatives.h"
#include "player/display/text/LegacyTextSnapshot.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "platform/device/DeviceProfile.h"

namespace coreplayer {

void PlayerOxmCore::setDeviceProfile(const platform::DeviceProfile& profile)
{
    // The old profile is destroyed here, so a reference obtained earlier from deviceProfile() must
    // not be kept across this call.
    m_deviceProfile = std::make_unique<platform::DeviceProfile>(profile);
}

const platform::DeviceProfile& PlayerOxmCore::deviceProfile()
{
    // A profile set beforehand keeps the environment from being read at all.
    if (!m_deviceProfile)
        m_deviceProfile = std::make_unique<platform::DeviceProfile>(platform::DeviceProfile::fromEnvironment());
    return *m_deviceProfile;
}

LegacyGlobalObjects& PlayerOxmCore::legacyGlobals()
{
    if (m_legacyGlobals)
        return *m_legacyGlobals;
    PlayerCapabilities record;
    record.isDebugger = m_debugging;
    // This is a copy, so a configured DPI changes only the legacy objects: with 96 in the profile
    // and 120 configured they get 120, while deviceProfile() still says 96.
    platform::DeviceProfile device = deviceProfile();
    legacy::ScriptHeap* heap = nullptr;
    std::unique_ptr<legacy::NativeCallPath> path;
    if (m_player) {
        const GlobalsSettings& settings = globalsOf(*m_player).settings();
        record.avHardwareDisable = settings.avHardwareDisable;
        record.localFileReadDisable = settings.localFileReadDisable;
        if (settings.screenDPIConfigured)
            device.screenDPI = settings.screenDPI;
        heap = &legacyHeapOf(*m_player);
        path = std::make_unique<ActionsCallPath>(*m_player);
    } else {
        // The globals receive this heap by reference, so the core keeps it in a member.
        m_ownLegacyHeap = std::make_unique<legacy::ScriptHeap>(*gc());
        heap = m_ownLegacyHeap.get();
        path = std::make_unique<legacy::DirectCallPath>();
    }
    record.screenDPI = device.screenDPI;
    m_legacyGlobals = std::make_unique<LegacyGlobalObjects>(*heap, std::move(path), record, device);
    if (m_player) {
        // The player's own classes of the older content.
        LegacyGlobalObjects& globals = *m_legacyGlobals;
        // serve gets only a raw pointer; the list holds the shared_ptr that keeps the handler
        // alive. The pointer must be taken before the move empties it.
        auto serveOwned = [&](uint32_t id, std::shared_ptr<legacy::NativeHandler> handler) {
            globals.serve(id, handler.get());
            m_legacyPlayerClasses.push_back(std::move(handler));
        };
        serveOwned(TextSnapshotNatives::kClassId, std::make_shared<TextSnapshotNatives>(*m_player));
        // Each class id gets a handler of its own, made with that id.
        for (uint32_t id : {LegacyServiceNatives::kPermissionClass, LegacyServiceNatives::kPlatformTextClass,
                            LegacyServiceNatives::kURLTestClass, LegacyServiceNatives::kCacheClass})
            serveOwned(id, std::make_shared<LegacyServiceNatives>(*m_player, globals.callPath(), id));
        for (uint32_t id : {LegacyInputNatives::kMouseClass, LegacyInputNatives::kKeyClass})
            serveOwned(id, std::make_shared<LegacyInputNatives>(*m_player, id));
    }
    return *m_legacyGlobals;
}

void PlayerOxmCore::setUseCodePage(bool on)
{
    m_useCodePage = on;
    // Without a player only the flag is stored.
    if (m_player)
        legacyHeapOf(*m_player).setUseCodePage(on);
}

legacy::ScriptObject* PlayerOxmCore::legacyGlobalObject(const SecurityContext* context, int32_t contentVersion)
{
    return legacyGlobals().globalFor(context, contentVersion);
}

} // namespace coreplayer
