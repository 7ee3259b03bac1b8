// The verifier's trace on the core's console, and the texts of its error
// arguments.

#include "vm/exec/verifier/Verifier.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/diagnostics/InstructionPrinter.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/verifier/FrameState.h"

#include <cstdio>

namespace qorex {

namespace {

// printState pads its label and offset to this width, so the frames on successive lines start in
// the same column.
constexpr int32_t kLabelColumns = 23;
constexpr int32_t kStackWordsShown = 20;

} // namespace

// A null type is accepted and prints as '*', matching typeText, so callers need no check of their
// own.
void Verifier::printType(const Traits* type)
{
    if (type)
        type->print(m_core->console());
    else
        m_core->console().writeChar('*');
}

void Verifier::printValue(const Value& v)
{
    printType(v.type);
    // The '~' marks a value known not to be null. It is left off numbers, booleans, null and void;
    // a null v.type does not count as plain, so a non-null value without a type prints as "*~".
    bool plain = v.type && (isNumeric(v.type) || v.type == m_boolean || v.type == m_null || v.type == m_void);
    if (v.notNull && !plain)
        m_core->console().writeChar('~');
}

void Verifier::printRule()
{
    m_core->console().writeCString("------------------------------------\n");
}

// Prints one line per state: label with code offset, locals in [], scopes in {}, operand stack in
// (), then the target flags. With label "B" and pc 12 bytes past m_codeStart it writes "B12:", 4
// characters, and 19 spaces fill the column up to 23.
void Verifier::printState(const char* label, const uint8_t* pc, const FrameState* state)
{
    ValuePrinter& out = m_core->console();
    int32_t written = 0;
    // An empty label leaves written at 0, so the whole column is blank and pc is not used.
    if (*label) {
        int32_t offset = int32_t(pc - m_codeStart);
        char text[48];
        written = std::snprintf(text, sizeof text, "%s%d:", label, offset);
        out.writeCString(text);
    }
    for (; written < kLabelColumns; ++written)
        out.writeChar(' ');
    out.writeChar('[');
    for (int32_t i = 0; i < state->localCount(); ++i) {
        if (i)
            out.writeChar(' ');
        printValue(state->value(i));
    }
    out.writeCString("] {");
    for (int32_t i = 0; i < state->scopeDepth; ++i) {
        if (i)
            out.writeChar(' ');
        printValue(state->scope(i));
    }
    out.writeCString("} (");
    int32_t first = 0;
    // With 25 entries first becomes 5: the line shows "...", then stackBase() + 5 as the frame
    // index of the first entry shown, then entries 5 to 24.
    if (state->stackDepth > kStackWordsShown) {
        first = state->stackDepth - kStackWordsShown;
        out.writeCString("...").writeInt(state->stackBase() + first).writeCString(": ");
    }
    for (int32_t i = first; i < state->stackDepth; ++i) {
        if (i > first)
            out.writeChar(' ');
        printValue(state->stack(i));
    }
    out.writeChar(')');
    if (state->backwardTarget)
        out.writeCString(" B");
    if (state->handlerTarget)
        out.writeCString(" E");
    out.writeChar('\n');
}

void Verifier::printInstructionLine(const uint8_t* pc, uint8_t opcode)
{
    ValuePrinter& out = m_core->console();
    // Counted from m_codeStart, the same base printState uses, so state and instruction lines can
    // be matched by number.
    int32_t offset = int32_t(pc - m_codeStart);
    out.writeCString("  ").writeInt(offset).writeChar(':');
    printInstruction(out, pc, m_codeEnd, opcode, offset, m_pool);
    out.writeChar('\n');
}

void Verifier::printHandler(int32_t index, uint32_t from, uint32_t to, uint32_t target, const Traits* type,
                            const Multiname* name)
{
    ValuePrinter& out = m_core->console();
    out.writeCString("            exception[").writeInt(index).writeCString("] from=").writeUint(from);
    out.writeCString(" to=").writeUint(to).writeCString(" target=").writeUint(target).writeCString(" type=");
    // Goes through printType, so a handler with a null type shows "type=*".
    printType(type);
    out.writeCString(" name=");
    if (name)
        name->print(out);
    else
        out.writeCString("(none)");
    out.writeChar('\n');
}

void Verifier::printScopeChain(const char* label, const ScopeTypeChain* chain)
{
    ValuePrinter& out = m_core->console();
    out.writeCString("  ").writeCString(label).writeCString(" = ");
    if (!chain || chain->fullSize() == 0) {
        out.writeCString("null\n");
        return;
    }
    out.writeChar('[');
    for (int32_t i = 0; i < chain->fullSize(); ++i) {
        if (i)
            out.writeChar(' ');
        // An entry with a null type prints as "*!" instead of being skipped, so positions in the
        // list still match the chain.
        if (Traits* t = chain->typeAt(i))
            t->print(out);
        else
            out.writeCString("*!");
    }
    out.writeCString("]\n");
}

String* Verifier::typeText(const Traits* type)
{
    return type ? type->printedName() : m_core->strings().internConstantString("*");
}

String* Verifier::multinameText(const Multiname& name)
{
    StringBuffer text(m_core);
    name.print(text, Multiname::kPrintNameOnly);
    return text.toString();
}

String* Verifier::methodText(const MethodInfo* method)
{
    // A null name becomes "?"; method itself is dereferenced and must not be null.
    String* name = method->getMethodName();
    return name ? name : m_core->strings().internConstantString("?");
}

String* Verifier::intText(int32_t value) { return m_core->intToString(value); }

} // namespace qorex
