/*
 * Turns JSON text into values and values into text by preparing the arguments and handing the work
 * to a parser, reviver or stringifier built for that one call. Parsing runs first and the reviver,
 * if given, then walks the finished result. For writing, the replacer is sorted into a function or
 * a property list and the space argument into a gap string before the stringifier starts. No state
 * is kept in the class object between calls.
 */
#include "vm/builtins/json/JSONClass.h"

#include "vm/builtins/json/JSONParser.h"
#include "vm/builtins/json/JSONReviver.h"
#include "vm/builtins/json/JSONStringifier.h"
#include "vm/builtins/json/JSONValues.h"
#include "gc/collector/GC.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/script/ScriptSlots.h"

#include <algorithm>
#include <cmath>

namespace qorex {

namespace {

constexpr int32_t kMaxGap = 10;
constexpr char kTenBlanks[] = "          ";
// The blank count is capped at kMaxGap, so this keeps the copy within the literal; the subtracted
// one is its terminating zero.
static_assert(sizeof(kTenBlanks) - 1 == kMaxGap);

// Gives null both for atoms that are no objects and for objects of another type, which lets
// callers use it as a type test.
FunctionObject* asFunction(Atom a)
{
    return isObjectAtom(a) ? dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(a)) : nullptr;
}

ArrayObject* asArray(Atom a)
{
    return isObjectAtom(a) ? static_cast<ArrayObject*>(atomPointer<OxmObject>(a)->asArrayObject()) : nullptr;
}

} // namespace

JSONClass* JSONClass::create(KKgc::GC* gc, DispatchTable* cvtable)
{
    return new (allocate(gc, cvtable, sizeof(JSONClass))) JSONClass(cvtable);
}

// JSON has static members only: constructing it is ArgumentError 2012.
JSONClass::JSONClass(DispatchTable* cvtable) : JSONClass(cvtable, &ClassClosure::cannotInstantiate) { }

JSONClass::JSONClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

Namespace* JSONClass::as3ns()
{
    // A class object made on other traits than JSON's has no such slot.
    if (traits()->getTraitsBindings()->slotCount() <= kAs3nsSlot)
        return nullptr;
    return script::readSlot<Namespace*>(this, kAs3nsSlot);
}

Atom JSONClass::parseCore(String* text) { return JSONParser(toplevel(), text).parse(); }

String* JSONClass::stringifySpecializedToString(Atom value, ArrayObject* propertyList, FunctionObject* replacerFunction,
                                                String* gap)
{
    return JSONStringifier(toplevel(), as3ns(), propertyList, replacerFunction, gap).stringify(value);
}

Atom JSONClass::parse(String* text, FunctionObject* reviver)
{
    if (!text)
        toplevel()->throwErrorOfClass(BuiltinClassId::SyntaxError, kSyntaxError);
    Atom result = parseCore(text);
    if (reviver) {
        OxmObject* holder = newJSONObject(toplevel());
        String* empty = core()->strings().internConstantString("");
        holder->setAtomProperty(empty->toAtom(), result);
        result = JSONReviver(toplevel(), reviver).walk(holder->atom(), empty);
    }
    return result == kUndefinedAtom ? kNullObjectAtom : result;
}

String* JSONClass::stringify(Atom value, Atom replacer, Atom space)
{
    // At most one of these two is non-null, since the array test is made only when the replacer is
    // no function.
    FunctionObject* replacerFunction = asFunction(replacer);
    ArrayObject* replacerArray = replacerFunction ? nullptr : asArray(replacer);
    if (!isNullOrUndefinedAtom(replacer) && !replacerFunction && !replacerArray)
        toplevel()->throwTypeError(kBadReplacer);
    String* gap = nullptr;
    if (isStringAtom(space)) {
        gap = atomPointer<String>(space);
        if (gap->length() > kMaxGap)
            gap = String::makeSubstring(core(), gap, 0, kMaxGap);
    } else if (isNumberAtom(space)) {
        // 3.7 gives three blanks and 25 gives ten. 0.5, negative numbers and NaN fail the test
        // below and leave the gap null. The minimum is taken as a double, so a huge value is cut
        // to ten before the conversion to int32_t.
        double blanks = std::floor(numberAtomValue(space));
        if (blanks >= 1)
            gap = core()->strings().newStringLatin1(kTenBlanks, int32_t(std::min<double>(blanks, kMaxGap)));
    }
    // An empty replacer array yields an empty list, not null, so the stringifier can tell it from
    // having no array at all.
    ArrayObject* propertyList = replacerArray ? computePropertyList(replacerArray) : nullptr;
    return stringifySpecializedToString(value, propertyList, replacerFunction, gap);
}

// For ["a", 1, "1", true] the list is ["a", "1"]: the number becomes "1", the string "1" is then a
// duplicate, and the Boolean is passed over.
ArrayObject* JSONClass::computePropertyList(ArrayObject* r)
{
    ArrayObject* list = newJSONArray(toplevel());
    OxmObject* seen = newJSONObject(toplevel());
    for (uint32_t i = 0; i < r->getLength(); ++i) {
        if (!r->hasUintProperty(i))
            continue;
        Atom item = r->getUintProperty(i);
        String* name;
        if (isStringAtom(item))
            name = atomPointer<String>(item);
        else if (isNumberAtom(item))
            name = core()->atomToString(item);
        else
            continue;
        // Names are compared through their interned form, used as a property key of 'seen'; the
        // list itself receives the name as it was read.
        Atom key = core()->strings().internString(name)->toAtom();
        if (seen->hasAtomProperty(key))
            continue;
        seen->setAtomProperty(key, kTrueAtom);
        Atom entry = name->toAtom();
        list->push(&entry, 1);
    }
    return list;
}

} // namespace qorex
