#pragma once
// The debugger's view of the legacy engine's objects: their ids, and the
// variable reports of their members.
//
// Ids: a legacy object gets an id the first time a report names it,
// index << 3 | 4 with indexes from 1 (the VM agent's ids carry tags 1 to 3,
// so the two never meet; 0 stays "no parent"). The object table maps the
// ids to the live objects: an object leaves it when it goes (the heap
// tells, and the debugger hears message 4 unless squelched) or when the
// tree lets its clip go, so an id of an object that went, or any word
// never handed out, is no object, and the table holds only what lives.
//
// Variable reports (while connected): with squelch on only "$version" is
// reported; a DontEnum member only with "enumerate_override" on. Strings
// and names go out as message 10 with their text, anything else as 28
// (numbers as doubles, Booleans as a byte, objects and clips by id, null
// and undefined with no value). A deletion is message 11 unless squelched.
//
// Registration (while connected): a clip is message 13 with its id and
// its slash path, then its members' reports; "_global" is 13 with id -2
// after the global object's members. An object the heap makes is message
// 3, and a clip that leaves the tree or an object with an id that goes
// message 4, both unless squelched (each id's 4 at most once).
//
// Watchpoints: a member's watch flags (low 16 bits) and tag (high 16) are
// the two words a debugger attaches to its slot; a name with a watch is in
// the watch table (names compared in any letter case unless the heap is
// case-sensitive), and a new member of a watched name takes the words of
// the member of that name the lookup finds on its object or a prototype
// (none: no watch). A store into a slot whose flags have the write bit
// while the table holds a name is a hit.
//
// reportAccessors walks an object and its prototypes (each once, at most
// the engine's prototype limit) and reports each getter property by
// calling its getter. A getter property that content of the running
// version cannot see (a member hidden in version 7, read by version-7
// code) is skipped and keeps its getter and setter: a debugger's read
// never changes the object.

#include "legacy/objects/MemberReports.h"
#include "legacy/objects/ScriptAtom.h"
#include "services/debugger/protocol/DebuggerMessages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace legacy {
class ScriptHeap;
} // namespace legacy

namespace services::debugger {

class LegacyReports final : public legacy::MemberReports {
public:
    static constexpr uint32_t kIdTag = 4;
    static constexpr const char* kVersionName = "$version";
    // The id "_global" is registered under (-2 as a word).
    static constexpr uint32_t kGlobalId = 0xFFFFFFFEu;

    struct Flags {
        bool connected = false;
        bool squelch = true;
        bool enumerateOverride = false;
    };
    using Send = std::function<void(uint32_t type, Record fields)>;

    // Installs itself as 'heap''s member listener until it goes.
    LegacyReports(legacy::ScriptHeap& heap, Send send, std::function<Flags()> flags);
    ~LegacyReports() override;
    LegacyReports(const LegacyReports&) = delete;
    LegacyReports& operator=(const LegacyReports&) = delete;

    legacy::ScriptHeap& heap() const { return m_heap; }
    // The object's id (given on first use); 0 for null.
    uint32_t idOf(legacy::ScriptObject* object);
    // The live object of an id handed out, else null.
    legacy::ScriptObject* objectOf(uint64_t id) const;
    // The objects the table holds now, and each of them in id order.
    size_t objectTableSize() const { return m_objects.size(); }
    std::vector<legacy::ScriptObject*> tableObjects() const;

    // A value's text for the debugger: an object's or a clip's id in
    // decimal, anything else as the engine converts it to text.
    std::string valueText(const legacy::ScriptAtom& value);
    // A value the debugger typed (type names in any letter case): "string"
    // the text; "number" the number it reads as ("Infinity", "-Infinity";
    // NaN for "NaN" or text that is no number); "boolean" true for "true" in
    // any letter case; "null"; any other type undefined.
    legacy::ScriptAtom makeValue(std::string_view type, std::string_view text);

    // One variable report (nothing when the flags hold it back).
    void sendVariable(uint32_t parent, std::string_view name, const legacy::ScriptAtom& value, uint32_t flags);
    // A report for each member of 'object' in slot order.
    void reportMembers(legacy::ScriptObject& object);
    // The getter properties' reports; the names skipped as hidden from the
    // running version.
    std::vector<std::string> reportAccessors(legacy::ScriptObject& object);

    // Message 13 for a clip (or the global object, 'id' kGlobalId) and its
    // members' reports.
    void clipPlaced(legacy::ScriptObject& clip, const std::string& path);
    void globalRegistered(legacy::ScriptObject& global);
    // Message 4 for an object the tree let go; it leaves the table.
    void objectRemoved(legacy::ScriptObject& object);

    static constexpr uint16_t kWatchWrite = 2;
    struct WatchAnswer {
        bool ok = false;
        uint16_t oldFlags = 0;
        uint16_t oldTag = 0;
    };
    // Sets the watch of member 'name' of the object with 'id' ('flags' 0
    // removes it); not ok for an object or member that is not there.
    WatchAnswer setWatch(uint32_t id, std::string_view name, uint16_t flags, uint16_t tag);
    bool watched(std::string_view name) const;
    uint32_t watchFor(legacy::ScriptObject& object, const legacy::ScriptString& name) const override;
    // Told of each hit (on the storing thread).
    void setWatchHit(std::function<void()> hit) { m_watchHit = std::move(hit); }

    void memberStored(legacy::ScriptObject& object, const legacy::ScriptVariable& slot) override;
    void memberDeleted(legacy::ScriptObject& object, const legacy::ScriptString* name) override;
    // Message 3.
    void objectMade(legacy::ScriptObject& object) override;
    // An object with an id goes: it leaves the table, and message 4 (none
    // while the heap itself ends).
    void objectGone(const legacy::ScriptObject& object) override;

private:
    bool reports(std::string_view name, uint32_t flags) const;
    // Connected and not squelched.
    bool reportsObjects() const;
    // A name as the watch table keys it.
    std::string watchKey(std::string_view name) const;
    // Takes 'object' out of the table; its id (0: it had none).
    uint32_t forget(const legacy::ScriptObject& object);
    // 4 for 'id' unless squelched.
    void sendRemoved(uint32_t id);

    legacy::ScriptHeap& m_heap;
    Send m_send;
    std::function<Flags()> m_flags;
    // The object table, both ways; indexes are handed out from 1 on.
    std::unordered_map<uint32_t, legacy::ScriptObject*> m_objects;
    std::unordered_map<const legacy::ScriptObject*, uint32_t> m_ids;
    uint32_t m_lastIndex = 0;
    bool m_walking = false;
    std::unordered_set<std::string> m_watched;
    std::function<void()> m_watchHit;
};

} // namespace services::debugger
