#pragma once
// The change list of a remote shared object whose data are VM values: for
// each changed name whose value is not a Function, the name is marked sent
// and an event is appended: its type (10 for a value that is null or
// undefined, a removal; 3 for a change), a u32 body length patched once
// the body is written, the name as a u16-length UTF-8 text and, for a
// change, the value.

#include "legacy/formats/Amf0Stream.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <functional>

namespace qorex {

class String;
class Amf0AtomWriter;

class ScriptChangeSource {
public:
    // The changed names, in the order they changed; null for an entry no
    // longer valid (the name was dropped).
    virtual uint32_t changedCount() const = 0;
    virtual String* changedName(uint32_t index) const = 0;
    virtual Atom currentValue(String* name) const = 0;
    virtual void markSent(String* name) = 0;

protected:
    ~ScriptChangeSource() = default;
};

// Appends the events: 'names' writes each name, 'writeValue' a value in
// the owner's encoding. True when at least one was written.
bool writeScriptChangeList(ScriptChangeSource& source, legacy::Amf0Stream& stream, Amf0AtomWriter& names,
    const std::function<void(Atom)>& writeValue);

} // namespace qorex
