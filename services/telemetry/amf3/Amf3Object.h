#pragma once
// Traited AMF3 objects.
//
// Amf3Object: the counted value of marker 10; it writes and reads its own
// members (the writer and reader handle the framing). Every object is also
// an Amf3PropertySource over its dynamic members, the interface through
// which an array takes the dynamic members of anything (a script object
// too).
//
// Amf3AnonymousObject: an object of a class the registry lacks: one value
// per member of its traits (none until read, written as null) and its
// dynamic members in order. Its traits belong to the reader's traits table
// or to whoever made them.
//
// Amf3RecordObject: the base of record classes (static traits, sealed,
// built on the stack for one write): never entered in a writer's object
// table, no dynamic members, members the class does not read are skipped.

#include "services/telemetry/amf3/Amf3Forward.h"
#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace services::telemetry {

class Amf3PropertySource {
public:
    virtual ~Amf3PropertySource() = default;
    // The next name (owned by the source until the next call); null at the
    // end, which starts the enumeration again.
    virtual const std::string* nextName() = 0;
    virtual void writeCurrentValue(Amf3Writer& writer) = 0;
};

class Amf3Object : public Amf3Counted, public Amf3PropertySource {
public:
    uint8_t marker() const override { return amf3::kObject; }
    virtual const Amf3Traits* traits() const = 0;
    virtual void writeSealedMembers(Amf3Writer& writer) = 0;
    // False when the class has no member 'name' (the reader skips its value).
    virtual bool readSealedMember(Amf3Reader& reader, std::string_view name) = 0;
    virtual const std::string* nextDynamicName() { return nullptr; }
    virtual void writeDynamicValue(Amf3Writer&) { }
    virtual bool readDynamicMember(Amf3Reader& reader, std::string_view name);
    virtual bool noReference() const { return false; }

    const std::string* nextName() override { return nextDynamicName(); }
    void writeCurrentValue(Amf3Writer& writer) override { writeDynamicValue(writer); }
};

class Amf3AnonymousObject final : public Amf3Object {
public:
    explicit Amf3AnonymousObject(const Amf3Traits* traits);
    ~Amf3AnonymousObject() override { dropHeld(); }

    const Amf3Traits* traits() const override { return m_traits; }
    void writeSealedMembers(Amf3Writer& writer) override;
    bool readSealedMember(Amf3Reader& reader, std::string_view name) override;
    const std::string* nextDynamicName() override;
    void writeDynamicValue(Amf3Writer& writer) override;
    bool readDynamicMember(Amf3Reader& reader, std::string_view name) override;

    // The value of member 'index' (kNone when never read or set).
    const Amf3Value& sealedValue(uint32_t index) const { return m_sealed[index]; }
    void setSealedValue(uint32_t index, Amf3Value value) { m_sealed[index] = std::move(value); }
    uint32_t dynamicCount() const { return uint32_t(m_dynamicNames.size()); }
    const std::string& dynamicName(uint32_t index) const { return m_dynamicNames[index]; }
    const Amf3Value& dynamicValue(uint32_t index) const { return m_dynamicValues[index]; }
    void addDynamic(std::string name, Amf3Value value);
    void clearDynamic();

private:
    void dropHeld() override;

    const Amf3Traits* m_traits;
    std::vector<Amf3Value> m_sealed;
    std::vector<std::string> m_dynamicNames;
    std::vector<Amf3Value> m_dynamicValues;
    int32_t m_iteration = -1;
};

class Amf3RecordObject : public Amf3Object {
public:
    bool readSealedMember(Amf3Reader&, std::string_view) override { return false; }
    bool noReference() const override { return true; }

private:
    void dropHeld() override { }
};

} // namespace services::telemetry
