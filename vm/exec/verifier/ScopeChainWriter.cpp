/*
 * Records the scope chains that activations, classes and functions will run under, while the
 * second pass walks the code. The two emit overrides pick out the opcodes that create such things,
 * record the chain first and then forward the event, so later writers find it already set. A chain
 * is built from the method's declared scope followed by the scope stack in use. If the target
 * already has a chain, the new one is compared with it instead of replacing it.
 */
#include "vm/exec/verifier/ScopeChainWriter.h"

#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/verifier/FrameState.h"
#include "vm/exec/verifier/Verifier.h"

#include <vector>

namespace qorex {

namespace {

// Types are compared by pointer and with flags by position, so two chains with the same types in
// another order are different.
bool sameChain(const ScopeTypeChain* a, const ScopeTypeChain* b)
{
    if (a->traits() != b->traits() || a->size() != b->size() || a->fullSize() != b->fullSize())
        return false;
    for (int32_t i = 0; i < a->fullSize(); ++i) {
        if (a->typeAt(i) != b->typeAt(i) || a->isWithAt(i) != b->isWithAt(i))
            return false;
    }
    return true;
}

// The declared scope plus the scope stack in use, for a type made here.
ScopeTypeChain* chainOverStack(KKgc::GC* gc, Traits* owner, ScopeTypeChain* declared, FrameState* state)
{
    std::vector<Traits*> pushed;   // each type is also held by its pool or the core
    for (int32_t i = 0; i < state->scopeDepth; ++i)
        pushed.push_back(state->scope(i).type);
    ScopeTypeChain* chain = ScopeTypeChain::create(gc, owner, declared, pushed.data(), state->scopeDepth);
    // Stack entries come after the declared ones, so their positions are shifted by the declared
    // size. With a declared size of 2, a with entry at stack position 1 is marked at 3.
    int32_t outer = declared ? declared->size() : 0;
    for (int32_t i = 0; i < state->scopeDepth; ++i) {
        if (state->scope(i).isWith)
            chain->setWithAt(outer + i);
    }
    return chain;
}

// The class type whose instances 'instance' describes, searched in its own pool.
Traits* classTypeOf(Traits* instance)
{
    PoolObject* pool = instance->pool();
    for (uint32_t i = 0; i < pool->classCount(); ++i) {
        Traits* c = pool->getClassTraits(i);
        if (c && c->instanceTraits() == instance)
            return c;
    }
    return nullptr;
}

} // namespace

void ScopeChainWriter::emitOp(FrameState* state, const uint8_t* pc, uint8_t opcode, Traits* type)
{
    if (opcode == OP_newactivation && type)
        activationScope();
    CodeWriter::emitOp(state, pc, opcode, type);
}

void ScopeChainWriter::emitOpWithOperand(FrameState* state, const uint8_t* pc, uint8_t opcode, uint32_t operand,
                                         Traits* type)
{
    if (opcode == OP_newclass && type)
        classScopes(state, type);
    else if (opcode == OP_newfunction)
        functionScope(state, operand);
    CodeWriter::emitOpWithOperand(state, pc, opcode, operand, type);
}

void ScopeChainWriter::activationScope()
{
    recordActivationScope(m_verifier->method(), m_verifier->declaredScope());
}

void ScopeChainWriter::classScopes(FrameState* state, Traits* classType)
{
    // The top scope entry is read below when there is a base type, so an empty scope stack has to
    // fail first.
    if (state->scopeDepth < 1)
        m_verifier->verifyFailed(kCorruptData);
    Traits* instance = classType->instanceTraits();
    if (Traits* base = instance ? instance->base() : nullptr) {
        // The innermost scope entry must be the class type of the base.
        if (state->scope(state->scopeDepth - 1).type != classTypeOf(base))
            m_verifier->verifyFailed(kCorruptData);
    }
    KKgc::GC* gc = m_verifier->core()->gc();
    ScopeTypeChain* classChain = chainOverStack(gc, classType, m_verifier->declaredScope(), state);
    auto record = [&](Traits* type, ScopeTypeChain* chain) {
        if (ScopeTypeChain* existing = type->declaredScope()) {
            if (!sameChain(existing, chain))
                m_verifier->verifyFailed(kCorruptData);
        } else {
            type->setDeclaredScope(chain);
        }
    };
    record(classType, classChain);
    // Instance methods see one scope more than static ones: the class itself. With a declared
    // scope of 1 entry and 2 on the stack, the class chain has 3 entries and the instance chain 4.
    if (instance)
        record(instance, ScopeTypeChain::create(gc, instance, classChain, &classType, 1));
    if (m_verifier->verbose())
        m_verifier->printScopeChain("class-scope", classChain);
}

void ScopeChainWriter::functionScope(FrameState* state, uint32_t methodIndex)
{
    MethodInfo* function = m_verifier->pool()->getMethodInfo(methodIndex);
    OxmCore* core = m_verifier->core();
    Traits* functionType = builtinTraits(core, BuiltinType::Function);
    ScopeTypeChain* chain = chainOverStack(core->gc(), functionType, m_verifier->declaredScope(), state);
    if (ScopeTypeChain* existing = function->declaredScope()) {
        if (!sameChain(existing, chain)) {
            if (existing->traits() != chain->traits()) {
                core->console().writeCString("ERROR in ScopeChain::create, mismatched traits ");
                m_verifier->printType(existing->traits());
                core->console().writeChar(' ');
                m_verifier->printType(chain->traits());
                core->console().writeChar('\n');
                m_verifier->verifyFailed(kCorruptData);
            }
            // A differing chain is tolerated only when a method creates itself as a function, and
            // the chain it already has then stays in force. For another function the mismatch is
            // an error.
            if (function != m_verifier->method())
                m_verifier->verifyFailed(kCorruptData);
        }
    } else {
        function->setDeclaredScope(chain);
    }
    if (m_verifier->verbose())
        m_verifier->printScopeChain("function-scope", chain);
}

} // namespace qorex
