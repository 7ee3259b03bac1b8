/*
 * Builds one set of legacy globals per context key and hands back the same object on later asks.
 * globalFor first primes the query with the content version, then has the natives build the set;
 * the capabilities call made during that build lands in CapabilitiesQuery, which fills its object
 * from the primed version and string. That primed state is shared by all sets, so prepare has to
 * run before each build.
 */
#include "player/core/capabilities/LegacyGlobalObjects.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace coreplayer {

namespace {

LegacyObject* objectMember(LegacyObject* object, std::string_view name)
{
    return object ? object->getMember(name).objectValue() : nullptr;
}

} // namespace

// Class 11: method 0 writes the capabilities on `this` for the set being
// made (its version and server string set just before).
class LegacyGlobalObjects::CapabilitiesQuery final : public legacy::NativeHandler {
public:
    CapabilitiesQuery(const PlayerCapabilities& record, const platform::DeviceProfile& device)
        : m_record(record)
        , m_device(device)
    {
    }
    void call(legacy::NativeCall& call) override
    {
        if (call.id != 0 || !call.thisObject)
            return;
        fillCapabilities(call.thisObject, m_serverString, m_record, DeviceCapabilities(m_device, m_version));
    }
    // The server string of a set made for 'contentVersion'.
    std::string prepare(int32_t contentVersion)
    {
        m_version = contentVersion;
        m_serverString = formatServerString(m_record, DeviceCapabilities(m_device, contentVersion));
        return m_serverString;
    }

private:
    // Copies, so later changes to the caller's record or device do not show in sets made
    // afterwards.
    PlayerCapabilities m_record;
    platform::DeviceProfile m_device;
    int32_t m_version = 0;
    std::string m_serverString;
};

LegacyGlobalObjects::LegacyGlobalObjects(legacy::ScriptHeap& heap, std::unique_ptr<legacy::NativeCallPath> path,
    const PlayerCapabilities& record, const platform::DeviceProfile& device)
    : m_heap(heap)
    , m_path(std::move(path))
    , m_natives(*m_path, m_random)
    , m_query(std::make_unique<CapabilitiesQuery>(record, device))
{
    m_natives.table().bind(legacy::SystemObjects::kQueryClass, *m_query);
}

LegacyGlobalObjects::~LegacyGlobalObjects() = default;

LegacyObject* LegacyGlobalObjects::globalFor(const void* key, int32_t contentVersion)
{
    if (auto found = m_worlds.find(key); found != m_worlds.end())
        return found->second.global;
    World& world = m_worlds[key];
    world.serverString = m_query->prepare(contentVersion);
    // The heap's rules while the set is made: that content's version.
    const int32_t heapVersion = m_heap.contentVersion();
    // Set only for the build and put back after it, since the heap is shared with content of other
    // versions.
    m_heap.setContentVersion(contentVersion);
    // The flag decides, not an empty map: once forget has dropped the first set, asking for its
    // key again makes a new object instead of reusing the heap's own global.
    if (!m_heapGlobalUsed) {
        m_heapGlobalUsed = true;
        world.global = m_heap.global();
        m_errors = m_natives.makeGlobalObjects(m_heap);
    } else {
        world.global = m_heap.makeObject();
        legacy::ScriptHeap::GlobalScope scope(m_heap, world.global);
        // Each build replaces m_errors, so libraryErrors answers for the latest set.
        m_errors = m_natives.makeGlobalObjects(m_heap);
    }
    m_heap.setContentVersion(heapVersion);
    return world.global;
}

void LegacyGlobalObjects::forget(const void* key) { m_worlds.erase(key); }

std::vector<LegacyObject*> LegacyGlobalObjects::globals() const
{
    std::vector<LegacyObject*> all;
    for (const auto& [key, world] : m_worlds)
        all.push_back(world.global.get());
    return all;
}

LegacyObject* LegacyGlobalObjects::capabilitiesOf(LegacyObject* global)
{
    // objectMember passes null through, so a missing System needs no check of its own here.
    return objectMember(objectMember(global, "System"), "capabilities");
}

std::string LegacyGlobalObjects::serverStringOf(LegacyObject* global) const
{
    // Sets are keyed by context, so finding one by its global object means walking them.
    for (const auto& [key, world] : m_worlds)
        if (world.global.get() == global)
            return world.serverString;
    return {};
}

} // namespace coreplayer
