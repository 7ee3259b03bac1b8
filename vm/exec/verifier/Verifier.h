#pragma once
// Proves a bytecode method safe to run without checks, before its first
// run: legal opcodes with operands inside the pools, stack and scope depths
// within the declared bounds, branch and handler targets on instruction
// starts, and agreeing states at every join. It infers a type for every
// local, scope entry and stack word, checks typed instructions with them
// and binds names early. Every failure raises a VerifyError (an ambiguous
// type name a ReferenceError) at the first problem.
//
// Two passes: the first follows the worklist of blocks until no merge
// changes a state; the second runs every block once, in address order,
// with a ScopeChainWriter in front of the caller's writers. A Verifier
// lives on its caller's stack and runs verify once.

#include <cstdint>
#include <vector>

namespace qorex {

class BytecodeEnv;
class CodeWriter;
class ExceptionHandlerTable;
class FrameState;
class MethodInfo;
class MethodSignature;
class Multiname;
class OxmCore;
class PoolObject;
class ScopeTypeChain;
class String;
class Toplevel;
class Traits;
class ValuePrinter;
struct InstructionOperands;
struct Value;

class Verifier {
public:
    Verifier(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* blockEnv, bool rerun);
    virtual ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Runs both passes; returns normally or raises.
    void verify(CodeWriter* writer);
    // Prints the whole trace once (a verbose re-run) unless tracing already,
    // then raises VerifyError 'id'.
    [[noreturn]] void verifyFailed(int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

    virtual const uint8_t* tryFrom() const { return m_tryFrom; }
    virtual const uint8_t* tryTo() const { return m_tryTo; }
    virtual bool hasFrameState(const uint8_t* pc) const { return findBlock(pc) >= 0; }
    virtual int32_t frameStateCount() const { return int32_t(m_blockPcs.size()); }
    virtual bool handlersThrow() const { return m_handlersThrow; }
    virtual FrameState* getFrameState(const uint8_t* pc) const;

    MethodInfo* method() const { return m_method; }
    MethodSignature* signature() const { return m_signature; }
    PoolObject* pool() const { return m_pool; }
    Toplevel* toplevel() const { return m_toplevel; }
    BytecodeEnv* blockEnv() const { return m_blockEnv; }
    OxmCore* core() const { return m_core; }
    const uint8_t* codeStart() const { return m_codeStart; }
    const uint8_t* codeEnd() const { return m_codeEnd; }
    bool emitPass() const { return m_emitPass; }
    bool verbose() const { return m_verbose; }
    // The scope the method closes over, or null.
    ScopeTypeChain* declaredScope() const { return m_declaredScope; }

    // Trace pieces shared with the scope-chain writer.
    void printScopeChain(const char* label, const ScopeTypeChain* chain);
    void printType(const Traits* type);
    String* typeText(const Traits* type);
    String* multinameText(const Multiname& name);
    String* methodText(const MethodInfo* method);
    String* intText(int32_t value);

private:
    struct CoreTypes;
    struct BoundCall;

    // ---- Framework (Verifier.cpp). ----
    void checkFrameSizes();
    void readExceptionTable();
    void initialState(FrameState* state);
    void runFirstPass();
    void runSecondPass();
    // Verifies from 'start' until control leaves; answers the end of the block.
    const uint8_t* verifyBlock(const uint8_t* start);
    void enterTarget(const uint8_t* from, const uint8_t* target, bool exceptionEdge = false);
    void exceptionEdges(const uint8_t* pc);
    uint32_t readBodyU30(const uint8_t*& p);
    bool mergeStates(FrameState* current, FrameState* target, const uint8_t* offsetPc);
    void queue(FrameState* state);
    void queueAtHead(FrameState* state);
    int32_t findBlock(const uint8_t* pc) const;
    int32_t blockBelow(const uint8_t* pc) const;
    FrameState* newState();
    Traits* commonBase(Traits* a, Traits* b) const;
    Traits* declaringType() const;
    void rerunVerbose();

    // ---- Instruction rules (VerifierRules.cpp, VerifierCalls.cpp). ----
    void applyRule(const uint8_t* pc, uint8_t opcode, const InstructionOperands& ops, const uint8_t* next);
    void branchRule(const uint8_t* pc, uint8_t opcode, int32_t offset, const uint8_t* next);
    void lookupswitchRule(const uint8_t* pc, const InstructionOperands& ops);
    void checkStack(int32_t pops, int32_t pushes);
    void checkLocal(uint32_t index);
    void checkPoolIndex(uint32_t index, uint32_t count);
    void checkMethodIndex(uint32_t index);
    void readMultiname(uint32_t index, Multiname& out);
    int32_t runtimeParts(const Multiname& name) const;
    // Checks the run-time parts, 'below' words under the top (name nearest the top).
    void checkRuntimeParts(const Multiname& name, int32_t below);
    Traits* checkTypeName(uint32_t index);
    void requireType(const Value& v, Traits* required);
    void coerce(int32_t index, Traits* type);
    void nullCheck(int32_t index);
    void pushTyped(Traits* type, bool notNull);
    Traits* superType();
    bool isNumeric(const Traits* t) const;
    bool isMachine(const Traits* t) const { return isNumeric(t) || t == m_boolean || t == m_object || t == m_void; }
    void debugRule(const InstructionOperands& ops);
    void slotRule(const uint8_t* pc, uint8_t opcode, uint32_t slotOperand);
    void globalScopeRule(const uint8_t* pc);
    void arithmeticRule(uint8_t opcode);

    // Property and call instructions, early binding, scope binding.
    void propertyRule(const uint8_t* pc, uint8_t opcode, uint32_t index, uint32_t argc);
    void findRule(const uint8_t* pc, uint8_t opcode, uint32_t index);
    void callRule(const uint8_t* pc, uint8_t opcode, uint32_t index, uint32_t argc);
    void superRule(const uint8_t* pc, uint8_t opcode, uint32_t index, uint32_t argc);
    void setPropertyRule(const uint8_t* pc, uint8_t opcode, uint32_t index);
    void callstaticRule(const uint8_t* pc, uint32_t index, uint32_t argc);
    void constructsuperRule(const uint8_t* pc, uint32_t argc);
    void callmethodRule(uint32_t dispatchOperand, uint32_t argc);
    Value findScope(const uint8_t* pc, uint8_t opcode, uint32_t index, const Multiname& name);
    Traits* bindingType(Traits* type, const Multiname& name);
    bool argumentsFit(MethodSignature* callee, uint32_t argc) const;
    // Coerces receiver and arguments of a bound call ('argc' words above the receiver).
    void coerceArguments(MethodInfo* callee, MethodSignature* calleeSignature, uint32_t argc);
    bool tryConversionCall(const uint8_t* pc, Traits* slotType, uint32_t argc);
    MethodInfo* specializedMethod(Traits* receiver, const Multiname& name, uint32_t argc);

    // ---- Trace (VerifierTrace.cpp). ----
    void printState(const char* label, const uint8_t* pc, const FrameState* state);
    void printValue(const Value& v);
    void printRule();
    void printInstructionLine(const uint8_t* pc, uint8_t opcode);
    void printHandler(int32_t index, uint32_t from, uint32_t to, uint32_t target, const Traits* type, const Multiname* name);

    MethodInfo* m_method;
    MethodSignature* m_signature;
    PoolObject* m_pool;
    Toplevel* m_toplevel;
    BytecodeEnv* m_blockEnv;
    OxmCore* m_core;
    ScopeTypeChain* m_declaredScope = nullptr;
    ExceptionHandlerTable* m_handlers = nullptr;
    const uint8_t* m_codeStart = nullptr;
    const uint8_t* m_codeEnd = nullptr;
    const uint8_t* m_tryFrom = nullptr;
    const uint8_t* m_tryTo = nullptr;
    CodeWriter* m_writer = nullptr;
    std::vector<const uint8_t*> m_blockPcs;   // ascending
    std::vector<FrameState*> m_blockStates;   // parallel to m_blockPcs
    FrameState* m_state = nullptr;
    FrameState* m_worklist = nullptr;
    Traits* m_int = nullptr;
    Traits* m_uint = nullptr;
    Traits* m_number = nullptr;
    Traits* m_boolean = nullptr;
    Traits* m_string = nullptr;
    Traits* m_namespace = nullptr;
    Traits* m_object = nullptr;
    Traits* m_array = nullptr;
    Traits* m_function = nullptr;
    Traits* m_class = nullptr;
    Traits* m_null = nullptr;
    Traits* m_void = nullptr;
    Traits* m_math = nullptr;
    bool m_emitPass = false;
    bool m_handlersThrow = false;
    bool m_verbose = false;
    bool m_rerun = false;
    bool m_isRerun = false;   // this verifier is the verbose re-run (never cleared)
    bool m_firstPassQuiet = false;
    bool m_emitted = false;   // the current rule issued its own writer operation
};

} // namespace qorex
