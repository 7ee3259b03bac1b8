/*
 * Packs a script value into an item that can leave its worker, and unpacks it as an atom of the
 * receiving core. Undefined, numbers and booleans are handled here by value; everything else is
 * delegated to the object codec in both directions. makeMessageItem runs on the sending side and
 * materialize on the receiving side, with the item's kind deciding the path between them.
 */
#include "vm/exec/workers/MessageItem.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/workers/MessageObjectCodec.h"

namespace qorex {

namespace {

// Does not return, so callers may use the codec pointer right after their null check.
[[noreturn]] void throwNoCodec(OxmCore* core)
{
    core->errors().throwErrorV(BuiltinClassId::Error, kNotImplemented, core->strings().internConstantString("MessageItem"));
}

} // namespace

MessageItem MessageItem::integer(int32_t value)
{
    MessageItem item;
    item.m_kind = MessageItemKind::Integer;
    item.m_int = value;
    return item;
}

MessageItem MessageItem::number(double value)
{
    MessageItem item;
    item.m_kind = MessageItemKind::Double;
    item.m_double = value;
    return item;
}

MessageItem MessageItem::boolean(bool value)
{
    MessageItem item;
    item.m_kind = MessageItemKind::Boolean;
    // Booleans share the integer field, as 1 or 0; the kind tells them apart from integers.
    item.m_int = value ? 1 : 0;
    return item;
}

// The kind tag is what later tells a codec the native type behind the object pointer, so the two
// must match.
MessageItem MessageItem::shared(SharedItemKind kind, FixedHeapRCObject* object)
{
    MessageItem item;
    item.m_kind = MessageItemKind::Shared;
    item.m_sharedKind = kind;
    item.m_object = object;
    return item;
}

Atom MessageItem::materialize(OxmCore* core, MessageObjectCodec* codec, Toplevel* toplevel) const
{
    switch (m_kind) {
    case MessageItemKind::Undefined:
        return kUndefinedAtom;
    case MessageItemKind::Integer:
        return core->intToAtom(m_int);
    case MessageItemKind::Double:
        return core->doubleToAtom(m_double);
    case MessageItemKind::Boolean:
        return booleanAtom(m_int != 0);
    case MessageItemKind::Shared:
        break;
    }
    // Only shared items get here; the primitive kinds have returned and work with a null codec.
    if (!codec)
        throwNoCodec(core);
    return codec->decode(core, toplevel, *this);
}

// Tests the atom's tag, not its numeric value: a 3 held as a boxed double travels as Double, one
// held as an integer atom as Integer.
MessageItem makeMessageItem(OxmCore* core, Atom value, MessageObjectCodec* codec, Toplevel* toplevel)
{
    if (value == kUndefinedAtom)
        return MessageItem();
    if (isIntegerAtom(value))
        return MessageItem::integer(integerAtomValue(value));
    if (isDoubleAtom(value))
        return MessageItem::number(boxedDoubleValue(value));
    if (isBooleanAtom(value))
        return MessageItem::boolean(value == kTrueAtom);
    if (!codec)
        throwNoCodec(core);
    return codec->encode(core, toplevel, value);
}

} // namespace qorex
