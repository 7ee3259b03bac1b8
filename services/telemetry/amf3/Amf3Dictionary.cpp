#include "services/telemetry/amf3/Amf3Dictionary.h"

#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Writer.h"

namespace services::telemetry {

bool Amf3Dictionary::readEntries(Amf3Reader& reader)
{
    for (uint32_t i = 0; i < m_declaredCount; ++i) {
        if (!reader.available()) {
            reader.setError(amf3::kNeedMoreData);
            return false;
        }
        Amf3Value key;
        Amf3Value value;
        if (!reader.readValue(key) || !reader.readValue(value)) {
            reader.setError(amf3::kBadData);
            return false;
        }
        m_entries.remove(key);
        m_entries.put(std::move(key), std::move(value));
    }
    return true;
}

void Amf3Dictionary::writeEntries(Amf3Writer& writer) const
{
    m_entries.forEach([&](const Amf3Value& key, const Amf3Value& value) {
        writer.writeValue(key);
        writer.writeValue(value);
    });
}

void Amf3Dictionary::put(const Amf3Value& key, const Amf3Value& value)
{
    m_entries.remove(key);
    m_entries.put(key, value);
}

bool Amf3Dictionary::remove(const Amf3Value& key)
{
    return m_entries.remove(key);
}

bool Amf3Dictionary::get(const Amf3Value& key, Amf3Value& out)
{
    Amf3Value* found = m_entries.get(key);
    if (found)
        out = *found;
    return found;
}

} // namespace services::telemetry
