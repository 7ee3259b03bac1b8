#include "player/core/capabilities/LegacyGlobalObjects.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <limits>

namespace coreplayer {

namespace {

LegacyObject* objectMember(LegacyObject* object, std::string_view name)
{
    return object ? object->getMember(name).objectValue() : nullptr;
}

} // namespace

LegacyGlobalObjects::LegacyGlobalObjects(legacy::ScriptHeap& heap, const PlayerCapabilities& record,
    const DeviceCapabilities& device)
    : m_serverString(formatServerString(record, device)), m_global(heap.global())
{
    m_global->setNumberMemberByName("NaN", std::numeric_limits<double>::quiet_NaN());
    m_global->setNumberMemberByName("Infinity", std::numeric_limits<double>::infinity());
    LegacyObject* system = heap.makeObject();
    m_global->setMemberByName("System", legacy::ScriptAtom::object(system));
    LegacyObject* capabilities = heap.makeObject();
    system->setMemberByName("capabilities", legacy::ScriptAtom::object(capabilities));
    // The defaults the query then overwrites.
    for (const char* name : {"hasAudio", "hasMP3", "hasAudioEncoder", "hasVideoEncoder", "hasAccessibility"})
        capabilities->setBooleanMemberByName(name, true);
    capabilities->setBooleanMemberByName("hasTLS", false);
    capabilities->setNumberMemberByName("screenResolutionX", 800.0);
    capabilities->setNumberMemberByName("screenResolutionY", 600.0);
    capabilities->setNumberMemberByName("screenDPI", 72.0);
    capabilities->setStringMemberByName("screenColor", "color");
    capabilities->setNumberMemberByName("pixelAspectRatio", 1.0);
    fillCapabilities(capabilities, m_serverString, record, device);
}

LegacyObject* LegacyGlobalObjects::capabilities() const
{
    return objectMember(objectMember(m_global, "System"), "capabilities");
}

} // namespace coreplayer
