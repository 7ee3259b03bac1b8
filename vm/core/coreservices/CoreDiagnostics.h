#pragma once
// The core's diagnostic text, for traces and error messages: instructions
// of verified code, atoms, method names, multinames and types. Forwards to
// vm/core/diagnostics with the core's strings; its body is there
// (vm/core/diagnostics/CoreDiagnostics.cpp).

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class MethodInfo;
class Multiname;
class OxmCore;
class PoolObject;
class String;
class Traits;
class ValuePrinter;

class CoreDiagnostics {
public:
    explicit CoreDiagnostics(OxmCore& core) : m_core(core) { }
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->diagnostics() is inline.
    static CoreDiagnostics& of(const OxmCore* core);
    CoreDiagnostics(const CoreDiagnostics&) = delete;
    CoreDiagnostics& operator=(const CoreDiagnostics&) = delete;

    // Reads one variable-length unsigned integer of verified code.
    static uint32_t readU30(const uint8_t*& p);
    // Decodes the verified instruction at 'pc' (its opcode byte) and moves past it.
    static void decodeOperands(const uint8_t*& pc, uint32_t& operand1, int32_t& branchOffset, uint32_t& operand2,
                               int32_t& byteOperand);
    // One instruction as text; nothing at or past 'codeEnd' is read.
    void printInstruction(ValuePrinter* out, const uint8_t* pc, const uint8_t* codeEnd, uint8_t opcode,
                          int32_t offset, PoolObject* pool);
    void printMultinameIndex(ValuePrinter* out, uint32_t index, PoolObject* pool);
    String* formatAtom(Atom value);
    String* formatMethodName(const MethodInfo* method);
    String* formatMultiname(const Multiname* name);
    String* formatTraits(const Traits* type);

private:
    OxmCore& m_core;
};

} // namespace qorex
