// Default values of optional parameters and slots: constants of the pool
// checked against the declared type.

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/TvxFormat.h"

#include <cmath>

namespace qorex {

namespace {

// The finite test is needed because an infinity equals its own truncation.
bool isIntegral(double d) { return std::isfinite(d) && std::trunc(d) == d; }

// The value used when no constant is given. Null has a separate atom for strings, namespaces and
// objects, so the type picks the matching one.
Atom defaultOfType(OxmCore* core, BuiltinType type)
{
    switch (type) {
    case BuiltinType::Any: return kUndefinedAtom;
    case BuiltinType::Boolean: return kFalseAtom;
    case BuiltinType::Int:
    case BuiltinType::UInt: return makeIntegerAtom(0);
    case BuiltinType::Namespace: return kNullNamespaceAtom;
    case BuiltinType::Number: return core->strings().constants().nanAtom;
    case BuiltinType::String: return kNullStringAtom;
    default: return kNullObjectAtom;
    }
}

} // namespace

// Tests whether a constant fits the declared type as it stands; nothing is converted here.
bool PoolObject::isLegalDefaultValue(BuiltinType type, Atom value)
{
    switch (type) {
    case BuiltinType::Any: return true;
    case BuiltinType::Boolean: return isBooleanAtom(value);
    case BuiltinType::Int: {
        if (isIntegerAtom(value))
            return true;
        // Integral and within int32: a larger double would not keep its value in an int.
        double d = isDoubleAtom(value) ? boxedDoubleValue(value) : NAN;
        // 3.0 passes, while 3.5 and 2147483648.0 fail. A value that is no number arrives as NaN,
        // which isIntegral refuses.
        return isIntegral(d) && d >= INT32_MIN && d <= INT32_MAX;
    }
    case BuiltinType::UInt: {
        // Integer atoms are signed, so a negative one has to be refused here. Larger values come
        // as doubles: 4294967295.0 passes, 4294967296.0 does not.
        if (isIntegerAtom(value))
            return integerAtomValue(value) >= 0;
        double d = isDoubleAtom(value) ? boxedDoubleValue(value) : NAN;
        return isIntegral(d) && d >= 0 && d <= UINT32_MAX;
    }
    case BuiltinType::Number: return isNumberAtom(value);
    case BuiltinType::String: return isNullAtom(value) || isStringAtom(value);
    case BuiltinType::Namespace: return isNullAtom(value) || isNamespaceAtom(value);
    case BuiltinType::Object: return value != kUndefinedAtom;
    // Any other type, classes included, can only default to null.
    default: return isNullAtom(value);
    }
}

// Reads the constant that 'constantKind' and 'valueIndex' name and checks it against 'declared',
// where null means any type. Failures throw a VerifyError under PoolChecks::Raise and otherwise
// give undefined.
Atom PoolObject::getLegalDefaultValue(PoolChecks checks, uint32_t valueIndex, uint8_t constantKind, Traits* declared)
{
    bool raise = checks == PoolChecks::Raise;
    BuiltinType type = declared ? declared->builtinType() : BuiltinType::Any;
    // Index 0 means that no constant is given, so the kind is not looked at.
    if (valueIndex == 0)
        return defaultOfType(m_core, type);

    // Index 0 is already handled, so a count of 5 admits 1 to 4. The check must come before each
    // getter.
    auto inPool = [&](uint32_t count) {
        if (valueIndex < count)
            return true;
        if (raise)
            m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kCpoolIndexOutOfRange, m_core->uintToString(valueIndex),
                                m_core->uintToString(count));
        return false;
    };
    Atom value = kUndefinedAtom;
    bool known = true;
    switch (ConstantKind(constantKind)) {
    case ConstantKind::Utf8:
        if (!inPool(stringCount()))
            return kUndefinedAtom;
        value = getString(valueIndex)->toAtom();
        break;
    case ConstantKind::Int:
        if (!inPool(intCount()))
            return kUndefinedAtom;
        value = m_core->intToAtom(getInt(valueIndex));
        break;
    case ConstantKind::UInt:
        if (!inPool(uintCount()))
            return kUndefinedAtom;
        value = m_core->uintToAtom(getUInt(valueIndex));
        break;
    case ConstantKind::Double:
        if (!inPool(doubleCount()))
            return kUndefinedAtom;
        value = m_core->doubleToAtom(getDouble(valueIndex));
        break;
    // For these three kinds the kind itself is the value; the index only had to be nonzero and is
    // not checked against a table.
    case ConstantKind::False: value = kFalseAtom; break;
    case ConstantKind::True: value = kTrueAtom; break;
    case ConstantKind::Null: value = kNullObjectAtom; break;
    default:
        // Several kind codes denote namespaces, so they are tested together here instead of by a
        // case each.
        if (!isNamespaceKind(constantKind)) {
            known = false;
            break;
        }
        if (!inPool(namespaceCount()))
            return kUndefinedAtom;
        value = getNamespace(valueIndex)->toAtom();
        break;
    }
    // 'known' is tested apart from the value, because an unknown kind leaves undefined in it,
    // which the any type would accept.
    if (known && isLegalDefaultValue(type, value))
        return value;
    // Undefined is also a legal default of the any type, so the result alone does not tell a
    // caller that the check failed.
    if (!raise)
        return kUndefinedAtom;
    // The any type accepts every known constant, so without a declared type only an unknown kind
    // gets here. The throw must not return, as the lines below read 'declared'.
    if (!declared)
        m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    StringBuffer name(m_core);
    printQualifiedName(name, declared->ns(), declared->name());
    m_core->errors().throwErrorV(BuiltinClassId::VerifyError, kIllegalDefaultValue, name.toString());
}

} // namespace qorex
