// The verifier's framework: passes, the exception table, blocks, branch
// targets, merging and failure. The instruction rules are in
// VerifierRules.cpp and VerifierCalls.cpp, the trace in VerifierTrace.cpp.

#include "vm/exec/verifier/Verifier.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/EncodedIntegers.h"
#include "vm/exec/verifier/CodeWriter.h"
#include "vm/exec/verifier/FrameState.h"
#include "vm/exec/verifier/ScopeChainWriter.h"

#include <algorithm>

namespace qorex {

namespace {

constexpr uint32_t kNeedArguments = 0x01;
constexpr uint32_t kNeedRest = 0x04;
constexpr uint32_t kMaxHandlerCount = 214748365;
// Both limits are exclusive: a single frame size or a u30 operand must stay below 2^30, and the
// whole frame below 2^28.
constexpr int32_t kLimit30 = 1 << 30;
constexpr int32_t kLimit28 = 1 << 28;

// For an opcode outside this list, verifyBlock goes on to the next instruction with the state the
// rule left behind, so only opcodes without a fall-through belong here.
bool endsBlock(uint8_t opcode)
{
    return opcode == OP_jump || opcode == OP_lookupswitch || opcode == OP_throw || opcode == OP_returnvoid
           || opcode == OP_returnvalue;
}

// Whether the encoded operand of this format is a u30 that must stay below 2^30.
bool isU30Operand(OperandFormat f)
{
    return f != OperandFormat::None && f != OperandFormat::SignedByte && f != OperandFormat::Byte
           && f != OperandFormat::BranchOffset;
}

// A state that is not a member of the block table, freed with its owner.
struct StateHolder {
    // Set to null once the block table owns the state; destroy accepts null, so the destructor
    // then frees nothing.
    FrameState* state;
    ~StateHolder() { FrameState::destroy(state); }
};

} // namespace

// m_isRerun keeps its value for the whole life of the object and stops verifyFailed from starting
// another rerun, while verify clears m_rerun when it starts. A rerun is verbose whatever the
// core's flags say.
Verifier::Verifier(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* blockEnv, bool rerun)
    : m_method(method), m_signature(signature), m_pool(method->pool()), m_toplevel(toplevel), m_blockEnv(blockEnv),
      m_core(method->pool()->core()), m_rerun(rerun), m_isRerun(rerun)
{
    m_verbose = rerun || m_core->isVerbose(VerboseFlag::kVerify);
    m_pool->decodeAllMultinames();
    m_int = builtinTraits(m_core, BuiltinType::Int);
    m_uint = builtinTraits(m_core, BuiltinType::UInt);
    m_number = builtinTraits(m_core, BuiltinType::Number);
    m_boolean = builtinTraits(m_core, BuiltinType::Boolean);
    m_string = builtinTraits(m_core, BuiltinType::String);
    m_namespace = builtinTraits(m_core, BuiltinType::Namespace);
    m_object = builtinTraits(m_core, BuiltinType::Object);
    m_array = builtinTraits(m_core, BuiltinType::Array);
    m_function = builtinTraits(m_core, BuiltinType::Function);
    m_class = builtinTraits(m_core, BuiltinType::Class);
    m_null = builtinTraits(m_core, BuiltinType::Null);
    m_void = builtinTraits(m_core, BuiltinType::Void);
    m_math = builtinTraits(m_core, BuiltinType::Math);
}

// Block states are freed through m_blockStates alone. The worklist links the same objects, so
// freeing it too would release them twice.
Verifier::~Verifier()
{
    for (FrameState* s : m_blockStates)
        FrameState::destroy(s);
    FrameState::destroy(m_state);
}

FrameState* Verifier::newState()
{
    return FrameState::create(m_signature->localCount(), m_signature->maxScope(), m_signature->maxStack());
}

// A method without declaring traits takes the type that its declared scope belongs to; null means
// it has neither, which verify rejects.
Traits* Verifier::declaringType() const
{
    if (Traits* t = m_method->declaringTraits())
        return t;
    ScopeTypeChain* scope = m_method->declaredScope();
    return scope ? scope->traits() : nullptr;
}

void Verifier::verify(CodeWriter* writer)
{
    // A body and a declaring type are needed before anything is read.
    if (!m_method->bodyPosition())
        verifyFailed(kNotImplemented, methodText(m_method));
    if (!declaringType())
        verifyFailed(kNotInitialized, methodText(m_method));
    if (m_verbose) {
        m_core->console().writeCString("\ntypecheck ");
        m_method->print(m_core->console());
        m_core->console().writeChar('\n');
    }
    // With quietFirstPass the trace is silent during the first pass, and a failure there makes
    // verifyFailed run the method again with the trace on. A rerun ignores the setting.
    m_firstPassQuiet = m_core->configuration().quietFirstPass && !m_isRerun;
    m_rerun = false;
    bool verbose = m_verbose;
    if (m_firstPassQuiet)
        m_verbose = false;
    // The frame sizes, then the code's bounds within the block.
    checkFrameSizes();
    const uint8_t* p = m_method->bodyPosition();
    // Four integers stand before the code length. They are read only to move p past them, as the
    // frame sizes come from the signature.
    for (int i = 0; i < 4; ++i)
        readBodyU30(p);
    uint32_t codeLength = readBodyU30(p);
    // readBodyU30 never moves p past the block's end, so the difference is not negative when it is
    // cast. With 50 bytes left, a length of 50 passes and 51 fails.
    if (codeLength > size_t(m_pool->blockEnd() - p))
        verifyFailed(kCorruptData);
    m_codeStart = p;
    m_codeEnd = p + codeLength;
    m_declaredScope = m_method->declaredScope();
    // The handlers, and the state on entry.
    readExceptionTable();
    m_state = newState();
    initialState(m_state);
    if (m_verbose)
        printScopeChain("outer-scope", m_declaredScope);
    // The first pass finds the blocks and their entry states; the second
    // checks every block again and writes through the scope-chain writer.
    m_writer = writer;
    runFirstPass();
    m_verbose = verbose;
    ScopeChainWriter scopes(writer, this);
    m_writer = &scopes;
    runSecondPass();
    // The scope-chain writer is a local object, so m_writer must not keep pointing to it after the
    // return.
    m_writer = writer;
}

void Verifier::checkFrameSizes()
{
    MethodSignature* s = m_signature;
    auto bad = [](int32_t n, int32_t limit) { return n < 0 || n >= limit; };
    if (bad(s->maxStack(), kLimit30) || bad(s->localCount(), kLimit30) || bad(s->maxScope(), kLimit30)
        || bad(s->frameSize(), kLimit28))
        verifyFailed(kCorruptData);
}

// The end is checked before each byte, not once per integer, because the encoded length is known
// only as the bytes are read. p is left after the last byte used.
uint32_t Verifier::readBodyU30(const uint8_t*& p)
{
    const uint8_t* end = m_pool->blockEnd();
    return decodeU30([&] {
        if (p >= end)
            verifyFailed(kCorruptData);
        return *p++;
    });
}

void Verifier::readExceptionTable()
{
    const uint8_t* p = m_codeEnd;
    uint32_t count = readBodyU30(p);
    if (count == 0)
        return;
    if (count > kMaxHandlerCount)
        verifyFailed(kIllegalExceptionHandler);
    // A method that already has a table keeps it, so its entries are not parsed again and no
    // second set of catch scope types is made. The try range below is still computed, as it
    // belongs to this verifier.
    if (ExceptionHandlerTable* kept = m_method->exceptionHandlers()) {
        m_handlers = kept;
    } else {
        // Entries are read before anything is sized by the count: a count
        // the block cannot hold ends as 1107 when the bytes run out.
        struct Entry {
            uint32_t from, to, target;
            Traits* type;   // also held by its pool
            const uint8_t* position;
            Multiname name;   // unnamed: no catch variable
        };
        std::vector<Entry> entries;
        bool withNames = !(m_pool->blockStart()[0] == 15 && m_pool->blockStart()[2] == 46);
        uint32_t length = uint32_t(m_codeEnd - m_codeStart);
        for (uint32_t i = 0; i < count; ++i) {
            Entry e {};
            e.position = p;
            e.from = readBodyU30(p);
            e.to = readBodyU30(p);
            e.target = readBodyU30(p);
            uint32_t typeIndex = readBodyU30(p);
            uint32_t nameIndex = withNames ? readBodyU30(p) : 0;
            // Together these tests give from <= to <= target < length. In code of 20 bytes, 4, 10
            // and 12 pass, while a target of 8 fails because it lies before the end of the range.
            // Handlers are therefore always entered forwards.
            if (e.from >= uint32_t(kLimit30) || e.to < e.from || e.target < e.to || e.target >= length)
                verifyFailed(kIllegalExceptionHandler);
            e.type = checkTypeName(typeIndex);
            if (nameIndex) {
                if (nameIndex >= m_pool->multinameCount())
                    verifyFailed(kCorruptData);
                m_pool->parseMultiname(nameIndex, e.name);
                if (!e.name.isPlainQName())
                    verifyFailed(kCorruptData);
            }
            if (m_verbose)
                printHandler(int32_t(i), e.from, e.to, e.target, e.type, nameIndex ? &e.name : nullptr);
            entries.push_back(e);
        }
        m_handlers = ExceptionHandlerTable::create(m_core->gc(), int32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            // A named variable is the one slot of the handler's own scope type,
            // which the table keeps from here on.
            Traits* scope = m_object;
            if (e.name.name())
                scope = Traits::createCatch(m_pool, e.position, e.name.name(), e.name.getNamespace(0), PoolChecks::Raise);
            m_handlers->setHandler(int32_t(i), e.type, scope, int32_t(e.target), int32_t(e.from), int32_t(e.to));
        }
        m_method->setExceptionHandlers(m_handlers);
    }
    // The smallest start and largest end form a quick first test for verifyBlock. Ranges 4 to 10
    // and 20 to 30 give 4 to 30, so an instruction at 15 passes it and exceptionEdges then asks
    // each handler.
    intptr_t from = m_handlers->handler(0).from;
    intptr_t to = m_handlers->handler(0).to;
    for (int32_t i = 1; i < m_handlers->count(); ++i) {
        from = std::min(from, m_handlers->handler(i).from);
        to = std::max(to, m_handlers->handler(i).to);
    }
    m_tryFrom = m_codeStart + from;
    m_tryTo = m_codeStart + to;
}

// Runs before each pass on the same m_state, so whatever the previous pass left in values and
// depths has to be cleared.
void Verifier::initialState(FrameState* state)
{
    MethodSignature* s = m_signature;
    int32_t params = s->paramCount();
    if (s->localCount() < params + 1)
        verifyFailed(kCorruptData);
    Traits* declarer = declaringType();
    // Only the initializer of its declaring type may lack a declared scope.
    if (!(declarer && m_method->isInitializerOf(declarer)) && !m_declaredScope)
        verifyFailed(kNoScope, methodText(m_method));
    for (int32_t i = 0; i < state->frameSize(); ++i)
        state->value(i) = Value {};
    // Local 0 is the receiver and the only one that starts as not null; the parameters follow it.
    for (int32_t i = 0; i <= params; ++i)
        state->setLocal(i, s->paramType(i), i == 0);
    if (m_method->flags() & (kNeedArguments | kNeedRest)) {
        // The extra array goes into the local after the parameters. With 2 parameters, locals 0 to
        // 2 are taken and the array needs local 3, so a localCount of 3 fails.
        if (params + 1 >= s->localCount())
            verifyFailed(kInvalidRegister, intText(params + 1));
        state->setLocal(params + 1, m_array, true);
    }
    state->pc = m_codeStart;
    state->scopeDepth = 0;
    state->stackDepth = 0;
    state->withBase = -1;
}

void Verifier::runFirstPass()
{
    m_writer->beginMethod(m_state, m_codeStart, this);
    // A label at the very start is not seen as a block boundary by verifyBlock, which skips that
    // test for its first instruction. Its state is made here, with from equal to target, so it
    // counts as a backward target.
    if (m_codeStart < m_codeEnd && *m_codeStart == OP_label)
        enterTarget(m_codeStart, m_codeStart);
    verifyBlock(m_codeStart);
    while (m_worklist) {
        FrameState* block = m_worklist;
        m_worklist = block->next;
        block->next = nullptr;
        // Cleared before the block is verified, so that a branch back to it can queue it again.
        // The work is done on a copy in m_state, and the stored entry state changes only through
        // merging.
        block->queued = false;
        m_state->copyFrom(block);
        m_state->pc = block->pc;
        if (m_verbose)
            printState("B", block->pc, block);
        m_writer->beginBlock(m_state);
        verifyBlock(block->pc);
    }
    m_writer->endMethod(m_state);
}

void Verifier::runSecondPass()
{
    // From here on enterTarget returns at once, so the block table and its entry states are fixed.
    m_emitPass = true;
    if (m_verbose) {
        m_core->console().writeCString("\nverify ");
        m_method->print(m_core->console());
        m_core->console().writeChar('\n');
    }
    initialState(m_state);
    m_writer->beginMethod(m_state, m_codeStart, this);
    const uint8_t* end = m_codeStart;
    // If the first instruction has a state of its own, it is the first entry in the table and the
    // loop below handles it.
    if (!hasFrameState(m_codeStart))
        end = verifyBlock(m_codeStart);
    for (size_t i = 0; i < m_blockStates.size(); ++i) {
        FrameState* block = m_blockStates[i];
        // Blocks come in address order and verifyBlock stops at any target it meets on an
        // instruction boundary. A block that starts below the previous end was therefore stepped
        // over: with an instruction from 8 to 12, a target at 10 fails here.
        if (block->pc < end)
            verifyFailed(kBadBranchTarget);
        m_state->copyFrom(block);
        m_state->pc = block->pc;
        if (m_verbose)
            printState("B", block->pc, block);
        m_writer->beginBlock(m_state);
        end = verifyBlock(block->pc);
    }
    m_state->pc = m_codeEnd;
    m_writer->endMethod(m_state);
}

// Checks instructions from start until one ends the block or the next address begins another
// block. Returns the address after the last instruction checked, which runSecondPass compares with
// the next block's start.
const uint8_t* Verifier::verifyBlock(const uint8_t* start)
{
    const uint8_t* pc = start;
    const uint8_t* previous = start;
    for (;;) {
        if (pc >= m_codeEnd)
            verifyFailed(kFallsOffEnd);
        m_state->pc = pc;
        m_writer->beforeInstruction(m_state, pc);
        uint8_t opcode = *pc;
        if (!isInstruction(opcode))
            verifyFailed(kIllegalOpcode, methodText(m_method), intText(opcode), intText(int32_t(pc - m_codeStart)));
        // A branch target or label ends the block: the state flows into the next one.
        if (pc != start && (opcode == OP_label || hasFrameState(pc))) {
            // The edge starts at the previous instruction, which makes it forward. With pc as its
            // origin it would count as a backward branch.
            enterTarget(previous, pc);
            return pc;
        }
        // An instruction that can throw inside a try range, or a loop head, feeds its handlers.
        bool inTry = m_handlers && pc >= m_tryFrom && pc < m_tryTo && opcodeInfo(opcode).canThrow;
        // Only the first instruction can be a loop head here, because a later address with a state
        // has already ended the block above.
        bool loopHead = pc == start && hasFrameState(pc) && getFrameState(pc)->backwardTarget;
        if (m_handlers && (inTry || loopHead))
            exceptionEdges(pc);
        // The operands, each within its limit and the code.
        const uint8_t* next = pc;
        InstructionOperands ops;
        if (!decodeOperands(next, m_codeEnd, ops))
            verifyFailed(kOutOfCode);
        const OpcodeInfo& info = opcodeInfo(opcode);
        // The operand of pushshort is exempt from the 2^30 limit, and the second operand of debug
        // is treated as a byte, which has no such limit.
        if (opcode != OP_pushshort) {
            if (isU30Operand(info.operands[0]) && ops.operand1 >= uint32_t(kLimit30))
                verifyFailed(kCorruptData);
            OperandFormat second = opcode == OP_debug ? OperandFormat::Byte : info.operands[1];
            if (isU30Operand(second) && ops.operand2 >= uint32_t(kLimit30))
                verifyFailed(kCorruptData);
        }
        if (opcode == OP_lookupswitch) {
            // The table has one more entry than operand2 says, at 3 bytes each: an operand2 of 2
            // means 3 entries and 9 bytes. The space is checked before next moves past them.
            if (size_t(m_codeEnd - next) / 3 < size_t(ops.operand2) + 1)
                verifyFailed(kOutOfCode);
            next += 3 * (size_t(ops.operand2) + 1);
        }
        if (m_verbose)
            printInstructionLine(pc, opcode);
        // The instruction's typing rule on the frame state, then the writer.
        applyRule(pc, opcode, ops, next);
        m_writer->afterInstruction(m_state, pc, opcode);
        if (m_verbose)
            printState("", pc, m_state);
        if (endsBlock(opcode))
            return next;
        previous = pc;
        pc = next;
    }
}

// Sends the current locals to each handler that covers pc, with an empty scope stack and the
// caught value alone on the stack. m_state is borrowed for this, so its depths are put back
// afterwards, along with the first stack word, which the push overwrites.
void Verifier::exceptionEdges(const uint8_t* pc)
{
    int32_t offset = int32_t(pc - m_codeStart);
    int32_t scopeDepth = m_state->scopeDepth;
    int32_t withBase = m_state->withBase;
    int32_t stackDepth = m_state->stackDepth;
    Value saved = m_state->stack(0);
    bool any = false;
    for (int32_t i = 0; i < m_handlers->count(); ++i) {
        const ExceptionHandler& h = m_handlers->handler(i);
        if (!h.covers(offset))
            continue;
        m_state->scopeDepth = 0;
        m_state->withBase = -1;
        m_state->stackDepth = 0;
        Traits* type = h.type;
        // A caught number or Boolean cannot be null; a value of another type is taken as nullable.
        m_state->push(type, type && (isNumeric(type) || type == m_boolean));
        enterTarget(pc, m_codeStart + h.target, true);
        any = true;
    }
    m_state->scopeDepth = scopeDepth;
    m_state->withBase = withBase;
    m_state->stackDepth = stackDepth;
    m_state->stack(0) = saved;
    if (any)
        m_handlersThrow = true;
}

// m_blockPcs is sorted and runs parallel to m_blockStates, so an index found here is valid in
// both. Returns -1 when no block starts exactly at pc.
int32_t Verifier::findBlock(const uint8_t* pc) const
{
    auto it = std::lower_bound(m_blockPcs.begin(), m_blockPcs.end(), pc);
    return it != m_blockPcs.end() && *it == pc ? int32_t(it - m_blockPcs.begin()) : -1;
}

// Gives the last block that starts strictly before pc, or -1. With blocks at 0, 10 and 20, address
// 15 gives 1 and address 10 gives 0. Adding one gives the insertion position that keeps the table
// sorted.
int32_t Verifier::blockBelow(const uint8_t* pc) const
{
    auto it = std::lower_bound(m_blockPcs.begin(), m_blockPcs.end(), pc);
    return int32_t(it - m_blockPcs.begin()) - 1;
}

FrameState* Verifier::getFrameState(const uint8_t* pc) const
{
    int32_t i = findBlock(pc);
    return i >= 0 ? m_blockStates[size_t(i)] : nullptr;
}

// Records an edge of the control flow in the first pass. A known target merges the current state
// into its entry state; a new one gets a copy. The block is queued when that tells it something
// new.
void Verifier::enterTarget(const uint8_t* from, const uint8_t* target, bool exceptionEdge)
{
    if (m_emitPass)
        return;
    if (target < m_codeStart || target >= m_codeEnd)
        verifyFailed(kBadBranchTarget);
    bool forward = target > from;
    int32_t index = findBlock(target);
    // A backward target with no state yet must be a label.
    if (!forward && index < 0 && *target != OP_label)
        verifyFailed(kBadBranchTarget);
    FrameState* state;
    bool changed;
    if (index >= 0) {
        state = m_blockStates[size_t(index)];
        changed = mergeStates(m_state, state, target);
    } else {
        if (forward) {
            int32_t below = blockBelow(target);
            if (below >= 0) {
                FrameState* b = m_blockStates[size_t(below)];
                // The block below the new target was already verified and may have run straight
                // through this address. Verifying it again makes it stop here and merge its state
                // into the new block. A block at or before from needs no such help.
                if (b->pc > from && !b->queued) {
                    if (m_verbose) {
                        printRule();
                        printState("RE-QUEUE B", b->pc, b);
                    }
                    queueAtHead(b);
                }
            }
        }
        StateHolder made { newState() };
        made.state->copyFrom(m_state);
        made.state->pc = target;
        size_t at = size_t(blockBelow(target) + 1);
        m_blockPcs.insert(m_blockPcs.begin() + ptrdiff_t(at), target);
        m_blockStates.insert(m_blockStates.begin() + ptrdiff_t(at), made.state);
        state = made.state;
        // The table owns the state from here on.
        made.state = nullptr;
        if (m_verbose) {
            printRule();
            printState("MERGE FIRST B", target, state);
            printRule();
        }
        changed = true;
    }
    // A new role queues the block even if its types stay the same, because verifyBlock treats a
    // loop head differently: it feeds the handlers.
    bool backward = !forward && !state->backwardTarget;
    bool handler = exceptionEdge && !state->handlerTarget;
    state->backwardTarget |= !forward;
    state->handlerTarget |= exceptionEdge;
    if ((changed || backward || handler) && !state->queued)
        queue(state);
}

// Keeps the worklist in address order, so lower blocks are verified first. The caller has checked
// that the state is not queued; linking it twice would corrupt the list.
void Verifier::queue(FrameState* state)
{
    FrameState** link = &m_worklist;
    while (*link && (*link)->pc < state->pc)
        link = &(*link)->next;
    state->next = *link;
    *link = state;
    state->queued = true;
}

void Verifier::queueAtHead(FrameState* state)
{
    state->next = m_worklist;
    m_worklist = state;
    state->queued = true;
}

// Widens target until it describes both states, and reports whether it changed. Types only move
// towards a common base or any, and notNull only goes from 1 to 0, so repeated merging round a
// loop comes to an end.
bool Verifier::mergeStates(FrameState* current, FrameState* target, const uint8_t* offsetPc)
{
    if (current->stackDepth != target->stackDepth)
        verifyFailed(kStackDepthUnbalanced, intText(current->stackDepth), intText(target->stackDepth));
    if (current->scopeDepth != target->scopeDepth)
        verifyFailed(kScopeDepthUnbalanced, intText(current->scopeDepth), intText(target->scopeDepth));
    if (m_verbose) {
        printRule();
        printState("MERGE CURRENT ", current->pc, current);
        printState("MERGE TARGET B", offsetPc, target);
    }
    bool changed = false;
    auto merge = [&](int32_t index) {
        const Value& a = current->value(index);
        Value& b = target->value(index);
        if (a.isWith != b.isWith)
            verifyFailed(kCannotMergeWith, typeText(a.type), typeText(b.type));
        Traits* type = commonBase(b.type, a.type);
        uint8_t notNull = a.notNull && b.notNull;
        if (type != b.type || notNull != b.notNull)
            changed = true;
        b.type = type;
        b.notNull = notNull;
    };
    // Only the scope and stack entries in use are merged; words above the depths carry no meaning.
    for (int32_t i = 0; i < current->localCount(); ++i)
        merge(i);
    for (int32_t i = 0; i < current->scopeDepth; ++i)
        merge(current->scopeIndex(i));
    for (int32_t i = 0; i < current->stackDepth; ++i)
        merge(current->stackBase() + i);
    if (m_verbose) {
        printState("AFTER MERGE B", offsetPc, target);
        printRule();
    }
    return changed;
}

// Null stands for the any type, so a pair without a shared base gives any.
Traits* Verifier::commonBase(Traits* a, Traits* b) const
{
    if (a == b)
        return a;
    if (!a || !b)
        return nullptr;
    // The null type gives way to a type that can hold null. Machine types cannot, so they take the
    // base search below.
    if (a == m_null && !isMachine(b))
        return b;
    if (b == m_null && !isMachine(a))
        return a;
    // Both chains are walked from the most derived type upwards, so the first match is the nearest
    // shared base.
    for (Traits* y = b; y; y = y->base()) {
        for (Traits* x = a; x; x = x->base()) {
            if (x == y)
                return y;
        }
    }
    return nullptr;
}

void Verifier::verifyFailed(int32_t id, String* a1, String* a2, String* a3)
{
    // A failure without a trace first repeats the verification with one, and the error itself is
    // raised afterwards.
    if (!m_verbose && !m_rerun && !m_isRerun)
        rerunVerbose();
    m_toplevel->throwVerifyError(id, a1, a2, a3);
}

void Verifier::rerunVerbose()
{
    Verifier again(m_method, m_signature, m_toplevel, m_blockEnv, true);
    // The repeat reports to a writer that does nothing, so the caller's writer does not receive
    // the method's events again.
    NoOpCodeWriter noop;
    ExceptionFrame frame(m_core);
    try {
        again.verify(&noop);
    } catch (const ScriptException&) {
        // The repeat is expected to fail as well. Its exception is dropped so that verifyFailed
        // can raise the first error with its own arguments.
        frame.beginCatch();
        m_core->errors().clearPendingException();
    }
}

} // namespace qorex
