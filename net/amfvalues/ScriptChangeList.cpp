/*
 * Walks the source's changed names once and appends an event for each one that has a value to
 * send. Both 'names' and 'writeValue' must append to this same stream, since the body length is
 * taken from its position.
 */
#include "net/amfvalues/ScriptChangeList.h"

#include "net/amfvalues/Amf0AtomWriter.h"
#include "vm/builtins/amf3/Amf3Types.h"

namespace qorex {

namespace {

constexpr uint8_t kChangeEvent = 3;
constexpr uint8_t kRemoveEvent = 10;

} // namespace

bool writeScriptChangeList(ScriptChangeSource& source, legacy::Amf0Stream& stream, Amf0AtomWriter& names,
    const std::function<void(Atom)>& writeValue)
{
    bool any = false;
    for (uint32_t i = 0; i < source.changedCount() && !stream.failed(); ++i) {
        String* name = source.changedName(i);
        if (!name)
            continue;
        const Atom value = source.currentValue(name);
        if (isFunctionValue(value))
            continue;
        source.markSent(name);
        const bool removal = isNullOrUndefinedAtom(value);
        stream.writeU8(removal ? kRemoveEvent : kChangeEvent);
        const uint64_t lengthAt = stream.position();
        stream.writeU32(0);
        names.writeUtf(name);
        if (!removal)
            writeValue(value);
        // The length field leaves out its own 4 bytes: removing "ab" writes 2 + 2 bytes of name,
        // so 4 is stored.
        stream.patchU32(lengthAt, uint32_t(stream.position() - lengthAt - 4));
        any = true;
    }
    return any;
}

} // namespace qorex
