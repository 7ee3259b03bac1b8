#pragma once
// The Boolean clip members ("tabEnabled", "tabChildren", "useHandCursor")
// that a script display object keeps for a node without a TV1/TV2 clip
// object. SObject::getClipBooleanProperty reads them through the hooks.

#include <cstdint>
#include <string_view>

namespace coreplayer {

class ClipMemberPeer {
public:
    static constexpr int8_t kUnset = -1;
    virtual ~ClipMemberPeer() = default;
    // 1 or 0 when stored, kUnset otherwise.
    virtual int8_t clipMember(std::string_view name) const = 0;
};

} // namespace coreplayer
