#pragma once
// The legacy engine's global objects of one player, one set for each
// security context, made by the built-in classes (LegacyNatives) on first
// ask: TVnative, TVconstructor, Object, Function, NaN, Infinity, System
// with its capabilities, NetConnection, SharedObject and the library's
// bindings (Date among them). The first context's set is the heap's
// `_global`; every other is an object of its own, made with the heap's
// `_global` switched to it, and held here.
//
// The capabilities query (class 11 method 0) is served here: called once
// on System.capabilities when a set is made, it writes the capability
// record and the device's facts as content of that context's version sees
// them, with the server string formatted for that version.

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace legacy { class LegacyCarriers; }

namespace coreplayer {

class LegacyGlobalObjects {
public:
    // 'path' is how the natives call back into script.
    LegacyGlobalObjects(legacy::ScriptHeap& heap, std::unique_ptr<legacy::NativeCallPath> path,
        const PlayerCapabilities& record, const platform::DeviceProfile& device);
    ~LegacyGlobalObjects();
    LegacyGlobalObjects(const LegacyGlobalObjects&) = delete;
    LegacyGlobalObjects& operator=(const LegacyGlobalObjects&) = delete;

    // The heap the sets live in.
    legacy::ScriptHeap& heap() { return m_heap; }
    // The class table, for the player's classes to bind their rows.
    legacy::NativeClassTable& table() { return m_natives.table(); }
    // Serves the row of 'classId' with 'handler' (null: nothing answers)
    // through the table's forwarding handler, so that functions made of the
    // row while the handler lived do nothing once it is gone. The one way
    // the player's own classes reach the table.
    void serve(uint32_t classId, legacy::NativeHandler* handler) { table().serve(classId, handler); }
    legacy::NativeCallPath& callPath() { return *m_path; }
    // What answers, as VM values cross to this heap, for the VM objects
    // that stand for legacy ones (display objects for their clips, the
    // objects of the carrier classes): set by the session that plays on the
    // player (not owned), null when none.
    void setCarriers(const legacy::LegacyCarriers* carriers) { m_carriers = carriers; }
    const legacy::LegacyCarriers* carriers() const { return m_carriers; }

    // The global objects of the context 'key' (any pointer the caller keeps
    // for one context; null for a player without contexts), made on first
    // ask for content of 'contentVersion'.
    LegacyObject* globalFor(const void* key, int32_t contentVersion);
    // Whether a set was made for 'key'.
    bool has(const void* key) const { return m_worlds.count(key) != 0; }
    // The global object of every set made (the heap's `_global` among them).
    std::vector<LegacyObject*> globals() const;
    // Lets the set of 'key' go (its context is gone); the first set stays
    // the heap's `_global`.
    void forget(const void* key);

    // _global.System.capabilities of a set, or null when content replaced either.
    static LegacyObject* capabilitiesOf(LegacyObject* global);
    // The server string the query wrote on a set's capabilities (empty
    // for an object that is no set of this player's).
    std::string serverStringOf(LegacyObject* global) const;
    // The library lines that could not be applied (none unless the
    // library is broken).
    const std::vector<legacy::LibraryError>& libraryErrors() const { return m_errors; }

private:
    class CapabilitiesQuery;
    struct World {
        legacy::ScriptObjectRoot global;
        std::string serverString;
    };

    legacy::ScriptHeap& m_heap;
    std::unique_ptr<legacy::NativeCallPath> m_path;
    const legacy::LegacyCarriers* m_carriers = nullptr;
    base::FastRandomState m_random;
    legacy::LegacyNatives m_natives;
    std::unique_ptr<CapabilitiesQuery> m_query;
    std::map<const void*, World> m_worlds;
    // The heap's own `_global` went to a set already.
    bool m_heapGlobalUsed = false;
    std::vector<legacy::LibraryError> m_errors;
};

} // namespace coreplayer
