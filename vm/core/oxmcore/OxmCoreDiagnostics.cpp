// Diagnostic and XML text of the core: forwards to vm/core/diagnostics and vm/core/xml.

#include "vm/core/oxmcore/OxmCore.h"

#include "vm/core/diagnostics/DiagnosticText.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/diagnostics/InstructionPrinter.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/xml/XMLName.h"
#include "vm/core/xml/XMLTextEscaping.h"

#include <string>

namespace qorex {

// Adapts the core's members to the free functions that decode and print instructions, format names
// and escape XML text. The XML members turn the atom into a string with atomToString before
// checking or escaping it, and the escaped units are gathered in a temporary buffer from which a
// new string is made.
uint32_t OxmCore::readU30(const uint8_t*& p)
{
    return qorex::readU30(p);
}

void OxmCore::decodeOperands(const uint8_t*& pc, uint32_t& operand1, int32_t& branchOffset, uint32_t& operand2,
                             int32_t& byteOperand)
{
    InstructionOperands ops;
    qorex::decodeOperands(pc, nullptr, ops);
    operand1 = ops.operand1;
    branchOffset = ops.branchOffset;
    operand2 = ops.operand2;
    byteOperand = ops.byteOperand;
}

void OxmCore::printInstruction(ValuePrinter* out, const uint8_t* pc, const uint8_t* codeEnd, uint8_t opcode,
                               int32_t offset, PoolObject* pool)
{
    qorex::printInstruction(*out, pc, codeEnd, opcode, offset, pool);
}

void OxmCore::printMultinameIndex(ValuePrinter* out, uint32_t index, PoolObject* pool)
{
    qorex::printMultinameIndex(*out, index, pool);
}

String* OxmCore::formatAtom(Atom value) { return qorex::formatAtom(this, value); }
String* OxmCore::formatMethodName(const MethodInfo* method) { return qorex::formatMethodName(this, method); }
String* OxmCore::formatMultiname(const Multiname* name) { return qorex::formatMultiname(this, name); }
String* OxmCore::formatTraits(const Traits* type) { return qorex::formatTraits(this, type); }

bool OxmCore::isXMLName(Atom value)
{
    // Without this test null and undefined would be checked as the words "null" and "undefined",
    // which have the form of valid names.
    if (isNullOrUndefinedAtom(value))
        return false;
    StringUtf16Copy units(atomToString(value));
    return qorex::isXMLName(std::u16string_view(units.data(), size_t(units.length())));
}

String* OxmCore::toXMLString(Atom value)
{
    if (isNullAtom(value))
        return m_constants->null;
    if (value == kUndefinedAtom)
        return m_constants->undefined;
    // An object goes to the hooks first. If none are installed, or they answer null because they
    // have no XML text for it, the object is converted and escaped like a string.
    if (isObjectAtom(value) && m_hooks) {
        if (String* xml = m_hooks->xmlToXMLString(value))
            return xml;
    }
    // Texts of booleans and numbers contain no markup characters, so they skip the escaping.
    if (isBooleanAtom(value) || isNumberAtom(value))
        return atomToString(value);
    return escapeElementValue(atomToString(value), true);
}

String* OxmCore::escapeElementValue(String* s, bool trim)
{
    std::u16string out;
    appendEscapedText(out, s, trim);
    return newStringUTF16(out.data(), int32_t(out.size()));
}

String* OxmCore::escapeAttributeValue(Atom value)
{
    // Null and undefined are not special here: atomToString supplies their words, and those are
    // escaped.
    std::u16string out;
    appendEscapedAttributeValue(out, atomToString(value));
    return newStringUTF16(out.data(), int32_t(out.size()));
}

} // namespace qorex
