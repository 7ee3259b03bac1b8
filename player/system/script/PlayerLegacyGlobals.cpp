#include "legacy/objects/ScriptHeap.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "platform/device/DeviceProfile.h"

namespace coreplayer {

void PlayerOxmCore::setDeviceProfile(const platform::DeviceProfile& profile)
{
    m_deviceProfile = std::make_unique<platform::DeviceProfile>(profile);
}

const platform::DeviceProfile& PlayerOxmCore::deviceProfile()
{
    if (!m_deviceProfile)
        m_deviceProfile = std::make_unique<platform::DeviceProfile>(platform::DeviceProfile::fromEnvironment());
    return *m_deviceProfile;
}

LegacyGlobalObjects& PlayerOxmCore::legacyGlobals(int32_t contentVersion)
{
    if (m_legacyGlobals)
        return *m_legacyGlobals;
    PlayerCapabilities record;
    record.isDebugger = m_debugging;
    platform::DeviceProfile device = deviceProfile();
    legacy::ScriptHeap* heap = nullptr;
    if (m_player) {
        const GlobalsSettings& settings = globalsOf(*m_player).settings();
        record.avHardwareDisable = settings.avHardwareDisable;
        record.localFileReadDisable = settings.localFileReadDisable;
        if (settings.screenDPIConfigured)
            device.screenDPI = settings.screenDPI;
        heap = &legacyHeapOf(*m_player);
    } else {
        m_ownLegacyHeap = std::make_unique<legacy::ScriptHeap>(*gc());
        heap = m_ownLegacyHeap.get();
    }
    record.screenDPI = device.screenDPI;
    m_legacyGlobals = std::make_unique<LegacyGlobalObjects>(*heap, record, DeviceCapabilities(device, contentVersion));
    return *m_legacyGlobals;
}

} // namespace coreplayer
