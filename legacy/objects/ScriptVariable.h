#pragma once
// One member slot of a legacy object: its value, the two 16-bit values a
// connected debugger attaches (0 otherwise), its interned name (null: an
// empty slot, never used or deleted) and its 16 attribute bits.
//
// Attribute bits: 0x0001 DontEnum, 0x0002 DontDelete, 0x0004 ReadOnly,
// 0x0008 / 0x0010 a shared object's member changed / sent (the AMF0 codec's),
// 0x0020 made in an activation object, 0x0080 hidden below version 6,
// 0x0100 removed by every plain store, 0x0200 made by addProperty, 0x0400
// hidden in version 6, 0x0800 has a record in the object's property table,
// 0x1000 / 0x2000 / 0x4000 hidden in version 7 / 8 / 9. Every version bit
// also hides the member below version 6; from version 10 on they hide
// nothing.

#include "legacy/objects/RCScriptAtom.h"

#include <cstdint>

namespace legacy {

struct ScriptVariable {
    static constexpr uint16_t kDontEnum = 0x0001;
    static constexpr uint16_t kDontDelete = 0x0002;
    static constexpr uint16_t kReadOnly = 0x0004;
    // A shared object's member: changed, sent to the server.
    static constexpr uint16_t kSharedChanged = 0x0008;
    static constexpr uint16_t kSharedSent = 0x0010;
    static constexpr uint16_t kActivation = 0x0020;
    static constexpr uint16_t kHiddenBelow6 = 0x0080;
    static constexpr uint16_t kRemovedByStore = 0x0100;
    static constexpr uint16_t kMadeByAddProperty = 0x0200;
    static constexpr uint16_t kHiddenIn6 = 0x0400;
    static constexpr uint16_t kHasPropertyRecord = 0x0800;
    static constexpr uint16_t kHiddenIn7 = 0x1000;
    static constexpr uint16_t kHiddenIn8 = 0x2000;
    static constexpr uint16_t kHiddenIn9 = 0x4000;
    static constexpr uint16_t kVersionBits = kHiddenBelow6 | kHiddenIn6 | kHiddenIn7 | kHiddenIn8 | kHiddenIn9;

    // Stored through its object's barrier (value.set(object, ...)).
    RCScriptAtom value;
    uint32_t annotation = 0;
    const ScriptString* name = nullptr;
    uint16_t attributes = 0;

    bool isEmpty() const { return !name; }
    uint16_t flags() const { return attributes; }
    void addFlags(uint16_t bits) { attributes |= bits; }
    void clearFlags(uint16_t bits) { attributes &= uint16_t(~bits); }
    // The name as a name value; undefined for an empty slot.
    ScriptAtom nameAtom() const;
    // Empties the slot (undefined value, no name, no attributes) without
    // touching a count: for a slot whose value moved or was released.
    void clear() { *this = ScriptVariable(); }
};

// The object model's rule (prototype reads, the interpreter's lookups):
// whether a member with 'attributes' is visible to content of 'version'.
constexpr bool isVisibleToVersion(uint16_t attributes, int32_t version)
{
    if (version >= 10)
        return true;
    if (version < 6)
        return !(attributes & ScriptVariable::kVersionBits);
    switch (version) {
    case 6: return !(attributes & ScriptVariable::kHiddenIn6);
    case 7: return !(attributes & ScriptVariable::kHiddenIn7);
    case 8: return !(attributes & ScriptVariable::kHiddenIn8);
    default: return !(attributes & ScriptVariable::kHiddenIn9);
    }
}

// The player's member lookup, case-insensitive names: 0x0100 only up to
// version 5, 0x0080 from 6, 0x0400 from 7, 0x1000 from 8, 0x2000 from 9,
// 0x4000 from 10. 'version' 0 (no running context) sees all but 0x0100.
constexpr bool isVisibleToLookup(uint16_t attributes, int32_t version)
{
    const bool noContext = version == 0;
    if ((attributes & ScriptVariable::kRemovedByStore) && (noContext || version > 5))
        return false;
    if (noContext)
        return true;
    return !((attributes & ScriptVariable::kHiddenBelow6) && version <= 5)
        && !((attributes & ScriptVariable::kHiddenIn6) && version <= 6)
        && !((attributes & ScriptVariable::kHiddenIn7) && version <= 7)
        && !((attributes & ScriptVariable::kHiddenIn8) && version <= 8)
        && !((attributes & ScriptVariable::kHiddenIn9) && version <= 9);
}

// The same lookup with case-sensitive names tests only 0x1000, 0x2000 and
// 0x4000 (no context: all visible).
constexpr bool isVisibleToCaseSensitiveLookup(uint16_t attributes, int32_t version)
{
    if (version == 0)
        return true;
    return !((attributes & ScriptVariable::kHiddenIn7) && version <= 7)
        && !((attributes & ScriptVariable::kHiddenIn8) && version <= 8)
        && !((attributes & ScriptVariable::kHiddenIn9) && version <= 9);
}

// The same name: the same pointer, or with 'caseSensitive' clear the same
// case-insensitive identity.
inline bool sameName(const ScriptString* a, const ScriptString* b, bool caseSensitive)
{
    return a == b || (!caseSensitive && a && b && a->caseless && a->caseless == b->caseless);
}

} // namespace legacy
