/*
 * Keeps key and value pairs in a hash map and stamps each with a rising number, which gives a
 * stable order when they are visited or written. Reading and putting share the same replace step.
 */
#include "services/telemetry/amf3/Amf3Dictionary.h"

#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Writer.h"

#include <algorithm>

namespace services::telemetry {

bool Amf3Dictionary::readEntries(Amf3Reader& reader)
{
    for (uint32_t i = 0; i < m_declaredCount; ++i) {
        if (!reader.available()) {
            // Pairs read before a failure stay in the dictionary.
            reader.setError(amf3::kNeedMoreData);
            return false;
        }
        Amf3Value key;
        Amf3Value value;
        if (!reader.readValue(key) || !reader.readValue(value)) {
            reader.setError(amf3::kBadData);
            return false;
        }
        // Removing first makes a repeated key take a new number: putting A, B, A leaves B with 1
        // and A with 2, so B comes out first. It must also precede the move, which empties the
        // local key.
        m_entries.remove(key);
        m_entries.put(std::move(key), Entry{std::move(value), m_nextOrder++});
    }
    return true;
}

std::vector<const Amf3Dictionary::Entries::Node*> Amf3Dictionary::ordered() const
{
    // These are pointers into the map, so a visitor must not remove entries while forEach() runs.
    std::vector<const Entries::Node*> nodes;
    nodes.reserve(m_entries.count());
    m_entries.forEachNode([&](const Entries::Node* node) { nodes.push_back(node); });
    std::sort(nodes.begin(), nodes.end(), [](const auto* a, const auto* b) { return a->value.order < b->value.order; });
    return nodes;
}

void Amf3Dictionary::writeEntries(Amf3Writer& writer) const
{
    forEach([&](const Amf3Value& key, const Amf3Value& value) {
        writer.writeValue(key);
        writer.writeValue(value);
    });
}

void Amf3Dictionary::put(const Amf3Value& key, const Amf3Value& value)
{
    m_entries.remove(key);
    m_entries.put(key, Entry{value, m_nextOrder++});
}

bool Amf3Dictionary::remove(const Amf3Value& key)
{
    return m_entries.remove(key);
}

bool Amf3Dictionary::get(const Amf3Value& key, Amf3Value& out)
{
    Entry* found = m_entries.get(key);
    // On a miss, out keeps its previous value.
    if (found)
        out = found->value;
    return found;
}

} // namespace services::telemetry
