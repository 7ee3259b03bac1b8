#pragma once
// Class descriptions of AMF3 objects: a class name, member names in order
// and whether dynamic members follow.
//
// - Amf3StaticTraits: a record class's own description (static data,
//   sealed); it makes an object of the class when the class reads (the
//   factory given), none otherwise.
// - Amf3RegisteredTraits: what the reader makes for a class found in the
//   registry: the names as sent, the registered class's name and objects.
// - Amf3AnonymousTraits: what the reader makes for any other class; its
//   objects are Amf3AnonymousObject.

#include "services/telemetry/amf3/Amf3Forward.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace services::telemetry {

class Amf3Traits {
public:
    Amf3Traits() = default;
    virtual ~Amf3Traits() = default;
    Amf3Traits(const Amf3Traits&) = delete;
    Amf3Traits& operator=(const Amf3Traits&) = delete;

    // A new object of this class (count 0), or null.
    virtual Amf3Object* createInstance(Amf3Context* context) const = 0;
    virtual std::string_view className() const = 0;
    virtual uint32_t memberCount() const = 0;
    // Null outside 0 ... memberCount() - 1.
    virtual const std::string* memberName(uint32_t index) const = 0;
    virtual bool isDynamic() const = 0;
    // Traits that a writer counts but never refers back to.
    virtual bool noReference() const { return false; }
    virtual void addMemberName(std::string name) = 0;
};

class Amf3StaticTraits final : public Amf3Traits {
public:
    using Factory = Amf3Object* (*)(Amf3Context*);
    Amf3StaticTraits(std::string className, std::initializer_list<const char*> members, Factory factory = nullptr);
    // Member names known only at run time.
    Amf3StaticTraits(std::string className, std::vector<std::string> members)
        : m_className(std::move(className)), m_members(std::move(members)), m_factory(nullptr) { }

    Amf3Object* createInstance(Amf3Context* context) const override { return m_factory ? m_factory(context) : nullptr; }
    std::string_view className() const override { return m_className; }
    uint32_t memberCount() const override { return uint32_t(m_members.size()); }
    const std::string* memberName(uint32_t index) const override { return index < m_members.size() ? &m_members[index] : nullptr; }
    bool isDynamic() const override { return false; }
    void addMemberName(std::string) override { }

private:
    std::string m_className;
    std::vector<std::string> m_members;
    Factory m_factory;
};

// What the reader made of inline traits: the member names as sent (up to
// the count declared) and the dynamic flag.
class Amf3ReadTraits : public Amf3Traits {
public:
    Amf3ReadTraits(uint32_t declaredCount, bool dynamic) : m_declaredCount(declaredCount), m_dynamic(dynamic) { }

    uint32_t memberCount() const override { return uint32_t(m_names.size()); }
    const std::string* memberName(uint32_t index) const override { return index < m_names.size() ? &m_names[index] : nullptr; }
    bool isDynamic() const override { return m_dynamic; }
    void addMemberName(std::string name) override
    {
        if (m_names.size() < m_declaredCount)
            m_names.push_back(std::move(name));
    }

private:
    uint32_t m_declaredCount;
    bool m_dynamic;
    std::vector<std::string> m_names;
};

class Amf3RegisteredTraits final : public Amf3ReadTraits {
public:
    Amf3RegisteredTraits(const Amf3Traits* registered, uint32_t declaredCount, bool dynamic)
        : Amf3ReadTraits(declaredCount, dynamic), m_registered(registered) { }

    Amf3Object* createInstance(Amf3Context* context) const override { return m_registered->createInstance(context); }
    std::string_view className() const override { return m_registered->className(); }

private:
    const Amf3Traits* m_registered;
};

class Amf3AnonymousTraits final : public Amf3ReadTraits {
public:
    Amf3AnonymousTraits(std::string className, uint32_t declaredCount, bool dynamic)
        : Amf3ReadTraits(declaredCount, dynamic), m_className(std::move(className)) { }

    Amf3Object* createInstance(Amf3Context* context) const override;
    std::string_view className() const override { return m_className; }

private:
    std::string m_className;
};

} // namespace services::telemetry
