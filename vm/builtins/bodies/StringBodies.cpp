// The compiled bodies of String: the TV3 methods of string values, the
// class object's own fromCharCode and the prototype functions, which take
// any receiver and work on its text.

#include "scriptblocks/builtin/classes/String.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/StringClassNatives.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::builtin {

using S = classes::String;

namespace {

// Serves the string operations in two forms. The TV3 methods get a String* and use it as it is,
// while most prototype functions get any Atom and first turn it into text with textOf; both forms
// then reach StringValue, the StringClass object or the shared helpers concatAll and splitWith.
// The prototype's toString and valueOf stand apart: they go through guardedReceiver, which checks
// the receiver instead of converting it.
constinit script::Literal kToStringName {"String.prototype.toString"};
constinit script::Literal kValueOfName {"String.prototype.valueOf"};

// Looked up through the toplevel of the calling environment each time, so no class pointer is kept
// between calls. The cast relies on the String id naming a StringClass.
StringClass* stringClass(script::Env env)
{
    return static_cast<StringClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::String));
}

String* textOf(script::Env env, Atom self) { return script::toString(env, self); }

// 's' with each argument's text appended ("null" and "undefined" for those).
String* concatAll(script::Env env, String* s, ArrayObject* args)
{
    // Read once: arguments added while a later conversion runs are not visited.
    uint32_t n = args->getLengthProperty();
    // With s "a" and the arguments 1 and null, the text grows to "a1" and then to "a1null".
    for (uint32_t i = 0; i < n; ++i)
        s = String::concat(env.core(), s, script::toString(env, args->getUintProperty(i)));
    // Without arguments this is the very string passed in.
    return s;
}

// null and undefined mean no limit.
ArrayObject* splitWith(script::Env env, String* s, Atom delimiter, Atom limit)
{
    // Undefined must be caught before toUint32, which would turn it into 0 and so into a limit of
    // no parts. An explicit 0 stays 0, and -1 becomes 4294967295.
    uint32_t n = isNullAtom(limit) || limit == kUndefinedAtom ? StringClassNatives::kNoSplitLimit : script::toUint32(env, limit);
    return stringClass(env)->_split(s, delimiter, n);
}

// The receiver of toString and valueOf: String's prototype reads as the
// empty string; anything else but a string raises TypeError 1004.
String* guardedReceiver(script::Env env, Atom self, const script::Literal& method)
{
    // Has to come before the string test, which the prototype's object atom would fail.
    if (script::strictEquals(env, self, stringClass(env)->prototype()->atom()))
        return CoreStrings::of(env.core()).emptyString();
    // No conversion is tried: the number 5 is refused here, though prototype_charAt would work on
    // its text "5".
    if (!isStringAtom(self))
        script::throwIncompatibleReceiver(env, method);
    return atomPointer<String>(self);
}

} // namespace

// The class object's construct converts the value; nothing else to set up.
void StringBodies::instanceInit(script::Env, String*, Atom) { }

// ---- TV3 methods of string values. ----

String* StringBodies::concat(script::Env env, String* self, ArrayObject* args) { return concatAll(env, self, args); }

// The pattern is handed over unconverted, so the class method sees whether it is a RegExp or some
// other value.
ArrayObject* StringBodies::match(script::Env env, String* self, Atom pattern)
{
    return stringClass(env)->_match(self, pattern);
}

String* StringBodies::replace(script::Env env, String* self, Atom pattern, Atom replacement)
{
    return stringClass(env)->_replace(self, pattern, replacement);
}

int32_t StringBodies::search(script::Env env, String* self, Atom pattern) { return stringClass(env)->_search(self, pattern); }

ArrayObject* StringBodies::split(script::Env env, String* self, Atom delimiter, Atom limit)
{
    return splitWith(env, self, delimiter, limit);
}

// Takes no account of a locale: this is the same call that prototype_toLowerCase makes.
String* StringBodies::toLocaleLowerCase(script::Env, String* self) { return StringValue::toLowerCase(self); }
String* StringBodies::toLocaleUpperCase(script::Env, String* self) { return StringValue::toUpperCase(self); }
String* StringBodies::toString(script::Env, String* self) { return self; }
String* StringBodies::valueOf(script::Env, String* self) { return self; }

// ---- The class object's fromCharCode. ----

String* StringBodies::prototype_classFromCharCode(script::Env env, Atom, ArrayObject* charCodes)
{
    // The receiver is unnamed and ignored, so the function works the same whatever it is called
    // on.
    return stringClass(env)->fromCharCode(charCodes);
}

// ---- Prototype functions: the receiver's text, then the TV3 operation. ----

int32_t StringBodies::prototype_indexOf(script::Env env, Atom self, String* s, double i)
{
    return StringValue::indexOf(textOf(env, self), s, i);
}

int32_t StringBodies::prototype_lastIndexOf(script::Env env, Atom self, String* s, double i)
{
    return StringValue::lastIndexOf(textOf(env, self), s, i);
}

String* StringBodies::prototype_charAt(script::Env env, Atom self, double i)
{
    return StringValue::charAt(textOf(env, self), i);
}

double StringBodies::prototype_charCodeAt(script::Env env, Atom self, double i)
{
    // A double rather than an integer, because charCodeAt answers NaN for an index outside the
    // text.
    return StringValue::charCodeAt(textOf(env, self), i);
}

String* StringBodies::prototype_concat(script::Env env, Atom self, ArrayObject* args)
{
    return concatAll(env, textOf(env, self), args);
}

int32_t StringBodies::prototype_localeCompare(script::Env env, Atom self, Atom other)
{
    return StringValue::localeCompare(textOf(env, self), other);
}

ArrayObject* StringBodies::prototype_match(script::Env env, Atom self, Atom pattern)
{
    return stringClass(env)->_match(textOf(env, self), pattern);
}

String* StringBodies::prototype_replace(script::Env env, Atom self, Atom pattern, Atom replacement)
{
    return stringClass(env)->_replace(textOf(env, self), pattern, replacement);
}

int32_t StringBodies::prototype_search(script::Env env, Atom self, Atom pattern)
{
    return stringClass(env)->_search(textOf(env, self), pattern);
}

String* StringBodies::prototype_slice(script::Env env, Atom self, double start, double end)
{
    return StringValue::slice(textOf(env, self), start, end);
}

ArrayObject* StringBodies::prototype_split(script::Env env, Atom self, Atom delimiter, Atom limit)
{
    // The receiver becomes text before splitWith converts the limit, so an error from the
    // receiver's conversion comes first.
    return splitWith(env, textOf(env, self), delimiter, limit);
}

String* StringBodies::prototype_substring(script::Env env, Atom self, double start, double end)
{
    return StringValue::substring(textOf(env, self), start, end);
}

String* StringBodies::prototype_substr(script::Env env, Atom self, double start, double length)
{
    // The last number is a count, not a position: on "abcdef", substr(2, 3) is "cde" while
    // substring(2, 3) is "c".
    return StringValue::substr(textOf(env, self), start, length);
}

String* StringBodies::prototype_toLowerCase(script::Env env, Atom self) { return StringValue::toLowerCase(textOf(env, self)); }
String* StringBodies::prototype_toUpperCase(script::Env env, Atom self) { return StringValue::toUpperCase(textOf(env, self)); }

String* StringBodies::prototype_toString(script::Env env, Atom self) { return guardedReceiver(env, self, kToStringName); }

Atom StringBodies::prototype_valueOf(script::Env env, Atom self)
{
    // Must run even when self is already a string, since it is also the check that raises the
    // error for other receivers.
    String* s = guardedReceiver(env, self, kValueOfName);
    // A string receiver gives back its own atom; only the prototype gets here with another value,
    // and it yields the atom of the empty string.
    return isStringAtom(self) ? self : s->toAtom();
}

} // namespace qorex::scriptblocks::builtin
