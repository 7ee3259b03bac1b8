#pragma once
// Runs one invocation of a verified bytecode method. Reached only through
// the execution manager's interpreter entries, which have counted and
// coerced the arguments already. The verifier has proved every operand,
// stack and scope access inside the frame, so nothing is checked again.
//
// Frame: one block of atom words (locals, then the scope stack, then the
// operand stack) on the native stack, or, when it and its bookkeeping need
// more than 4000 bytes, on the collector's temporary stack; it is released
// on return and when an exception leaves the method.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class MethodEnv;

class Interpreter {
public:
    // argv[0] is the receiver; argv has argc + 1 entries.
    static Atom run(MethodEnv* env, int32_t argc, Atom* argv);

    // One line of the "interp" trace for the instruction at 'pc': locals,
    // scope words in use and operand stack ('sp' is the top word, one below
    // 'stackBase' when empty), then the instruction's offset and text.
    static void traceState(MethodEnv* env, const uint8_t* codeStart, const uint8_t* pc, const Atom* frame,
                           const Atom* scopeBase, int32_t scopeDepth, const Atom* sp, const Atom* stackBase);
};

} // namespace qorex
