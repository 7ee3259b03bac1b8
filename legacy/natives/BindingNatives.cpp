/*
 * Serves the numbered natives that set up script objects: changing member attributes, converting
 * values and binding native functions to names, along with two small queries to the call path. The
 * class id picks the group, and in the converting and binding groups call.id picks the variant.
 * Name lists are comma-separated and walked by forEachPart(); when binding, a name can carry a
 * version prefix, which parseBoundName() turns into attributes. The attribute and binding calls do
 * nothing without an object and at least three arguments.
 */
#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/natives/Preconversions.h"

#include "base/text/numbertext/NumberWriting.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"

#include <cmath>

namespace legacy {

namespace {

using P = Preconversion;

constexpr uint16_t kFixed = ScriptVariable::kDontEnum | ScriptVariable::kDontDelete;

// Calls 'f' with each part of 'text' split at ','.
template<class F>
void forEachPart(std::string_view text, F&& f)
{
    // An empty text still yields one empty part, and "a,,b" yields "a", "" and "b". The parts are
    // views, so 'text' must outlive the calls of 'f'.
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        f(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

} // namespace

BoundName parseBoundName(std::string_view part)
{
    // Tested before the single digits: "10foo" would otherwise match '1' and be bound as "0foo".
    if (part.starts_with("10"))
        return { part.substr(2), ScriptVariable::kHiddenIn9 };
    // Keeps part[0] below from reading an empty view.
    if (part.empty())
        return { part, 0 };
    // "6foo" becomes "foo" with kHiddenBelow6, while '1' is dropped and adds no attribute. A part
    // starting with another character, the digits 0 and 2 to 5 included, is kept whole.
    switch (part[0]) {
    case '1': return { part.substr(1), 0 };
    case '6': return { part.substr(1), ScriptVariable::kHiddenBelow6 };
    case '7': return { part.substr(1), ScriptVariable::kHiddenIn6 };
    case '8': return { part.substr(1), ScriptVariable::kHiddenIn7 };
    case '9': return { part.substr(1), ScriptVariable::kHiddenIn8 };
    default: return { part, 0 };
    }
}

void BindingNatives::call(NativeCall& call)
{
    switch (m_classId) {
    case 1:
        setAttributes(call);
        return;
    case 2:
        call.result.setBoolean(m_path.isConstructing());
        return;
    case 3:
        convert(call);
        return;
    case 4:
        bindNames(call);
        return;
    case 9:
        m_path.requestUpdateAfterEvent();
        return;
    default:
        return;
    }
}

void BindingNatives::setAttributes(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const PreconvertedArgs<4> args(call, { P::Object, P::Primitive, P::Number, P::Number });
    ScriptObject* object = args[0].objectValue();
    if (args.given() < 3 || !object)
        return;
    const ConversionRules rules = heap.rules();
    const uint32_t set = uint32_t(atomToInt(args[2], rules));
    // Objects of another kind than plain can gain attributes here but not lose them: their clear
    // mask stays 0.
    const uint32_t clear = args.has(3) && object->kind() == ScriptObject::kPlainKind ? uint32_t(atomToInt(args[3], rules)) : 0;
    // With the low 16 bits of both masks zero, the call resets the length to 0 instead of changing
    // attributes. A length member that appears through this gets kFixed; one that was there before
    // does not get it here.
    if (!((set | clear) & 0xffff)) {
        const bool had = object->findVariable("length") != nullptr;
        object->setLength(0, true);
        if (!had)
            if (ScriptVariable* length = object->findVariable("length"))
                length->attributes |= kFixed;
        return;
    }
    auto apply = [&](ScriptVariable& member) {
        // Clearing comes first, so a bit in both masks ends up set. Attributes 3 with clear 1 and
        // set 4 become 6.
        member.attributes = uint16_t((member.attributes & ~clear) | set);
    };
    // A null name list stands for all occupied slots of the object.
    if (args[1].isNull()) {
        for (uint32_t i = 0; i < object->slotCount(); ++i)
            if (!object->slots()[i].isEmpty())
                apply(const_cast<ScriptVariable&>(object->slots()[i]));
        return;
    }
    const std::string names = atomToCString(args[1], rules);
    forEachPart(names, [&](std::string_view name) {
        // Names the object does not have are skipped, not created. Version prefixes are not parsed
        // in this list.
        if (ScriptVariable* member = object->findVariable(name))
            apply(*member);
    });
}

void BindingNatives::convert(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    // Handled before the argument count is checked, because this variant works on 'this' and its
    // radix is optional.
    if (call.id == 4) {
        const double x = call.thisObject ? atomToNumberCoerced(ScriptAtom::object(call.thisObject), rules) : NAN;
        const double radix = call.args.empty() ? 10 : std::trunc(atomToNumber(call.args[0], rules));
        // The negated range test also catches a NaN radix, which fails both comparisons and so
        // gives decimal text. A radix of 2.9 is cut to 2, and 5 is then written "101".
        if (radix == 10 || !(radix >= 2 && radix <= 36))
            call.result = heap.string(base::numberToString(x));
        else
            call.result = heap.string(base::intToRadixString(atomToInt(heap.number(x), rules), int(radix)));
        return;
    }
    // The remaining conversions take exactly one argument; with another count the result is left
    // untouched.
    if (call.args.size() != 1)
        return;
    const ScriptAtom& value = call.args[0];
    switch (call.id) {
    case 0: call.result = atomToStringAtom(heap, value, rules); return;
    case 1: call.result = heap.number(atomToNumberCoerced(value, rules)); return;
    case 2: call.result.setBoolean(atomToBoolean(value, rules)); return;
    case 3: {
        ScriptAtom object;
        // When no object can be made, the result stays as it was.
        if (toObjectForPrimitive(heap, value, object, rules))
            call.result = object;
        return;
    }
    default: return;
    }
}

void BindingNatives::bindNames(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const PreconvertedArgs<4> args(call, { P::Object, P::Number, P::Primitive, P::Number });
    ScriptObject* object = args[0].objectValue();
    if (args.given() < 3 || !object || !args[2].isString())
        return;
    const ConversionRules rules = heap.rules();
    const uint32_t classId = uint32_t(atomToInt(args[1], rules));
    int32_t index = args.has(3) ? atomToInt(args[3], rules) : 0;
    // The parts handed to the lambda are views into this local copy, which lives until the loop
    // ends.
    const std::string names(args[2].stringValue());
    const bool accessors = call.id == 1;
    // 'index' is captured by reference and carries on from part to part. Starting at 5, "a,b"
    // binds methods 5 and 6; with accessors, a takes 5 and 6, b takes 7 and 8. An empty part uses
    // up its numbers too.
    forEachPart(names, [&](std::string_view part) {
        const BoundName bound = parseBoundName(part);
        ScriptAtom name;
        name.setName(heap, bound.name);
        ScriptAtom first;
        makeNativeFunction(heap, m_table, classId, uint32_t(index), false, first);
        if (!accessors) {
            object->setVariable(name, first, bound.attributes);
            index += 1;
            return;
        }
        ScriptAtom second;
        makeNativeFunction(heap, m_table, classId, uint32_t(index + 1), false, second);
        object->addProperty(name, first, second, bound.attributes);
        index += 2;
    });
}

} // namespace legacy
