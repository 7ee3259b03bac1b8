#pragma once
// The legacy engine's world of global objects as far as the facade can hold
// it: `_global` with "NaN", "Infinity" and System, whose "capabilities"
// carries the defaults and then the query's members. Built once; the server
// string is formatted when it is built.

#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <string>

namespace coreplayer {

class LegacyObjects;

class LegacyGlobalObjects {
public:
    LegacyGlobalObjects(LegacyObjects& legacy, const PlayerCapabilities& record, const DeviceCapabilities& device);

    LegacyObjects& legacy() const { return m_legacy; }
    LegacyObject* global() const { return m_global; }
    const std::string& serverString() const { return m_serverString; }
    // _global.System.capabilities, or null when content replaced either.
    LegacyObject* capabilities() const;

private:
    LegacyObjects& m_legacy;
    std::string m_serverString;
    legacy::ScriptObjectRoot m_global;
};

} // namespace coreplayer
