// Atom conversions and operators.

#include "vm/core/oxmcore/OxmCore.h"

#include "gc/barriers/AtomBarriers.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <limits>

namespace qorex {

namespace {

// Converts tagged atoms to numbers, strings and booleans, and builds typeof, equality and
// less-than on those conversions. Conversions that switch on the tag deal with null beforehand,
// because a null atom can carry more than one tag. Objects are reduced through toPrimitive or
// defaultValueStringHint and namespaces through their URI, after which the result is converted in
// turn. The operators answer with atoms rather than C++ booleans, which lets the ordering
// comparison answer undefined as well as true or false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

String* stringOf(Atom a) { return atomPointer<String>(a); }
OxmObject* objectOf(Atom a) { return atomPointer<OxmObject>(a); }
// Retags the URI pointer as a string atom, so a namespace can go back through the string
// conversions.
Atom uriAtomOf(Atom ns) { return Atom(atomPointer<Namespace>(ns)->uri()) | AtomTag::kString; }

// Walks the base chain, so an instance of a type derived from Function counts too. The atom must
// be a non-null object, since its traits are read without a check.
bool isFunctionObject(Atom a)
{
    for (const Traits* t = objectOf(a)->traits(); t; t = t->base()) {
        if (t->builtinType() == BuiltinType::Function)
            return true;
    }
    return false;
}

} // namespace

// ---- Barriers. ----

void OxmCore::atomWriteBarrier(KKgc::GC* gc, const void* container, Atom* slot, Atom value)
{
    // The qualified name selects the free function; unqualified, the call would find this member
    // again and recurse.
    KKgc::atomWriteBarrier(gc, container, slot, value);
}

void OxmCore::atomWriteBarrierInit(KKgc::GC* gc, const void* container, Atom* slot, Atom value)
{
    KKgc::atomWriteBarrierInit(gc, container, slot, value);
}

void OxmCore::clearAtomSlot(Atom* slot) { KKgc::clearAtomSlot(slot); }

void OxmCore::releaseAtomRangeToNull(Atom* slots, int32_t count)
{
    // A negative count becomes zero before the cast, since size_t(-1) would be an enormous length.
    // The slots are released to the null object atom here, where releaseAtomRange passes plain 0.
    KKgc::releaseAtomRange(slots, count > 0 ? size_t(count) : 0, kNullObjectAtom);
}

void OxmCore::releaseAtomRange(Atom* slots, int32_t count)
{
    KKgc::releaseAtomRange(slots, count > 0 ? size_t(count) : 0, 0);
}

// ---- Making atoms. ----

Atom OxmCore::doubleToAtom(double value) { return qorex::doubleToAtom(m_gc, value); }
Atom OxmCore::intToAtom(int32_t value) { return qorex::intToAtom(m_gc, value); }
Atom OxmCore::uintToAtom(uint32_t value) { return qorex::uintToAtom(m_gc, value); }
Atom OxmCore::incrementAtom(Atom number, int32_t delta) { return qorex::incrementAtom(m_gc, number, delta); }

Atom OxmCore::incrementInt32Atom(Atom atom, int32_t delta)
{
    // Integer and boolean atoms give their payload directly; other kinds take the full numeric
    // conversion first.
    int32_t value = (isIntegerAtom(atom) || isBooleanAtom(atom)) ? atomValueBits(atom) : atomToInt32(atom);
    // The addition is done unsigned so that it wraps instead of being undefined on signed
    // overflow: 2147483647 plus 1 gives -2147483648.
    return intToAtom(int32_t(uint32_t(value) + uint32_t(delta)));
}

// ---- Conversions. ----

int32_t OxmCore::doubleToInt32(double value) { return qorex::doubleToInt32(value); }

// Loops until the atom is a kind with a direct numeric value. An object that reduces to the string
// "12" takes two passes: toPrimitive first, then String::toNumber gives 12.
double OxmCore::atomToNumber(Atom a)
{
    for (;;) {
        if (isIntegerAtom(a))
            return integerAtomValue(a);
        if (isNullAtom(a))
            return 0.0;
        switch (atomTag(a)) {
        case AtomTag::kObject:
            a = toPrimitive(a);
            continue;
        case AtomTag::kString:
            return String::toNumber(stringOf(a));
        case AtomTag::kNamespace:
            a = uriAtomOf(a);
            continue;
        case AtomTag::kBoolean:
            return atomValueBits(a);
        case AtomTag::kDouble:
            return boxedDoubleValue(a);
        default:
            // Undefined ends up here, unlike null, which has already answered 0.
            return kNaN;
        }
    }
}

// Follows the same rules as atomToNumber but keeps the answer as an atom, so a value that is
// already a number comes back unchanged, without a new box.
Atom OxmCore::numberAtom(Atom a)
{
    if (isNumberAtom(a))
        return a;
    if (isNullAtom(a))
        return makeIntegerAtom(0);
    switch (atomTag(a)) {
    case AtomTag::kString:
        return doubleToAtom(String::toNumber(stringOf(a)));
    case AtomTag::kBoolean:
        return makeIntegerAtom(atomValueBits(a));
    case AtomTag::kObject:
        // The primitive may itself be a string or boolean, so it goes through the whole conversion
        // again.
        return numberAtom(toPrimitive(a));
    case AtomTag::kNamespace:
        return numberAtom(uriAtomOf(a));
    default:
        return m_constants->nanAtom;
    }
}

int32_t OxmCore::atomToInt32(Atom a)
{
    if (isIntegerAtom(a) || isBooleanAtom(a))
        return atomValueBits(a);
    // Everything else goes through a double, so objects and strings follow the rules of
    // atomToNumber before being narrowed.
    return doubleToInt32(atomToNumber(a));
}

bool OxmCore::atomToBoolean(Atom a)
{
    if (isNullOrUndefinedAtom(a))
        return false;
    switch (atomTag(a)) {
    case AtomTag::kString:
        // Only the length counts, so the strings "0" and "false" are both true.
        return stringOf(a)->length() > 0;
    case AtomTag::kBoolean:
    case AtomTag::kInteger:
        // The tag fills the low three bits, so an atom above 7 has payload bits set. False and
        // integer zero have none and give false.
        return a > 7;
    case AtomTag::kDouble:
        return doubleToBoolean(boxedDoubleValue(a));
    default:
        return true;
    }
}

String* OxmCore::intToString(int32_t value)
{
    // Twelve bytes hold the longest result, "-2147483648", which is 11 characters, plus a
    // terminator.
    char buffer[12];
    int32_t length = sizeof(buffer);
    // The length goes in as the buffer size and comes back as the digit count. The digits need not
    // start at the front of the buffer, so the returned pointer is the one to use.
    char* digits = MathUtils::convertIntegerToString(value, buffer, length, 10, false);
    return strings().newStringLatin1(digits, length);
}

String* OxmCore::uintToString(uint32_t value)
{
    char buffer[12];
    int32_t length = sizeof(buffer);
    // The cast keeps the bit pattern and the last argument has it read as unsigned: 4294967295
    // travels as -1 and still prints as 4294967295.
    char* digits = MathUtils::convertIntegerToString(int32_t(value), buffer, length, 10, true);
    return strings().newStringLatin1(digits, length);
}

String* OxmCore::doubleToString(double value)
{
    NumberText text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
    return strings().newStringLatin1(text.data(), int32_t(text.length()));
}

// Null and undefined become the texts "null" and "undefined" here; callers that need a null
// pointer for them use atomToStringOrNull.
String* OxmCore::atomToString(Atom a)
{
    if (isNullAtom(a))
        return m_constants->null;
    switch (atomTag(a)) {
    case AtomTag::kString:
        return stringOf(a);
    case AtomTag::kSpecial:
        return m_constants->undefined;
    case AtomTag::kBoolean:
        return m_constants->booleanTexts[atomValueBits(a) & 1];
    case AtomTag::kInteger:
        return intToString(integerAtomValue(a));
    case AtomTag::kDouble:
        return doubleToString(boxedDoubleValue(a));
    case AtomTag::kObject:
        // The result is read as a String without a tag check, so this relies on
        // defaultValueStringHint answering with a string atom.
        return stringOf(objectOf(a)->defaultValueStringHint());
    default: {
        String* uri = atomPointer<Namespace>(a)->uri();
        return uri ? uri : m_constants->null;
    }
    }
}

String* OxmCore::atomToStringOrNull(Atom a)
{
    return isNullOrUndefinedAtom(a) ? nullptr : atomToString(a);
}

// The atom must be a non-null string, as the pointer is used at once; internAtomString tests for
// null before it calls this.
String* OxmCore::internStringAtom(Atom stringAtom)
{
    String* s = stringOf(stringAtom);
    return s->isInterned() ? s : strings().internString(s);
}

String* OxmCore::internAtomString(Atom a)
{
    if (isNullAtom(a))
        return m_constants->null;
    switch (atomTag(a)) {
    case AtomTag::kString:
        return internStringAtom(a);
    case AtomTag::kInteger:
        return strings().internInt(integerAtomValue(a));
    case AtomTag::kDouble:
        return strings().internDoubleString(boxedDoubleValue(a));
    case AtomTag::kObject:
        // The object's string can be freshly made, so it still has to be looked up in the intern
        // table.
        return strings().internString(atomToString(a));
    default:
        return atomToString(a);   // the constants and namespace URIs are interned
    }
}

// ---- Operators. ----

String* OxmCore::typeOf(Atom a)
{
    if (isNullAtom(a))
        return m_constants->object;
    switch (atomTag(a)) {
    case AtomTag::kString:
        return m_constants->string;
    case AtomTag::kSpecial:
        return m_constants->undefined;
    case AtomTag::kBoolean:
        return m_constants->boolean;
    case AtomTag::kInteger:
    case AtomTag::kDouble:
        return m_constants->number;
    case AtomTag::kObject:
        // Both XML types share one answer, and they are tested before the function check so that
        // they never fall through to the general object answer.
        if (isObjectOfBuiltinTypes(a, typeBit(BuiltinType::XML) | typeBit(BuiltinType::XMLList)))
            return m_constants->xml;
        return isFunctionObject(a) ? m_constants->function : m_constants->object;
    default:
        return m_constants->object;
    }
}

Atom OxmCore::strictEquals(Atom a, Atom b)
{
    // Null equals only null.
    if (isNullAtom(a))
        return booleanAtom(isNullAtom(b));
    if (isNullAtom(b))
        return kFalseAtom;
    // Different kinds: only an int and a double can still be equal.
    if (atomTag(a) != atomTag(b)) {
        // Integer 1 and a boxed double 1.0 have different tags but are strictly equal, so mixed
        // number kinds compare by value.
        if (isNumberAtom(a) && isNumberAtom(b))
            return booleanAtom(numberAtomValue(a) == numberAtomValue(b));
        return kFalseAtom;
    }
    // Same kind: strings by content, doubles by value, the rest by identity.
    switch (atomTag(a)) {
    case AtomTag::kString:
        return booleanAtom(a == b || String::equals(stringOf(a), stringOf(b)));
    // There is no identity shortcut as there is for strings, because a NaN must be unequal even to
    // itself.
    case AtomTag::kDouble:
        return booleanAtom(boxedDoubleValue(a) == boxedDoubleValue(b));
    default:
        return booleanAtom(a == b);
    }
}

namespace {

constexpr uint32_t kXMLValueTypes = typeBit(BuiltinType::XML) | typeBit(BuiltinType::XMLList);

// The toplevel's XML support when the pair is compared by the E4X rules: an
// XML or XMLList operand, or two QName objects.
XmlSupport* xmlSupportFor(Atom a, Atom b)
{
    Atom xml;
    if (OxmCore::isObjectOfBuiltinTypes(a, kXMLValueTypes))
        xml = a;
    else if (OxmCore::isObjectOfBuiltinTypes(b, kXMLValueTypes))
        xml = b;
    else if (OxmCore::isObjectOfBuiltinType(a, BuiltinType::QName) && OxmCore::isObjectOfBuiltinType(b, BuiltinType::QName))
        xml = a;
    else
        return nullptr;
    // The support comes from the toplevel of the operand chosen above. Without a toplevel the
    // answer is null and equals carries on with its general rules.
    Toplevel* toplevel = atomPointer<OxmObject>(xml)->toplevel();
    return toplevel ? toplevel->xmlSupport() : nullptr;
}

} // namespace

// Each pass either answers or replaces one operand with a simpler one and starts again. For true
// == "1" the first pass turns true into 1, and the second compares 1 with the string's number and
// answers true.
Atom OxmCore::equals(Atom a, Atom b)
{
    for (;;) {
        // XML values compare by the XML rules.
        if (XmlSupport* xml = xmlSupportFor(a, b))
            return booleanAtom(xml->equals(a, b));
        // Every null reads as the null of tag 0.
        Atom na = isNullAtom(a) ? 0 : a;
        Atom nb = isNullAtom(b) ? 0 : b;
        // With nulls normalized to 0, a null string and a null object get the same kind here, and
        // no later branch follows a null pointer.
        uintptr_t ta = na ? atomTag(na) : 0;
        uintptr_t tb = nb ? atomTag(nb) : 0;
        // Same kind.
        if (ta == tb) {
            switch (ta) {
            case AtomTag::kString:
                return booleanAtom(na == nb || String::equals(stringOf(na), stringOf(nb)));
            case AtomTag::kDouble:
                return booleanAtom(boxedDoubleValue(na) == boxedDoubleValue(nb));
            default:
                return booleanAtom(na == nb || ta == 0);
            }
        }
        // null and undefined equal each other; numbers and numeric strings compare as numbers.
        bool aVoid = ta == 0 || ta == AtomTag::kSpecial;
        bool bVoid = tb == 0 || tb == AtomTag::kSpecial;
        // Only a void pair is equal. Null against 0 matches none of the later branches and ends as
        // false.
        if (aVoid && bVoid)
            return kTrueAtom;
        if (isNumberAtom(na) && isNumberAtom(nb))
            return booleanAtom(numberAtomValue(na) == numberAtomValue(nb));
        if (isNumberAtom(na) && tb == AtomTag::kString)
            return booleanAtom(numberAtomValue(na) == String::toNumber(stringOf(nb)));
        if (ta == AtomTag::kString && isNumberAtom(nb))
            return booleanAtom(String::toNumber(stringOf(na)) == numberAtomValue(nb));
        // A boolean becomes its integer and the comparison starts again.
        if (ta == AtomTag::kBoolean) {
            a = makeIntegerAtom(atomValueBits(na));
            continue;
        }
        if (tb == AtomTag::kBoolean) {
            b = makeIntegerAtom(atomValueBits(nb));
            continue;
        }
        // A number or string against an object: the object's primitive, the right operand first.
        bool aPrimitive = isNumberAtom(na) || ta == AtomTag::kString;
        bool bPrimitive = isNumberAtom(nb) || tb == AtomTag::kString;
        if (aPrimitive && tb == AtomTag::kObject) {
            // The next pass sees the primitive: 5 against an object that reduces to "5" becomes a
            // number and string comparison and answers true.
            b = toPrimitive(nb);
            continue;
        }
        if (bPrimitive && ta == AtomTag::kObject) {
            a = toPrimitive(na);
            continue;
        }
        return kFalseAtom;
    }
}

// Has three answers: true, false, and undefined when either side is not a number. A caller that
// negates the result must treat undefined separately.
Atom OxmCore::compareLessThan(Atom a, Atom b)
{
    // Two ints compare as their atoms.
    if (isIntegerAtom(a) && isIntegerAtom(b))
        return booleanAtom(intptr_t(a) < intptr_t(b));
    // Objects become primitives (with the object model).
    a = toPrimitive(a);
    b = toPrimitive(b);
    // Two strings compare by code units.
    if (isStringAtom(a) && isStringAtom(b))
        return booleanAtom(String::compare(stringOf(b), stringOf(a), 0, 0) < 0);
    // Anything else as numbers; NaN answers undefined.
    double x = atomToNumber(a);
    double y = atomToNumber(b);
    if (std::isnan(x) || std::isnan(y))
        return kUndefinedAtom;
    return booleanAtom(x < y);
}

} // namespace qorex
