#pragma once
// The legacy engine's world of global objects the capabilities query needs:
// `_global` with "NaN", "Infinity" and System, whose "capabilities"
// carries the defaults and then the query's members. Built once in the
// heap it is given; the server string is formatted when it is built.

#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <string>

namespace coreplayer {

class LegacyGlobalObjects {
public:
    LegacyGlobalObjects(legacy::ScriptHeap& heap, const PlayerCapabilities& record, const DeviceCapabilities& device);

    LegacyObject* global() const { return m_global; }
    const std::string& serverString() const { return m_serverString; }
    // _global.System.capabilities, or null when content replaced either.
    LegacyObject* capabilities() const;

private:
    std::string m_serverString;
    legacy::ScriptObjectRoot m_global;
};

} // namespace coreplayer
