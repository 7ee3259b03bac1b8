/*
 * Converts script values to booleans, numbers, text and objects and compares them loosely, with
 * ConversionRules choosing between the behaviours of different content versions. Objects are the
 * costly case: turning one into a number or text can call its valueOf or toString, so content code
 * may run in the middle of a conversion. The strict forms avoid that by reporting a message and
 * giving a neutral result, though String and Number objects are still read through their native
 * payload. Numbers, text and comparison share the same helpers, so a change to textToNumber or
 * toPrimitive also reaches loose equality.
 */
#include "legacy/objects/ValueConversions.h"

#include "base/text/numbertext/NumberReading.h"
#include "base/text/numbertext/NumberWriting.h"
#include "gc/util/string16/String16Context.h"
#include "gc/util/string16/StringRep16.h"
#include "legacy/objects/ClipMemberAnswers.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace legacy {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Goes to stderr when the rules carry no callback. The length is passed explicitly because a
// string_view need not end in a null character.
void report(const ConversionRules& rules, std::string_view message)
{
    if (rules.report) {
        rules.report(message);
        return;
    }
    std::fwrite(message.data(), 1, message.size(), stderr);
}

double failureValue(const ConversionRules& rules, int mode)
{
    return failedNumberIsZero(rules, mode) ? 0 : kNaN;
}

// Accepts an optional sign, a leading zero and then octal digits only: "017" and "0" qualify, "08"
// and "17" do not.
bool isOctalText(const char* text)
{
    if (*text == '+' || *text == '-')
        ++text;
    if (*text != '0')
        return false;
    for (++text; *text; ++text) {
        if (*text < '0' || *text > '7')
            return false;
    }
    return true;
}

bool hasHexPrefix(const char* text)
{
    if (*text == '+' || *text == '-')
        ++text;
    // The second character is read only after a '0' was seen, so an empty text is not read past
    // its end.
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Where the rules read radix prefixes, "0x1F" gives 31 and "017" gives 15, while "08" is not octal
// and falls through to the decimal reader. A prefixed text that fails to parse is NaN whatever the
// rules say; only decimal failures go through failureValue.
double textToNumber(const std::string& text, const ConversionRules& rules, int mode)
{
    const char* chars = text.c_str();
    if (readsRadixPrefixes(rules)) {
        int32_t integer = 0;
        if (hasHexPrefix(chars))
            return base::parseIntRadix(chars + 2, integer, 16, true) ? double(integer) : kNaN;
        if (isOctalText(chars))
            return base::parseIntRadix(chars, integer, 8, true) ? double(integer) : kNaN;
    }
    double number = 0;
    if (base::parseDecimalNumber(chars, number, !decimalTextIsLenient(rules, mode)))
        return number;
    return failureValue(rules, mode);
}

// The payload of a String object, or null.
const ScriptString* stringObjectText(const ScriptObject* object)
{
    return static_cast<const ScriptString*>(object->nativePayloadOf(ScriptObject::kStringKind));
}

// The target path of a clip reference, as the player that installed its
// answers in the clip's heap gives it; empty for a clip that went or a heap
// without a player.
std::string clipText(const ScriptAtom& value)
{
    ScriptObjectHandle* handle = value.clipHandle();
    ScriptObject* clip = handle ? handle->resolve() : nullptr;
    ClipMemberAnswers* answers = clip ? clip->heap().clipMemberAnswers() : nullptr;
    return answers ? answers->clipTargetPath(*clip) : std::string();
}

// The text of a value; Booleans as digits when asked.
std::string textOf(const ScriptAtom& value, const ConversionRules& rules, bool booleanDigits)
{
    switch (value.typeCode()) {
    case ScriptAtom::kIntegerType:
    case ScriptAtom::kNumberType:
        return base::numberToString(value.numberValue());
    case ScriptAtom::kUndefinedType:
        return undefinedTextIsWord(rules) ? "undefined" : "";
    case ScriptAtom::kNullType:
        return "null";
    case ScriptAtom::kBooleanType:
        if (booleanDigits)
            return value.booleanValue() ? "1" : "0";
        return value.booleanValue() ? "true" : "false";
    case ScriptAtom::kStringType:
    case ScriptAtom::kNameType:
        return value.toCStringCopy();
    case ScriptAtom::kMovieClipType:
        return clipText(value);
    case ScriptAtom::kObjectType: {
        ScriptObject* object = value.objectValue();
        // A String object gives its payload directly, so a toString defined by script is not
        // called for it.
        if (const ScriptString* text = stringObjectText(object))
            return text->text;
        ScriptAtom result;
        // A missing toString, or one that returns something other than a string, leads to the
        // fixed texts below.
        if (callMethod(object, "toString", {}, result) && result.isString())
            return result.toCStringCopy();
        return object->isFunction() ? "[type Function]" : "[type Object]";
    }
    default:
        return std::string();
    }
}

// True means the caller must give its neutral result; the message has then been reported. String
// objects are let through because their text can be read without calling script.
bool refusedObject(const ScriptAtom& value, const ConversionRules& rules, const char* message)
{
    if (!value.isObject() || stringObjectText(value.objectValue()))
        return false;
    report(rules, message);
    return true;
}

constexpr const char* kStringRefusal = "Parameters of type Object are no longer coerced into the required type - String.\n";
constexpr const char* kStringRep16Refusal = "Parameters of type Object are no longer coerced into the required primitive type - string.\n";

// The content version of text; no context counts as a modern one.
int32_t textVersion(const ConversionRules& rules)
{
    return rules.contentVersion == 0 ? 10 : rules.contentVersion;
}

// Null for undefined, null and clips, which have no wrapper class here. toObjectForPrimitive fails
// on them.
const char* wrapperName(const ScriptAtom& value)
{
    if (value.isNumber())
        return "Number";
    if (value.isString())
        return "String";
    return value.isBoolean() ? "Boolean" : nullptr;
}

// Types equal for loose equality: integers and numbers, strings and names.
int equalityType(const ScriptAtom& value)
{
    switch (ScriptAtom::Type type = value.typeCode()) {
    case ScriptAtom::kIntegerType:
        return ScriptAtom::kNumberType;
    case ScriptAtom::kNameType:
        return ScriptAtom::kStringType;
    default:
        return type;
    }
}

// Call it only when equalityType agrees for both: just the first value's type is examined, and the
// second is read as if it had the same.
bool sameTypeEquals(const ScriptAtom& a, const ScriptAtom& b)
{
    switch (equalityType(a)) {
    case ScriptAtom::kNumberType:
        return a.numberValue() == b.numberValue();
    case ScriptAtom::kUndefinedType:
    case ScriptAtom::kNullType:
        return true;
    case ScriptAtom::kStringType:
        return a.stringValue() == b.stringValue();
    case ScriptAtom::kBooleanType:
        return a.booleanValue() == b.booleanValue();
    default:
        // Objects and clips: the same referent.
        return a.value().word() == b.value().word();
    }
}

} // namespace

bool atomToBoolean(const ScriptAtom& value, const ConversionRules& rules)
{
    switch (value.typeCode()) {
    case ScriptAtom::kBooleanType:
        return value.booleanValue();
    case ScriptAtom::kIntegerType:
    case ScriptAtom::kNumberType: {
        const double number = value.numberValue();
        return number != 0 && !std::isnan(number);
    }
    case ScriptAtom::kStringType:
    case ScriptAtom::kNameType: {
        // The two rules disagree on a string such as "0": non-empty, so true under the first, but
        // the number 0, so false under the second. "abc" is likewise true by length and false by
        // number, whether the failure gives 0 or NaN.
        if (stringsTrueWhenNonEmpty(rules))
            return !value.stringValue().empty();
        const double number = convertToNumber(value, rules, 0);
        return number != 0 && !std::isnan(number);
    }
    case ScriptAtom::kMovieClipType:
    case ScriptAtom::kObjectType:
        // Objects and clips count as true without calling valueOf, even a Boolean object that
        // holds false.
        return true;
    default:
        return false;
    }
}

double convertToNumber(const ScriptAtom& value, const ConversionRules& rules, int mode)
{
    switch (value.typeCode()) {
    case ScriptAtom::kIntegerType:
    case ScriptAtom::kNumberType:
        return value.numberValue();
    case ScriptAtom::kUndefinedType:
    case ScriptAtom::kNullType:
        // Even when the first rule says no, the result can still be 0, since failureValue has its
        // own rule for that.
        return undefinedNumberIsZero(rules, mode) ? 0 : failureValue(rules, mode);
    case ScriptAtom::kBooleanType:
        return value.booleanValue() ? 1 : 0;
    case ScriptAtom::kStringType:
    case ScriptAtom::kNameType:
        return textToNumber(value.toCStringCopy(), rules, mode);
    case ScriptAtom::kObjectType: {
        ScriptAtom primitive;
        // Fails when valueOf returned another object. On success the primitive is not an object,
        // so the recursion goes one level deep.
        if (!toPrimitive(value, primitive, PrimitiveHint::Number, rules))
            return failureValue(rules, mode);
        return convertToNumber(primitive, rules, mode);
    }
    default:
        return failureValue(rules, mode);
    }
}

// Does not call valueOf: a Number object gives its stored number, and other objects are reported
// and give 0, not NaN. Use atomToNumberCoerced where script conversion is wanted.
double atomToNumber(const ScriptAtom& value, const ConversionRules& rules, int mode)
{
    if (value.isNumber())
        return value.numberValue();
    if (value.isObject()) {
        if (auto* number = static_cast<const double*>(value.objectValue()->nativePayloadOf(ScriptObject::kNumberKind)))
            return *number;
        report(rules, "Parameters of type Object are no longer coerced into the required primitive type - number.\n");
        return 0;
    }
    return convertToNumber(value, rules, mode);
}

double atomToNumberCoerced(const ScriptAtom& value, const ConversionRules& rules, int mode)
{
    return value.isNumber() ? value.numberValue() : convertToNumber(value, rules, mode);
}

// Wraps instead of clamping: 3000000000 becomes -1294967296, 4294967297 becomes 1 and -1.9 becomes
// -1. NaN and the infinities give 0.
int32_t toInt32Modular(double value)
{
    if (!std::isfinite(value))
        return 0;
    double truncated = std::trunc(value);
    // Reduced before the cast, because converting a double too large for int64_t is undefined
    // behaviour.
    if (std::fabs(truncated) > 4294967295.0)
        truncated = std::fmod(truncated, 4294967296.0);
    // |truncated| < 2^32 now: exact in 64 bits, then wrapped.
    return int32_t(uint32_t(int64_t(truncated)));
}

int32_t atomToInt(const ScriptAtom& value, const ConversionRules& rules)
{
    if (value.typeCode() == ScriptAtom::kIntegerType)
        return int32_t(value.numberValue());
    return toInt32Modular(atomToNumberCoerced(value, rules, 0));
}

std::string atomToCString(const ScriptAtom& value, const ConversionRules& rules)
{
    return textOf(value, rules, booleanCStringIsDigit(rules));
}

std::string atomToCStringStrict(const ScriptAtom& value, const ConversionRules& rules)
{
    return refusedObject(value, rules, kStringRefusal) ? std::string() : atomToCString(value, rules);
}

// Booleans always become "true" or "false" here, whereas atomToCString may give digits under the
// rules. A value that is already a name is returned without building its text again.
ScriptAtom atomToStringAtom(ScriptHeap& heap, const ScriptAtom& value, const ConversionRules& rules)
{
    if (value.typeCode() == ScriptAtom::kNameType)
        return value.value();
    ScriptAtom name;
    name.setName(heap, textOf(value, rules, false));
    return name;
}

ScriptAtom atomToStringAtomStrict(ScriptHeap& heap, const ScriptAtom& value, const ConversionRules& rules)
{
    // Only objects need the strict path. A refused one becomes an empty name, and a String object
    // still gives its text.
    if (value.isObject()) {
        ScriptAtom name;
        name.setName(heap, atomToCStringStrict(value, rules));
        return name;
    }
    return atomToStringAtom(heap, value, rules);
}

KKgc::StringRep16* atomToStringRep16(KKgc::String16Context& context, const ScriptAtom& value, const ConversionRules& rules)
{
    const int32_t version = textVersion(rules);
    const bool legacyWanted = !textIsUTF8(version);
    if (value.typeCode() == ScriptAtom::kIntegerType) {
        const double number = value.numberValue();
        // Small non-negative integers come from the context's cache, which avoids formatting them.
        // A cached entry in the other encoding is not used, and the text is then built below.
        if (number >= 0 && number < context.integerCacheSize()) {
            KKgc::StringRep16* cached = context.internInteger(int32_t(number), legacyWanted);
            if (cached->legacyEncoding() == legacyWanted)
                return cached;
        }
    }
    // Code-page text given to modern content is decoded first.
    const ScriptString* string = value.stringRep();
    const std::string text = string && string->codePage && !legacyWanted ? value.toUTF8Dup() : atomToCString(value, rules);
    return KKgc::StringRep16::fromUTF8(context, text.c_str(), version);
}

// A refused object gives the context's empty string, so the caller still gets a string and not
// null.
KKgc::StringRep16* atomToStringRep16Strict(KKgc::String16Context& context, const ScriptAtom& value, const ConversionRules& rules)
{
    if (refusedObject(value, rules, kStringRep16Refusal))
        return context.empty();
    return atomToStringRep16(context, value, rules);
}

// Calls a single method, chosen by the hint, and does not try the other one if that returns an
// object. In that case the result is false and 'out' holds the returned object.
bool toPrimitive(const ScriptAtom& value, ScriptAtom& out, PrimitiveHint hint, const ConversionRules& rules)
{
    if (!value.isObject()) {
        out = value.value();
        return true;
    }
    ScriptObject* object = value.objectValue();
    // Without a preference, dates become text and other objects become numbers.
    if (hint == PrimitiveHint::Default)
        hint = object->kind() == ScriptObject::kDateKind ? PrimitiveHint::String : PrimitiveHint::Number;
    ScriptAtom result;
    // A method that could not be called counts as having returned undefined, which is a primitive,
    // so the conversion still succeeds.
    if (!callMethod(object, hint == PrimitiveHint::String ? "toString" : "valueOf", {}, result))
        result.setUndefined();
    out = result.value();
    return !out.isObject();
}

bool toObjectForPrimitive(ScriptHeap& heap, const ScriptAtom& value, ScriptAtom& out, const ConversionRules& rules)
{
    if (value.isObject()) {
        out = value.value();
        return true;
    }
    const char* wrapper = wrapperName(value);
    // An object is made only for values with a wrapper class, then handed to the global
    // constructor of that name with the primitive as its one argument. If either step yields
    // nothing, 'out' is set to null.
    ScriptObject* object = wrapper ? heap.makeObject() : nullptr;
    const ScriptAtom argument = value.value();
    object = object ? constructGlobalByName(heap, wrapper, object, { &argument, 1 }) : nullptr;
    if (!object) {
        out.setNull();
        return false;
    }
    out.setObject(object);
    if (value.isBox())
        out.setBinding(heap, value.bindingName());
    return true;
}

ScriptObject* atomToObject(ScriptHeap& heap, const ScriptAtom& value, const ConversionRules& rules)
{
    ScriptAtom out;
    return toObjectForPrimitive(heap, value, out, rules) ? out.objectValue() : nullptr;
}

// Does not wrap primitives: numbers, strings and booleans are reported and give null, while
// undefined and null give null without a message. A clip reference gives whatever its handle
// resolves to, which is null once the clip has gone.
ScriptObject* atomToObjectStrict(const ScriptAtom& value, const ConversionRules& rules)
{
    const ScriptAtom v = value.value();
    if (v.isObject())
        return v.objectValue();
    if (v.isMovieClip())
        return v.clipHandle()->resolve();
    if (v.isNumber() || v.isString() || v.isBoolean())
        report(rules, "Parameters of primitive types are no longer coerced into the required type - Object.\n");
    return nullptr;
}

// The order of the tests matters. Values of the same kind are settled first, so two objects are
// compared by identity and no script runs. After that, at most one side can still be an object.
bool looseEquals(const ScriptAtom& a, const ScriptAtom& b, const ConversionRules& rules)
{
    const ScriptAtom x = a.value();
    const ScriptAtom y = b.value();
    if (x.word() == y.word())
        return true;
    if (equalityType(x) == equalityType(y))
        return sameTypeEquals(x, y);
    auto nullish = [](const ScriptAtom& v) { return v.isNull() || v.isUndefined(); };
    if (nullish(x) && nullish(y))
        return true;
    // The text is read as a number, so 15 equals "15". Under rules where failed text is NaN, a
    // string like "abc" equals no number.
    if ((x.isNumber() && y.isString()) || (x.isString() && y.isNumber()))
        return atomToNumberCoerced(x, rules) == atomToNumberCoerced(y, rules);
    // Only the boolean side is replaced, then the comparison starts over, so a boolean against an
    // object still reaches the object step below.
    if (x.isBoolean() || y.isBoolean()) {
        auto asNumber = [&](const ScriptAtom& v) { return ScriptAtom::fromWord(v.booleanValue() ? 8u : 0u); };
        return looseEquals(x.isBoolean() ? asNumber(x) : x, y.isBoolean() ? asNumber(y) : y, rules);
    }
    // What remains without an object, such as null against a number, is unequal.
    if (!x.isObject() && !y.isObject())
        return false;
    ScriptAtom px, py;
    // The side that is not an object is copied unchanged. An object whose valueOf returns an
    // object makes the values unequal, and otherwise the next call compares two primitives.
    if (!toPrimitive(x, px, PrimitiveHint::Number, rules) || !toPrimitive(y, py, PrimitiveHint::Number, rules))
        return false;
    return looseEquals(px, py, rules);
}

double toFiniteNumber(const ScriptAtom& value, const ConversionRules& rules)
{
    const double number = atomToNumberCoerced(value, rules);
    return std::isfinite(number) ? number : 0;
}

// Clamps where toInt32Modular wraps: 1e12 gives INT32_MAX. Halves go away from zero, so 2.5 gives
// 3 and -2.5 gives -3. An infinity gives 0, not a limit, because toFiniteNumber has replaced it
// already.
int32_t toRoundedInt(const ScriptAtom& value, const ConversionRules& rules)
{
    const double number = toFiniteNumber(value, rules);
    const double rounded = std::round(number);   // half away from zero
    // The range is tested on the double, since casting a value outside int32_t would be undefined
    // behaviour.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return int32_t(rounded);
}

} // namespace legacy
