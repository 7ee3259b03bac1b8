#pragma once
// The class object of JSON (static members only; it cannot be
// constructed). parseCore and stringifySpecializedToString are its natives;
// parse, stringify and computePropertyList are the bodies of its script
// methods: they check the arguments, prepare the property list and the
// gap, and call the natives.
//
// The class constant 'as3ns' (the first class slot) holds the TV3 namespace
// once the class initializer has stored the slot defaults; the writer looks
// up toJSON members in it before the public ones.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ArrayObject;
class FunctionObject;
class Namespace;

class JSONClass final : public ClassClosure {
public:
    static JSONClass* create(KKgc::GC* gc, DispatchTable* cvtable);
    explicit JSONClass(DispatchTable* cvtable);
    // The generated class factory's form ('createInstance' refuses construction).
    JSONClass(DispatchTable* cvtable, CreateInstanceProc createInstance);

    // Index of the class slot 'as3ns'.
    static constexpr uint32_t kAs3nsSlot = 0;
    // Null before the class initializer has run, and on other traits than JSON's.
    Namespace* as3ns();

    // ---- Natives. ----
    // The value of the text: SyntaxError 1132 for anything malformed (and for null).
    Atom parseCore(String* text);
    // The text of 'value', or null when it cannot be written.
    // 'replacerFunction' is null or a function (the argument was coerced to Function).
    String* stringifySpecializedToString(Atom value, ArrayObject* propertyList, FunctionObject* replacerFunction,
                                         String* gap);

    // ---- Script methods. ----
    // SyntaxError 1132 for null text; with a reviver, the walk from a holder
    // whose empty-named property is the value. Undefined becomes null.
    Atom parse(String* text, FunctionObject* reviver);
    // TypeError 1131 for a replacer that is neither a Function nor an Array.
    // A String space gives its first 10 characters as the gap, a Number
    // space min(10, floor(space)) blanks.
    String* stringify(Atom value, Atom replacer, Atom space);
    // The Strings and Numbers (as their text) among the own indexed
    // elements of 'r', in order, each name once.
    ArrayObject* computePropertyList(ArrayObject* r);
};

} // namespace qorex
