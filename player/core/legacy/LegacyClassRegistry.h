#pragma once
// The classes registered for linkage names by Object.registerClass in one
// security context, and the clip property names of the legacy engine. A
// constructor remembers the last name it was registered under; removing an
// entry clears its constructor's name.

#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace coreplayer {

class LegacyClassRegistry {
public:
    // Removes any entry of 'name' (clearing its constructor's registration
    // name); with a constructor, adds name -> constructor.
    void registerClass(std::string_view name, LegacyObject* constructor);
    // The constructor for a linkage name: exact names for content with the
    // version-7 rules, else names in any letter case. Null when none.
    LegacyObject* find(std::string_view name, bool caseSensitive) const;
    // The name 'constructor' is registered under, empty when none.
    std::string registrationName(const LegacyObject* constructor) const;

private:
    std::unordered_map<std::string, legacy::ScriptObjectRoot> m_classes;
    // Keys only: each is held by its entry in m_classes.
    std::unordered_map<const LegacyObject*, std::string> m_names;
};

// "_x", "_y", ... "_ymouse" for 0 to 21; null past the end.
const char* clipPropertyName(int index);

} // namespace coreplayer
