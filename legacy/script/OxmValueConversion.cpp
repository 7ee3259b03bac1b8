/*
 * Two small recursive converters, one for each direction, do the copying, and each keeps a table
 * from source object to copy for the length of one public call. An object is entered in its table
 * before its members are visited, which is what ends cycles and preserves sharing. Both sides are
 * garbage collected, so copies are also kept reachable while the recursion runs: by roots on the
 * legacy side and by a VM array on the other. The primitive-only conversion uses neither table nor
 * recursion.
 */
#include "legacy/script/OxmValueConversion.h"

#include "legacy/objects/DateObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ScriptVariable.h"
#include "base/vmpi/VMPITime.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace legacy {

using namespace qorex;

namespace {

// The largest time a Date holds, in milliseconds either side of 1970.
constexpr double kMaxDateMilliseconds = 8.64e15;

ScriptAtom legacyString(ScriptHeap& heap, String* string)
{
    StringUtf8Copy text(string);
    ScriptAtom out;
    out.setString(heap, std::string_view(text.data(), size_t(text.length())));
    return out;
}

// A null answer from the string table becomes the empty string, so callers get a string atom and
// have no failure to test for.
Atom vmString(OxmCore* core, const ScriptString* string)
{
    String* made = core->strings().newStringUTF8(string->text.data(), int32_t(string->text.size()));
    return made ? made->toAtom() : core->strings().internConstantString("")->toAtom();
}

// VM to legacy: one table of the objects copied so far.
class ToLegacy {
public:
    explicit ToLegacy(const OxmBridge& bridge)
        : m_bridge(bridge)
    {
    }

    ScriptAtom convert(Atom atom)
    {
        ScriptAtom out;
        if (isNullAtom(atom)) {
            out.setNull();
        } else if (atom == kUndefinedAtom) {
            out.setUndefined();
        } else if (isBooleanAtom(atom)) {
            out.setBoolean(atom == kTrueAtom);
        } else if (isNumberAtom(atom)) {
            out.setNumber(m_bridge.heap, numberAtomValue(atom));
        } else if (isStringAtom(atom)) {
            out = legacyString(m_bridge.heap, atomPointer<String>(atom));
        } else if (isObjectAtom(atom)) {
            out = convertObject(atomPointer<OxmObject>(atom));
        }
        // Namespaces and any other atom: undefined.
        return out;
    }

private:
    ScriptAtom convertObject(OxmObject* object)
    {
        ScriptAtom out;
        // The carriers are asked before the table and before anything is copied, so an object they
        // answer for never enters m_copies and its members are not enumerated.
        if (m_bridge.carriers && m_bridge.carriers->legacyValueOf(m_bridge.toplevel, object, out))
            return out;
        if (auto known = m_copies.find(object); known != m_copies.end())
            return ScriptAtom::object(known->second.get());
        OxmCore* core = m_bridge.toplevel->core();
        core->stackOverflowCheck();
        ScriptObject* copy = m_bridge.heap.makeObject();
        // Entering the copy before its members are read is what ends a cycle: for an object whose
        // member "self" is itself, the inner convert finds this entry and stores the same copy.
        // The root also keeps the copy alive while nested conversions allocate on the legacy heap.
        m_copies.emplace(object, ScriptObjectRoot(copy));
        // Enumeration starts from index 0, and an index that is not positive ends it.
        for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
            const Atom value = object->nextValue(index);
            StringUtf8Copy name(enumeratedNameString(core, object->nextName(index)));
            // The member is converted before the store, so the copy's slots
            // are not held across the recursion.
            const ScriptAtom member = convert(value);
            copy->setMemberByName(std::string_view(name.data(), size_t(name.length())), member);
        }
        return ScriptAtom::object(copy);
    }

    const OxmBridge& m_bridge;
    std::unordered_map<OxmObject*, ScriptObjectRoot> m_copies;
};

// Legacy to VM: the copies by source object; every copy is also held in a
// VM Array, so that the collector sees what the conversion made.
class ToOxm {
public:
    explicit ToOxm(const OxmBridge& bridge)
        : m_bridge(bridge)
        , m_core(bridge.toplevel->core())
        , m_made(newAmf3Array(bridge.toplevel, 16))
    {
    }

    Atom convert(const ScriptAtom& value)
    {
        switch (value.typeCode()) {
        case ScriptAtom::kIntegerType:
        case ScriptAtom::kNumberType:
            return m_core->doubleToAtom(value.numberValue());
        case ScriptAtom::kStringType:
        case ScriptAtom::kNameType:
            return vmString(m_core, value.stringRep());
        case ScriptAtom::kNullType:
            return kNullObjectAtom;
        case ScriptAtom::kBooleanType:
            return value.booleanValue() ? kTrueAtom : kFalseAtom;
        case ScriptAtom::kObjectType:
            // An object-typed value without an object pointer becomes undefined, not null.
            if (ScriptObject* object = value.objectValue())
                return convertObject(object);
            return kUndefinedAtom;
        default:
            return kUndefinedAtom;
        }
    }

private:
    // Records a copy in both places at once: the map answers when the source is met again, and the
    // array keeps the copy reachable for the collector. Every VM object made here must pass
    // through it.
    Atom remember(ScriptObject* source, Atom made)
    {
        m_copies.emplace(source, made);
        m_made->push(&made, 1);
        return made;
    }

    Atom convertObject(ScriptObject* object)
    {
        if (auto known = m_copies.find(object); known != m_copies.end())
            return known->second;
        m_core->stackOverflowCheck();
        Toplevel* top = m_bridge.toplevel;
        // Dates are handled first and return at once, so members stored on a legacy Date are not
        // carried over.
        if (object->kind() == ScriptObject::kDateKind) {
            double time = dateTimeOf(object).value_or(VMPI_getDateMilliseconds());
            // A time of 1234.9 becomes 1234, and -0.5 truncates to -0, which adding 0 turns into
            // +0. A time of 1e16 is beyond the limit and becomes NaN, as do the infinities.
            if (!std::isfinite(time) || std::fabs(time) > kMaxDateMilliseconds)
                time = std::nan("");
            else
                time = std::trunc(time) + 0; // -0 becomes +0
            ClassClosure* date = top->getBuiltinClass(BuiltinClassId::Date);
            // The first entry is the receiver and is not counted, hence the count of 1 for an
            // array of two.
            Atom argv[2] = { date->atom(), m_core->doubleToAtom(time) };
            return remember(object, date->construct(1, argv));
        }
        OxmObject* made = object->isArray() ? static_cast<OxmObject*>(newAmf3Array(top, 0))
                                            : ClassClosure::newInstanceObject(top->objectClass());
        // This must come before the member loop: a member that leads back to 'object' then
        // resolves to 'made', where otherwise the recursion would go on until the stack check
        // raised its error.
        remember(object, made->atom());
        // The members by index: a store made while converting (a getter, a
        // watcher) may move the slot array, which the iterator notices.
        for (uint32_t i = 0; i < object->slotCount(); ++i) {
            const ScriptVariable& slot = object->slots()[i];
            if (slot.isEmpty() || (slot.attributes & ScriptVariable::kDontEnum))
                continue;
            const ScriptObject* member = slot.value.objectValue();
            if (member && member->isFunction())
                continue;
            // Name and value are copied out because 'slot' refers into the array that convert may
            // cause to move. Nothing may be read through 'slot' after that call.
            const std::string name = slot.name->text;
            const ScriptAtom memberValue = slot.value;
            const Atom converted = convert(memberValue);
            // A name the string table cannot intern drops just this member; the loop goes on with
            // the next.
            String* vmName = m_core->strings().internStringUTF8(name.data(), int32_t(name.size()));
            if (vmName)
                top->setPublicProperty(made->atom(), vmName, converted);
        }
        return made->atom();
    }

    const OxmBridge& m_bridge;
    OxmCore* m_core;
    ArrayObject* m_made;
    std::unordered_map<const ScriptObject*, Atom> m_copies;
};

} // namespace

// The table lives for this call alone, so identity is kept within one value but not between two
// calls: converting the same object twice gives two copies.
ScriptAtom convertOxmAtomToScriptAtom(const OxmBridge& bridge, Atom atom)
{
    ToLegacy conversion(bridge);
    return conversion.convert(atom);
}

// As in the other direction, sharing is kept within one call only. The array guarding the copies
// belongs to the conversion, so the caller has to keep the returned atom reachable itself.
Atom convertScriptAtomToOxmAtom(const OxmBridge& bridge, const ScriptAtom& value)
{
    ToOxm conversion(bridge);
    return conversion.convert(value);
}

// Needs only the core, as no object is ever created. Object-typed values fall into the default
// branch together with undefined.
Atom convertScriptAtomToOxmPrimitive(OxmCore* core, const ScriptAtom& value)
{
    switch (value.typeCode()) {
    case ScriptAtom::kIntegerType:
    case ScriptAtom::kNumberType:
        return core->doubleToAtom(value.numberValue());
    case ScriptAtom::kStringType:
    case ScriptAtom::kNameType:
        return vmString(core, value.stringRep());
    case ScriptAtom::kNullType:
        return kNullObjectAtom;
    case ScriptAtom::kBooleanType:
        return value.booleanValue() ? kTrueAtom : kFalseAtom;
    default:
        return kUndefinedAtom;
    }
}

} // namespace legacy
