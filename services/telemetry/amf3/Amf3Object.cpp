/*
 * Keeps and replays the members of AMF3 objects whose traits come with no class of their own.
 * Sealed values sit in one slot per traits member and are found by name when read; dynamic members
 * fill two parallel arrays, names and values, that must change together. A writer walks the
 * dynamic part by alternating nextDynamicName and writeDynamicValue, which share the cursor
 * m_iteration.
 */
#include "services/telemetry/amf3/Amf3Object.h"

#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Writer.h"

namespace services::telemetry {

Amf3StaticTraits::Amf3StaticTraits(std::string className, std::initializer_list<const char*> members, Factory factory)
    : m_className(std::move(className)), m_factory(factory)
{
    for (const char* member : members)
        m_members.emplace_back(member);
}

Amf3Object* Amf3AnonymousTraits::createInstance(Amf3Context*) const
{
    return new Amf3AnonymousObject(this);
}

bool Amf3Object::readDynamicMember(Amf3Reader& reader, std::string_view)
{
    return reader.skipValue();
}

Amf3AnonymousObject::Amf3AnonymousObject(const Amf3Traits* traits) : m_traits(traits), m_sealed(traits->memberCount()) { }

void Amf3AnonymousObject::dropHeld()
{
    // Moved out first: a release may reach this object again through its
    // group, which ignores it while the group is destroyed.
    std::vector<Amf3Value> sealed = std::move(m_sealed);
    std::vector<Amf3Value> dynamicValues = std::move(m_dynamicValues);
    m_sealed.clear();
    m_dynamicValues.clear();
    m_dynamicNames.clear();
}

void Amf3AnonymousObject::writeSealedMembers(Amf3Writer& writer)
{
    for (const Amf3Value& value : m_sealed)
        writer.writeValue(value);
}

bool Amf3AnonymousObject::readSealedMember(Amf3Reader& reader, std::string_view name)
{
    for (uint32_t i = 0; i < m_sealed.size(); ++i) {
        const std::string* member = m_traits->memberName(i);
        if (member && *member == name) {
            Amf3Value value;
            if (reader.readValue(value))
                m_sealed[i] = std::move(value);
            // True even when the read failed: the name was found and the reader keeps the error.
            // False would mean that the value is still unread.
            return true;
        }
    }
    return false;
}

// With two names the calls give index 0, index 1, then null, which puts the cursor back to -1 for
// another walk.
const std::string* Amf3AnonymousObject::nextDynamicName()
{
    if (m_iteration + 1 < int32_t(m_dynamicNames.size()))
        return &m_dynamicNames[size_t(++m_iteration)];
    m_iteration = -1;
    return nullptr;
}

void Amf3AnonymousObject::writeDynamicValue(Amf3Writer& writer)
{
    if (m_iteration >= 0)
        writer.writeValue(m_dynamicValues[size_t(m_iteration)]);
}

bool Amf3AnonymousObject::readDynamicMember(Amf3Reader& reader, std::string_view name)
{
    if (!m_traits->isDynamic())
        return reader.skipValue();
    // Name and slot are added before the read, so both arrays keep the same length even if it
    // fails.
    m_dynamicNames.emplace_back(name);
    m_dynamicValues.emplace_back();
    Amf3Value& slot = m_dynamicValues.back();
    reader.readValue(slot);
    return true;
}

void Amf3AnonymousObject::clearDynamic()
{
    // The old values are released on return, once the object is empty and its cursor reset.
    std::vector<Amf3Value> values = std::move(m_dynamicValues);
    m_dynamicValues.clear();
    m_dynamicNames.clear();
    m_iteration = -1;
}

void Amf3AnonymousObject::addDynamic(std::string name, Amf3Value value)
{
    m_dynamicNames.push_back(std::move(name));
    m_dynamicValues.push_back(std::move(value));
}

} // namespace services::telemetry
