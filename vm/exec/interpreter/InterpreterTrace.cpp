// The "interp" trace: one line of frame state before each instruction.

#include "vm/exec/interpreter/Interpreter.h"

#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex {

namespace {

// Limits how much of a deep operand stack one trace line shows.
constexpr int32_t kShownStackWords = 21;

void writeAtoms(ValuePrinter& out, const Atom* atoms, int32_t count)
{
    // A count of 0 writes nothing, so an empty scope stack appears as {}.
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            out.writeChar(' ');
        out.writeAtom(atoms[i]);
    }
}

// The end of the method's code, from its body header.
const uint8_t* codeEndOf(MethodInfo* method, const uint8_t* codeStart)
{
    const uint8_t* p = method->bodyPosition();
    // A method without a body gets an empty code range.
    if (!p)
        return codeStart;
    // Steps over the four numbers ahead of the code length. Their encoding varies in size, so each
    // has to be read to find the next.
    for (int i = 0; i < 4; ++i)
        CoreDiagnostics::readU30(p);
    uint32_t length = CoreDiagnostics::readU30(p);
    return codeStart + length;
}

} // namespace

void Interpreter::traceState(MethodEnv* env, const uint8_t* codeStart, const uint8_t* pc, const Atom* frame,
                             const Atom* scopeBase, int32_t scopeDepth, const Atom* sp, const Atom* stackBase)
{
    OxmCore* core = env->core();
    MethodInfo* method = env->method();
    ValuePrinter& out = core->console();
    out.writeCString("                          [");
    writeAtoms(out, frame, method->getSignature()->localCount());
    out.writeCString("] {");
    writeAtoms(out, scopeBase, scopeDepth);
    out.writeCString("} (");
    // 'sp' addresses the top word itself, hence the 1: stackBase - 1 gives depth 0, and stackBase
    // + 2 gives 3.
    int32_t depth = int32_t(sp + 1 - stackBase);
    int32_t first = 0;
    if (depth > kShownStackWords) {
        // Drops the oldest words and prints how many: at depth 25 the line shows "...4: " and then
        // the top 21.
        first = depth - kShownStackWords;
        out.writeCString("...").writeInt(first).writeCString(": ");
    }
    writeAtoms(out, stackBase + first, depth - first);
    out.writeCString(")\n  ");
    const CallStackEntry* entry = core->callStackTop();
    // The source position appears only with a debugger attached and a file known for the top call
    // stack entry.
    if (core->isDebuggerAttached() && entry && entry->sourceFile())
        out.writeChar('[').writeString(entry->sourceFile()).writeChar(':').writeInt(entry->line()).writeCString("] ");
    int32_t offset = int32_t(pc - codeStart);
    out.writeInt(offset).writeChar(':');
    core->diagnostics().printInstruction(&out, pc, codeEndOf(method, codeStart), *pc, offset, method->pool());
    out.writeChar('\n');
}

} // namespace qorex
