/*
 * Connects the String natives to the code that does the work. The pattern natives of StringClass
 * first replace a null subject by the text "null", then choose between RegExpObject's operations
 * and the plain text ones of StringClassNatives. The natives of string values have no object to
 * take a core from, so they use the active core and pass the call on to StringNatives.
 */
#include "vm/builtins/string/StringClass.h"

#include "vm/builtins/regexp/RegExpClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/arrays/ArraySplitSink.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/StringClassNatives.h"
#include "vm/core/natives/StringNatives.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

// Natives of values receive no core: the one the running code entered.
OxmCore* coreOf(const String*) { return OxmCore::getActiveCore(); }

// Script can pass null where a string is expected; the natives behind this get a real string
// instead.
String* textOf(OxmCore* core, String* s) { return s ? s : core->strings().constants().null; }

ArrayObject* newArray(Toplevel* toplevel) { return static_cast<ArrayObject*>(toplevel->newArray(nullptr, 0)); }

// The pattern's RegExp, or a new one of its text ("undefined" for
// undefined) with the empty flags string, so that slashes are not read.
RegExpObject* regExpFor(Toplevel* toplevel, Atom pattern)
{
    // An existing RegExp is used itself, not copied, so its flags and lastIndex take part in the
    // operation.
    if (RegExpObject* re = RegExpObject::fromAtom(pattern))
        return re;
    OxmCore* core = toplevel->core();
    return RegExpClass::of(toplevel)->newRegExp(core->atomToString(pattern), core->strings().emptyString());
}

// A Function replacement of a text pattern: called with undefined as this,
// the matched text, its index and the subject.
class FunctionReplacement final : public ReplacementSource {
public:
    FunctionReplacement(OxmCore* core, OxmObject* function) : m_core(core), m_function(function) { }
    String* replacementFor(String* pattern, int32_t index, String* subject) override
    {
        // The first slot is the receiver and is not counted, hence 3 for four atoms. The pattern
        // serves as the matched text because a text pattern matches literally.
        Atom argv[4] = {kUndefinedAtom, pattern->toAtom(), m_core->uintToAtom(uint32_t(index)), subject->toAtom()};
        // Whatever the function returns is converted to text, so a returned number 5 inserts "5".
        return m_core->atomToString(m_function->call(3, argv));
    }

private:
    OxmCore* m_core;
    OxmObject* m_function;
};

} // namespace

// Skips the receiver in argv[0]; argc already leaves it out.
Atom StringClass::construct(int32_t argc, Atom* argv) { return StringClassNatives::construct(core(), argv + 1, argc); }

// Converts the codes one at a time and joins the results: 72 and 105 give "Hi". An empty array
// gives the empty string; the array itself must not be null.
String* StringClass::fromCharCode(ArrayObject* charCodes)
{
    OxmCore* c = core();
    String* result = c->strings().emptyString();
    // The length is read once, before the elements are converted.
    uint32_t n = charCodes->getLengthProperty();
    for (uint32_t i = 0; i < n; ++i) {
        Atom code = charCodes->getUintProperty(i);
        result = String::concat(c, result, StringClassNatives::fromCharCode(c, &code, 1));
    }
    return result;
}

// RegExpObject::match reports no match as a null atom, which must be told apart before the atom is
// read as an Array pointer.
ArrayObject* StringClass::_match(String* s, Atom pattern)
{
    Atom result = regExpFor(toplevel(), pattern)->match(textOf(core(), s));
    return isNullAtom(result) ? nullptr : atomPointer<ArrayObject>(result);
}

// The pattern is tested first, since a RegExp handles both kinds of replacement itself. For a text
// pattern the replacement then decides: a Function goes through FunctionReplacement, anything else
// is passed on as an atom.
String* StringClass::_replace(String* s, Atom pattern, Atom replacement)
{
    OxmCore* c = core();
    s = textOf(c, s);
    if (RegExpObject* re = RegExpObject::fromAtom(pattern))
        return re->replace(s, replacement);
    if (!toplevel()->getBuiltinClass(BuiltinClassId::Function)->isType(replacement))
        return StringClassNatives::_replace(c, s, pattern, replacement);
    // Lives on the stack for the length of the call below.
    FunctionReplacement source(c, atomPointer<OxmObject>(replacement));
    return StringClassNatives::_replace(c, s, pattern, source);
}

// A text pattern is compiled too, so its special characters count: searching "abc" for "." gives
// 0, not -1.
int32_t StringClass::_search(String* s, Atom pattern)
{
    return regExpFor(toplevel(), pattern)->search(textOf(core(), s));
}

ArrayObject* StringClass::_split(String* s, Atom delimiter, uint32_t limit)
{
    OxmCore* c = core();
    s = textOf(c, s);
    // Limit 0 and an empty subject take the plain path even with a RegExp delimiter.
    // RegExpPattern::split would add nothing when both the source and the subject are empty, while
    // an empty subject has to give an Array holding it.
    if (limit != 0 && !s->isEmpty()) {
        if (RegExpObject* re = RegExpObject::fromAtom(delimiter))
            return re->split(s, limit);
    }
    ArrayObject* array = newArray(toplevel());
    // The pieces reach the Array through the sink, so the splitting code does not deal with
    // Arrays.
    ArraySplitSink sink(array);
    StringClassNatives::_split(c, s, delimiter, limit, sink);
    return array;
}

// ---- Natives of string values. ----

int32_t StringValue::get_length(String* self) { return self->length(); }

// The null rule is for the argument alone; the receiver is used as it comes, here and in the other
// natives of string values.
int32_t StringValue::indexOf(String* self, String* s, double i)
{
    return StringNatives::indexOf(self, textOf(coreOf(self), s), i);
}

int32_t StringValue::lastIndexOf(String* self, String* s, double i)
{
    return StringNatives::lastIndexOf(self, textOf(coreOf(self), s), i);
}

String* StringValue::charAt(String* self, double i) { return StringNatives::charAt(coreOf(self), self, i); }
// Yields a number and makes no string, so no core is passed.
double StringValue::charCodeAt(String* self, double i) { return StringNatives::charCodeAt(self, i); }

int32_t StringValue::localeCompare(String* self, Atom other)
{
    OxmCore* c = coreOf(self);
    // The comparison also gets the core's current compatibility flags, which no other native here
    // passes on.
    return StringNatives::localeCompare(c, self, other, c->currentCompatibilityFlags());
}

String* StringValue::slice(String* self, double start, double end)
{
    return StringNatives::slice(coreOf(self), self, start, end);
}

String* StringValue::substring(String* self, double start, double end)
{
    return StringNatives::substring(coreOf(self), self, start, end);
}

String* StringValue::substr(String* self, double start, double length)
{
    return StringNatives::substr(coreOf(self), self, start, length);
}

String* StringValue::toLowerCase(String* self) { return StringNatives::toLowerCase(coreOf(self), self); }
String* StringValue::toUpperCase(String* self) { return StringNatives::toUpperCase(coreOf(self), self); }

// This and the other underscored natives below take int32_t positions where the plain forms take
// double, and go to the StringNatives function of the same underscored name.
int32_t StringValue::_indexOf(String* self, String* s, int32_t i)
{
    return StringNatives::_indexOf(self, textOf(coreOf(self), s), i);
}

int32_t StringValue::_lastIndexOf(String* self, String* s, int32_t i)
{
    return StringNatives::_lastIndexOf(self, textOf(coreOf(self), s), i);
}

String* StringValue::_slice(String* self, int32_t start, int32_t end)
{
    return StringNatives::_slice(coreOf(self), self, start, end);
}

String* StringValue::_substring(String* self, int32_t start, int32_t end)
{
    return StringNatives::_substring(coreOf(self), self, start, end);
}

String* StringValue::_substr(String* self, int32_t start, int32_t length)
{
    return StringNatives::_substr(coreOf(self), self, start, length);
}

} // namespace qorex
