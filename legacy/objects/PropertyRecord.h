#pragma once
// The record of a watched member or a getter/setter property, kept in its
// object's property table under the member's name: the watcher and its
// user data, the getter and the setter (all undefined when new), and the
// marks that stop a callback from running into itself (busy for content
// below version 7, a nesting depth from 7 on).

#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/RCScriptAtom.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace legacy {

struct PropertyRecord {
    // A callback runs while the depth is at most this.
    static constexpr uint8_t kMaxDepth = 64;

    // Stored through the owning object's barrier.
    RCScriptAtom watchCallback;
    RCScriptAtom watchUserData;
    RCScriptAtom getter;
    RCScriptAtom setter;
    uint8_t busyDepth = 0;
    bool busy = false;

    bool isMarked() const { return busy || busyDepth; }
    bool mayRun() const { return !busy && busyDepth <= kMaxDepth; }
    bool hasWatcher() const { return !watchCallback.isUndefined(); }
    void clearAccessors(KKgc::RCObject* holder)
    {
        getter.setUndefined(holder);
        setter.setUndefined(holder);
    }
    // Gives up every count the record holds (its table is going).
    void releaseAll()
    {
        watchCallback.release();
        watchUserData.release();
        getter.release();
        setter.release();
    }
};

// Marks a record busy (the rule of content below version 7) or one level
// deeper for the duration of a callback.
class PropertyRecordMark {
public:
    PropertyRecordMark(PropertyRecord& record, bool busy)
        : m_record(record)
        , m_busy(busy)
    {
        if (m_busy)
            m_record.busy = true;
        else
            ++m_record.busyDepth;
    }
    ~PropertyRecordMark()
    {
        if (m_busy)
            m_record.busy = false;
        else
            --m_record.busyDepth;
    }
    PropertyRecordMark(const PropertyRecordMark&) = delete;
    PropertyRecordMark& operator=(const PropertyRecordMark&) = delete;

private:
    PropertyRecord& m_record;
    bool m_busy;
};

// An object's property table: records by name, owned by the table; the
// records' words count what they hold and the owning object traces them. A record
// removed while a callback of it runs is kept until the table goes, so the
// callback's mark stays valid.
class PropertyTable {
public:
    static constexpr uint32_t kInitialCapacity = 16;
    PropertyTable() : m_table(kInitialCapacity) { }
    ~PropertyTable();
    PropertyTable(const PropertyTable&) = delete;
    PropertyTable& operator=(const PropertyTable&) = delete;

    PropertyRecord* find(const ScriptString* name, bool caseSensitive) const;
    // The record of 'name', made when there is none (null only when the
    // table may not grow).
    PropertyRecord* findOrMake(const ScriptString* name, bool caseSensitive);
    // A removed record gives up its counts, unless it is kept for a
    // running callback (then it keeps them until the table goes).
    void remove(const ScriptString* name, bool caseSensitive);
    // Every record, the kept ones too, gives up its counts (the object
    // that owns the table is going).
    void releaseAll();
    // Calls f(record) for every record, the removed ones still kept
    // included (a callback of one may still be running).
    template<class F>
    void forEach(F&& f) const
    {
        m_table.forEach([&](const ScriptString*, uintptr_t value) { f(*reinterpret_cast<const PropertyRecord*>(value)); });
        for (const auto& record : m_retired)
            f(*record);
    }

private:
    HeapScriptNameHashTable m_table;
    std::vector<std::unique_ptr<PropertyRecord>> m_retired;
};

} // namespace legacy
