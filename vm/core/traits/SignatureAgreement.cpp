/*
 * Compares an override with the method it replaces: return type, parameter counts, receiver, then
 * the other parameters, stopping at the first mismatch, which is printed with both methods. Types
 * must be identical, except that the receiver (parameter 0) may narrow to a compatible subtype. A
 * receiver that does not fit can still pass under the receiver-coercion flag, so a call may change
 * the override's flags as well as answer.
 */
#include "vm/core/traits/SignatureAgreement.h"

#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"

#include <cstdio>

namespace qorex {

namespace {

// A null type means untyped and prints as an asterisk.
void printType(ValuePrinter& out, const Traits* t)
{
    if (t)
        t->print(out);
    else
        out.writeChar('*');
}

// Callers end 'what' with a newline, since the "virt" line is written straight after it.
void reportTypes(ValuePrinter& out, const char* what, const Traits* virtType, MethodInfo* virt, const Traits* overType,
                 MethodInfo* over)
{
    out.writeCString("\n").writeCString(what);
    out.writeCString("   virt ");
    printType(out, virtType);
    out.writeChar(' ').writeString(virt->getMethodName()).writeChar('\n');
    out.writeCString("   over ");
    printType(out, overType);
    out.writeChar(' ').writeString(over->getMethodName()).writeChar('\n');
}

} // namespace

bool signaturesAgree(MethodInfo* virt, MethodInfo* over)
{
    if (virt == over)
        return true;
    ValuePrinter& out = over->pool()->core()->console();
    MethodSignature* vs = virt->getSignature();
    MethodSignature* os = over->getSignature();
    // Compared by identity, so an override that returns a subtype of the inherited return type is
    // refused.
    if (vs->returnType() != os->returnType()) {
        reportTypes(out, "return types dont match\n", vs->returnType(), virt, os->returnType(), over);
        return false;
    }
    // Equal counts also let the parameter loop below index both signatures by the inherited
    // method's count.
    if (vs->paramCount() != os->paramCount() || vs->optionalCount() != os->optionalCount()) {
        out.writeCString("\nparam count mismatch\n");
        out.writeCString("   virt params=").writeInt(vs->paramCount()).writeCString(" optional=").writeInt(vs->optionalCount());
        out.writeChar(' ').writeString(virt->getMethodName()).writeChar('\n');
        out.writeCString("   over params=").writeInt(os->paramCount()).writeCString(" optional=").writeInt(os->optionalCount());
        out.writeChar(' ').writeString(over->getMethodName()).writeChar('\n');
        return false;
    }
    Traits* virtReceiver = vs->paramType(0);
    Traits* overReceiver = os->paramType(0);
    // An untyped receiver on either side never fits here; the null tests also guard the calls that
    // follow.
    bool receiverFits = overReceiver && virtReceiver && overReceiver->isSubtypeOf(virtReceiver)
        && Traits::areCompatible(overReceiver, virtReceiver);
    if (!receiverFits) {
        // An inherited receiver of Object is accepted for an override whose receiver is not a
        // machine type, at the price of the coercion flag. With a receiver such as int or Number
        // the mismatch stands.
        if (!Traits::isMachineType(overReceiver) && virtReceiver && virtReceiver->builtinType() == BuiltinType::Object) {
            over->setFlags(MethodInfo::kReceiverCoercion);
        } else {
            reportTypes(out, "param 0 incompatible\n", virtReceiver, virt, overReceiver, over);
            return false;
        }
    }
    // Index 0 is the receiver and paramCount() leaves it out, hence the inclusive bound: with a
    // count of 2, parameters 1 and 2 are compared.
    for (int32_t i = 1; i <= vs->paramCount(); ++i) {
        if (vs->paramType(i) != os->paramType(i)) {
            // With a ten-digit index the text takes 30 characters and the closing zero, which fits
            // in 32.
            char header[32];
            std::snprintf(header, sizeof header, "param %d incompatible\n", int(i));
            reportTypes(out, header, vs->paramType(i), virt, os->paramType(i), over);
            return false;
        }
    }
    // Hands the flag down the chain: an override whose receiver fits a flagged method's receiver
    // skips the branch above, yet must carry the flag too.
    if (virt->flags() & MethodInfo::kReceiverCoercion)
        over->setFlags(MethodInfo::kReceiverCoercion);
    return true;
}

} // namespace qorex
