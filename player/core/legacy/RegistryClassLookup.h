#pragma once
// The AMF0 codec's view of one security context's class registry: a typed
// object's class name finds its constructor under the letter-case rule of
// the content (exact names with the version-7 rules, else any case), and a
// constructor gives the name it was registered under.

#include "legacy/amf0/Amf0Writer.h"
#include "player/core/legacy/LegacyClassRegistry.h"

#include <string>
#include <string_view>

namespace coreplayer {

class RegistryClassLookup final : public legacy::Amf0ClassLookup {
public:
    RegistryClassLookup(const LegacyClassRegistry& registry, bool caseSensitive)
        : m_registry(registry)
        , m_caseSensitive(caseSensitive)
    {
    }
    legacy::ScriptObject* constructorFor(std::string_view name) const override { return m_registry.find(name, m_caseSensitive); }
    std::string registeredName(const legacy::ScriptObject* constructor) const override
    {
        return m_registry.registrationName(constructor);
    }

private:
    const LegacyClassRegistry& m_registry;
    bool m_caseSensitive;
};

} // namespace coreplayer
