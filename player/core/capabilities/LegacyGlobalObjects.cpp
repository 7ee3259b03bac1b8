#include "player/core/capabilities/LegacyGlobalObjects.h"

#include "legacy/objects/ScriptHeap.h"
#include "player/core/legacy/LegacyObjects.h"

#include <limits>

namespace coreplayer {

namespace {

LegacyObject* objectMember(LegacyObjects& legacy, const LegacyObject* object, std::string_view name)
{
    LegacyValue value = legacy.getMember(object, name);
    auto* member = std::get_if<LegacyObject*>(&value);
    return member ? *member : nullptr;
}

} // namespace

LegacyGlobalObjects::LegacyGlobalObjects(LegacyObjects& legacy, const PlayerCapabilities& record,
    const DeviceCapabilities& device)
    : m_legacy(legacy), m_serverString(formatServerString(record, device)), m_global(legacy.heap().global())
{
    legacy.setMember(m_global, "NaN", std::numeric_limits<double>::quiet_NaN());
    legacy.setMember(m_global, "Infinity", std::numeric_limits<double>::infinity());
    LegacyObject* system = legacy.makeObject();
    legacy.setMember(m_global, "System", system);
    LegacyObject* capabilities = legacy.makeObject();
    legacy.setMember(system, "capabilities", capabilities);
    // The defaults the query then overwrites.
    for (const char* name : {"hasAudio", "hasMP3", "hasAudioEncoder", "hasVideoEncoder", "hasAccessibility"})
        legacy.setMember(capabilities, name, true);
    legacy.setMember(capabilities, "hasTLS", false);
    legacy.setMember(capabilities, "screenResolutionX", 800.0);
    legacy.setMember(capabilities, "screenResolutionY", 600.0);
    legacy.setMember(capabilities, "screenDPI", 72.0);
    legacy.setMember(capabilities, "screenColor", std::string("color"));
    legacy.setMember(capabilities, "pixelAspectRatio", 1.0);
    fillCapabilities(legacy, capabilities, m_serverString, record, device);
}

LegacyObject* LegacyGlobalObjects::capabilities() const
{
    return objectMember(m_legacy, objectMember(m_legacy, m_global, "System"), "capabilities");
}

} // namespace coreplayer
