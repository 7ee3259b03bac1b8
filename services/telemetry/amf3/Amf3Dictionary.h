#pragma once
// Amf3Dictionary: the pairs of marker 17, keyed by Amf3Value's hash and
// equality (the integer 1 and the double 1.0 are two keys; undefined and
// null one). Keys and values are owned copies; putting a key equal to one
// present replaces that entry, key included (it then counts as put last).
// Weak keys are carried, not acted on. Entries go out in the order they
// were put, whatever the addresses of object keys: the same dictionary
// always writes the same bytes.

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Value.h"
#include "services/telemetry/tables/ChainedMap.h"

#include <cstdint>
#include <vector>

namespace services::telemetry {

struct ValueKey {
    using Key = Amf3Value;
    static uint32_t hash(const Key& key) { return key.hash(); }
    static bool equal(const Key& a, const Key& b) { return a.equals(b); }
    static void destroy(Key&) { }
};

class Amf3Dictionary : public Amf3Counted {
public:
    static constexpr uint32_t kInitialBuckets = 128;

    Amf3Dictionary(uint32_t declaredCount, bool weakKeys) : m_declaredCount(declaredCount), m_weakKeys(weakKeys), m_entries(kInitialBuckets) { }
    ~Amf3Dictionary() override { dropHeld(); }

    uint8_t marker() const override { return amf3::kDictionary; }
    uint32_t entryCount() const { return m_entries.count(); }
    uint32_t declaredCount() const { return m_declaredCount; }
    bool weakKeys() const { return m_weakKeys; }
    // The declared number of entries; stops at the first failed read.
    bool readEntries(Amf3Reader& reader);
    void writeEntries(Amf3Writer& writer) const;
    void put(const Amf3Value& key, const Amf3Value& value);
    bool remove(const Amf3Value& key);
    bool has(const Amf3Value& key) { return m_entries.get(key); }
    bool get(const Amf3Value& key, Amf3Value& out);
    void clear() { m_entries.clear(); }
    // visit(key, value) for every entry in the order they were put.
    template<class Visit>
    void forEach(Visit visit) const
    {
        for (const auto* node : ordered())
            visit(node->key, node->value.value);
    }

private:
    struct Entry {
        Amf3Value value;
        uint64_t order;
    };
    using Entries = ChainedMap<ValueKey, Entry>;
    std::vector<const Entries::Node*> ordered() const;
    void dropHeld() override { m_entries.clear(); }

    uint32_t m_declaredCount;
    bool m_weakKeys;
    uint64_t m_nextOrder = 0;
    Entries m_entries;
};

} // namespace services::telemetry
