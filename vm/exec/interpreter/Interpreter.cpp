// The interpreter's frame and its one dispatch loop, compiled twice: a lean
// loop that sets up its own frame (no handlers, debugger or trace) and the
// general one. Cases are short: the integer and double fast paths inline,
// everything that can raise, allocate or call out behind a named call after
// 'expc' has been saved. Backward branches poll for interrupts.

#include "vm/exec/interpreter/Interpreter.h"

#include "base/Saturating.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/atomtable/AtomHashtableLookup.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/CoercionFast.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/tvx/EncodedIntegers.h"
#include "vm/core/tvx/TvxFormat.h"
#include "vm/exec/execmgr/ArgumentChecks.h"
#include "vm/exec/execmgr/EntryFunctions.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/interpreter/InterpreterOps.h"
#include "vm/exec/interpreter/SiteCache.h"
#include "vm/exec/marshal/ArgumentArea.h"
#include "vm/core/opcodes/Opcodes.h"

#include <alloca.h>
#include <bit>
#include <span>
#include <cmath>
#include <cstring>
#include <new>

namespace qorex {

namespace {

// Every record of a frame beside its words counts into the native-stack limit.
constexpr size_t kRecordBytes = sizeof(MethodFrame) + sizeof(ExceptionFrame) + sizeof(Multiname) + sizeof(CallStackEntry);

// A u30 operand of longer than one byte, and the byte after it.
struct LongU30 {
    uint32_t value;
    const uint8_t* next;
};

[[gnu::noinline]] LongU30 readLongU30(const uint8_t* p)
{
    const uint32_t value = decodeU30([&p] { return *p++; });
    return { value, p };
}

// The one-byte u30 inline; pc stays in a register.
inline uint32_t readU30(const uint8_t*& p)
{
    if (*p < 0x80)
        return *p++;
    const LongU30 r = readLongU30(p);
    p = r.next;
    return r.value;
}

// An s24 operand of verified code; 'p' stays where it is. Its low two
// bytes in one load.
inline int32_t readS24(const uint8_t* p)
{
    static_assert(std::endian::native == std::endian::little);
    uint16_t low;
    std::memcpy(&low, p, sizeof low);
    return int32_t(low) | int32_t(int8_t(p[2])) * 65536;
}

inline bool bothInt(Atom a, Atom b) { return (((a ^ AtomTag::kInteger) | (b ^ AtomTag::kInteger)) & AtomTag::kMask) == 0; }
inline bool bothDouble(Atom a, Atom b) { return (((a ^ AtomTag::kDouble) | (b ^ AtomTag::kDouble)) & AtomTag::kMask) == 0; }

// The integer atom of word 'sum' (two integer atoms' values added or
// subtracted in their words, the tag restored), when its value fits one.
inline bool fittingIntWord(uintptr_t sum, Atom* out)
{
    if (!fitsIntegerAtom(intptr_t(sum) >> 3))
        return false;
    *out = sum;
    return true;
}

inline Atom intAtom(OxmCore* core, int32_t v) { return fitsIntegerAtom(v) ? makeIntegerAtom(v) : core->intToAtom(v); }

// core->doubleToAtom inline: an integral value of the integer range is an
// integer atom (negative zero excepted), any other a new box.
inline Atom doubleAtom(OxmCore* core, double v)
{
    if (v >= double(kIntAtomMin) && v <= double(kIntAtomMax)) {   // NaN fails both
        const int32_t i = int32_t(v);
        if (double(i) == v && !(i == 0 && std::signbit(v)))
            return makeIntegerAtom(i);
    }
    return boxDouble(core->gc(), v);
}

inline int32_t toInt32(OxmCore* core, Atom v)
{
    if (isIntegerAtom(v))
        return integerAtomValue(v);
    if (isDoubleAtom(v))
        return OxmCore::doubleToInt32(boxedDoubleValue(v));
    return core->atomToInt32(v);
}

inline bool truth(OxmCore* core, Atom v)
{
    if (isBooleanAtom(v))
        return v == kTrueAtom;
    if (isIntegerAtom(v))
        return v != makeIntegerAtom(0);
    return core->atomToBoolean(v);
}

// a < b: 1 true, 0 false, -1 undefined (NaN).
[[gnu::always_inline]] inline int32_t lessThan(OxmCore* core, Atom a, Atom b)
{
    if (bothInt(a, b))
        return integerAtomValue(a) < integerAtomValue(b);
    if (bothDouble(a, b)) {
        double x = boxedDoubleValue(a), y = boxedDoubleValue(b);
        return x < y ? 1 : x >= y ? 0 : -1;
    }
    return interp::compareSlow(core, a, b);
}

// The relational instructions and branches by opcode: lt, le, gt, ge.
[[gnu::always_inline]] inline bool relation(OxmCore* core, uint8_t kind, Atom a, Atom b)
{
    // Integer atoms of one tag order as their words do.
    if (bothInt(a, b)) {
        const intptr_t x = intptr_t(a), y = intptr_t(b);
        switch (kind) {
        case 0: return x < y;
        case 1: return x <= y;
        case 2: return x > y;
        default: return x >= y;
        }
    }
    switch (kind) {
    case 0: return lessThan(core, a, b) == 1;
    case 1: return lessThan(core, b, a) == 0;
    case 2: return lessThan(core, b, a) == 1;
    default: return lessThan(core, a, b) == 0;
    }
}

inline bool looseEquals(OxmCore* core, Atom a, Atom b)
{
    if (bothInt(a, b))
        return a == b;
    if (bothDouble(a, b))
        return boxedDoubleValue(a) == boxedDoubleValue(b);
    return core->equals(a, b) == kTrueAtom;
}

inline bool strictlyEquals(OxmCore* core, Atom a, Atom b)
{
    if (bothInt(a, b))
        return a == b;
    if (bothDouble(a, b))
        return boxedDoubleValue(a) == boxedDoubleValue(b);
    return core->strictEquals(a, b) == kTrueAtom;
}

inline Atom incremented(OxmCore* core, Atom v, int32_t delta)
{
    if (isIntegerAtom(v)) {
        int32_t r = integerAtomValue(v) + delta;
        if (fitsIntegerAtom(r))
            return makeIntegerAtom(r);
    }
    return interp::incrementNumber(core, v, delta);
}

inline Atom incrementedInt(OxmCore* core, Atom v, int32_t delta)
{
    if (isIntegerAtom(v))
        return intAtom(core, integerAtomValue(v) + delta);
    return interp::incrementInt(core, v, delta);
}

// Two integer atoms under a bit operator; false when the result needs the general path.
inline bool bitFast(uint8_t op, Atom a, Atom b, Atom* out)
{
    int32_t x = integerAtomValue(a), y = integerAtomValue(b);
    int64_t r;
    switch (op) {
    case OP_lshift: r = int32_t(uint32_t(x) << (y & 31)); break;
    case OP_rshift: r = x >> (y & 31); break;
    case OP_urshift: r = int64_t(uint32_t(x) >> (y & 31)); break;
    case OP_bitand: r = x & y; break;
    case OP_bitor: r = x | y; break;
    default: r = x ^ y; break;
    }
    if (!fitsIntegerAtom(r))
        return false;
    *out = makeIntegerAtom(int32_t(r));
    return true;
}

inline Atom stringAtom(const void* s) { return Atom(s) | AtomTag::kString; }

// The dispatch table of a receiver: an object's own, else its primitive
// class's (TypeError 1009/1010 for null and undefined).
inline DispatchTable* vtableFor(interp::Context& cx, Atom value)
{
    return isObjectAtom(value) ? atomPointer<OxmObject>(value)->vtable() : ExecHelpers::vtableOf(cx.toplevel, value);
}

// The dynamic table a site reads and stores directly for 'object' (whose
// type is the site's): a plain object's own, when the name has no binding
// there; else null.
inline AtomHashtable* plainTableOf(const interp::SiteEntry& site, Atom object)
{
    if (!site.tableOffset || !isObjectAtom(object))
        return nullptr;
    const OxmObject* const o = atomPointer<OxmObject>(object);
    if (interp::classWordOf(o) != site.plainClass)
        return nullptr;
    return reinterpret_cast<AtomHashtable*>(reinterpret_cast<uintptr_t>(o) + site.tableOffset);
}

// The receiver word of a call with 'argc' arguments on top of 'sp': run-time
// name parts between the receiver and the arguments complete 'name' and the
// arguments move down over them.
inline Atom* callReceiver(interp::Context& cx, Multiname& name, Atom* sp, int32_t argc)
{
    Atom* args = sp - argc;
    if (interp::runtimePartCount(name.flags())) {
        const int32_t parts = interp::takeRuntimeParts(cx, name, args);
        std::memmove(args + 1 - parts, args + 1, size_t(argc) * sizeof(Atom));
        args -= parts;
    }
    return args;
}

// The top after the run-time name parts at 'sp' have completed 'name'.
inline Atom* takeName(interp::Context& cx, Multiname& name, Atom* sp)
{
    return interp::runtimePartCount(name.flags()) ? sp - interp::takeRuntimeParts(cx, name, sp) : sp;
}

// The frame's call-stack entry, made only while a debugger is attached;
// without one its memory is left as it is (std::optional would clear it).
class DebuggerEntry {
public:
    DebuggerEntry() { }
    ~DebuggerEntry()
    {
        if (m_made)
            entry()->~CallStackEntry();
    }
    DebuggerEntry(const DebuggerEntry&) = delete;
    DebuggerEntry& operator=(const DebuggerEntry&) = delete;

    CallStackEntry* make()
    {
        m_made = true;
        return new (m_bytes) CallStackEntry;
    }
    CallStackEntry* operator->() { return entry(); }
    CallStackEntry& operator*() { return *entry(); }

private:
    CallStackEntry* entry() { return std::launder(reinterpret_cast<CallStackEntry*>(m_bytes)); }

    alignas(CallStackEntry) unsigned char m_bytes[sizeof(CallStackEntry)];
    bool m_made = false;
};

struct Invocation;
template<bool kLean>
Atom dispatch(Invocation* given, OxmCore* leanCore, MethodEnv* callee, MethodSignature* calleeSignature, int32_t argc,
              Atom* argv);
Atom runGeneral(MethodEnv* env, int32_t argc, Atom* argv);

// Whether an invocation of 'method' can take the lean entry: no handler to
// catch for, no debugger or trace to serve, a frame on the native stack.
[[gnu::always_inline]] inline bool takesLeanEntry(OxmCore* core, MethodInfo* method, MethodSignature* signature)
{
    return !method->exceptionHandlers() && !core->debugger() && !core->isVerbose(VerboseFlag::kInterp)
        && size_t(signature->frameSize()) * sizeof(Atom) + kRecordBytes <= ArgumentArea::kMaxNativeStackBytes;
}

// A call serves a pending interrupt as a backward branch does, so that a
// deep chain of calls without a loop still stops at the script time limit.
// Builtin callees leave it to the next interruptible check.
[[gnu::always_inline]] inline void serveInterruptAtCall(OxmCore* core, MethodEnv* env, MethodInfo* method)
{
    if (core->isInterruptPending() && !(method->flags() & MethodInfo::kBuiltinMethod)) [[unlikely]]
        core->interrupts().handleInterruptFromEnv(env);
}

// The entry of every interpreted invocation ('core' is env's): the lean loop
// when the method allows it, else the general set-up.
[[gnu::always_inline]] inline Atom enterInterpreted(OxmCore* core, MethodEnv* env, MethodInfo* method,
                                                    MethodSignature* signature, int32_t argc, Atom* argv)
{
    if (core->isStackOverflowing())
        core->interrupts().handleStackOverflowFromEnv(env);
    serveInterruptAtCall(core, env, method);
    if (takesLeanEntry(core, method, signature)) [[likely]]
        return dispatch<true>(nullptr, core, env, signature, argc, argv);
    return runGeneral(env, argc, argv);
}

// The most frame words a lean loop takes.
constexpr int32_t kMaxLeanFrameWords = int32_t((ArgumentArea::kMaxNativeStackBytes - kRecordBytes) / sizeof(Atom));

// A call of a method's environment from code of the same core. An
// interpreted callee whose entry is a plain one (no instance initializer)
// runs here directly after the checks its entry makes; anything else goes
// through its boxed invoker. A call from a site ('site' not null) records
// an interpreted callee there for the site's direct calls.
[[gnu::always_inline]] inline Atom invokeMethod(OxmCore* core, MethodEnv* callee, int32_t argc, Atom* argv,
                                                MethodInfo* caller = nullptr, interp::SiteEntry* site = nullptr)
{
    MethodInfo* const method = callee->method();
    const MethodEntryWord invoker = method->boxedInvoker();
    const bool coerce = invoker == reinterpret_cast<MethodEntryWord>(&entries::interpEnterCoerce);
    if (coerce || invoker == reinterpret_cast<MethodEntryWord>(&entries::interpEnter)) {
        MethodSignature* const signature = method->callSignature();
        // A coercion may run script that takes the site's entry over or
        // records another type there.
        const uint32_t offset = site ? site->offset : 0;
        Traits* const type = site ? site->type : nullptr;
        if (coerce)
            entries::checkArguments<true>(callee, signature, argc, argv);
        else
            entries::checkArguments<false>(callee, signature, argc, argv);
        if (site && site->directEnv != callee && site->offset == offset && site->type == type)
            interp::SiteCache::recordDirect(caller, *site, callee, argc, coerce, kMaxLeanFrameWords);
        return enterInterpreted(core, callee, method, signature, argc, argv);
    }
    return callee->invoke(argc, argv);
}

// Whether each of the 'argc' arguments after the receiver at 'args' has a
// tag its byte of 'kept' keeps (argument i: byte i - 1).
[[gnu::always_inline]] inline bool argumentsKept(uint64_t kept, const Atom* args, int32_t argc)
{
    if (argc == 1)
        return kept >> atomTag(args[1]) & 1;
    for (int32_t i = 1; i <= argc; ++i, kept >>= 8) {
        if (!(kept >> atomTag(args[i]) & 1))
            return false;
    }
    return true;
}

// The direct callee of 'site' for a call on 'receiver' with the site's
// 'argc' arguments at 'args', when the entry's checks would all pass as
// they did when it was recorded; else null.
[[gnu::always_inline]] inline MethodEnv* directCallee(OxmCore* core, const interp::SiteEntry& site, Atom receiver,
                                                      const Atom* args, int32_t argc)
{
    MethodEnv* const callee = site.directEnv;
    if (!callee || !isObjectAtom(receiver))
        return nullptr;
    const DispatchTable* const vtable = atomPointer<OxmObject>(receiver)->vtable();
    const uint32_t index = bindingIndex(site.binding);
    if (vtable->traits() != site.type || index >= vtable->methodCount() || vtable->methodEnv(index) != callee
        || callee->method()->boxedInvoker() != site.directInvoker || !argumentsKept(site.directKept, args, argc))
        return nullptr;
    if (core->debugger() || core->isVerbose(VerboseFlag::kInterp))
        return nullptr;
    return callee;
}

// A call through a site whose name is cacheable when no direct entry
// answers: the binding from the entry when the receiver's type is the
// entry's, else found and recorded; a method runs through invokeMethod(),
// anything else through the general binding call. 'lex': the receiver is
// passed as null to what is no method. Out of the loop, so that the
// direct path keeps its registers.
[[gnu::noinline]] Atom callAtSite(interp::Context& cx, MethodInfo* caller, interp::SiteEntry& site, int32_t argc,
                                  Atom* args, bool lex)
{
    const Atom receiver = args[0];
    DispatchTable* const vtable = vtableFor(cx, receiver);
    const Binding b = site.type == vtable->traits() ? site.binding : interp::bindingFor(cx, site, vtable, receiver);
    MethodEnv* const callee = bindingKind(b) == BindingKind::Method && bindingIndex(b) < vtable->methodCount()
        ? vtable->methodEnv(bindingIndex(b))
        : nullptr;
    if (callee)   // the entry holds the receiver's type now
        return invokeMethod(cx.core, callee, argc, args, caller, &site);
    if (lex)
        args[0] = kNullObjectAtom;
    Multiname name = site.name;   // the call may reuse the entry
    return callPropertyWithBinding(receiver, name, argc, args, vtable, b);
}

// The code address of each opcode byte's case; bytes that are no
// instruction go to the default case.
struct OpcodeLabels {
    const void* at[256];
};

// The loop's tables: each opcode's case, and for tracing, the trace first.
struct DispatchLabels {
    OpcodeLabels plain;
    OpcodeLabels tracing;
};

// One instruction's case.
struct OpcodeCase {
    uint8_t opcode;
    const void* label;
};

// Out of line: its table never takes room in the loop's frame.
[[gnu::noinline]] OpcodeLabels opcodeLabels(const void* otherwise, std::span<const OpcodeCase> cases)
{
    OpcodeLabels labels;
    for (const void*& label : labels.at)
        label = otherwise;
    for (const OpcodeCase& c : cases)
        labels.at[c.opcode] = c.label;
    return labels;
}

// What the dispatch loop reads of its invocation, set up once by runGeneral()
// or by the lean loop itself (which leaves the general-only fields unset).
struct Invocation {
    interp::Context cx;
    MethodInfo* method;
    MethodSignature* signature;
    const uint8_t* codeStart;
    Atom* frame;                 // the locals, then the scope stack, then the operand stack
    Atom* scopes;
    Atom* stackBase;
    MethodFrame* methodFrame;
    Debugger* debugger;
    CallStackEntry* callEntry;   // with a debugger attached
    int32_t expc;                // the offset of the last instruction that can raise
    bool interruptible;
    bool tracing;
    // Where the loop begins: the method's first instruction or a handler.
    const uint8_t* startPc;
    Atom* startSp;
    Atom startGlobalScope;
};

// The frame words of an invocation: the arguments, defaults of the missing
// optional ones, undefined for the other locals, then, with 'nullScopes',
// null scopes (the lean loop reads no scope word above the depth, and has
// no debugger or trace that would).
[[gnu::always_inline]] inline void fillFrame(MethodEnv* env, int32_t argc, Atom* argv, MethodInfo* method,
                                             MethodSignature* signature, Atom* const frame, bool nullScopes)
{
    const int32_t paramCount = signature->paramCount();
    const int32_t localCount = signature->localCount();
    const int32_t maxScope = signature->maxScope();
    Atom* const locals = frame;
    Atom* const scopes = frame + localCount;
    const uint32_t flags = method->flags();
    const int32_t given = argc < paramCount ? argc : paramCount;
    locals[0] = argv[0];   // the receiver, then the given arguments
    if (given > 0) {
        int32_t copied = 1;
        do
            locals[copied] = argv[copied];
        while (++copied <= given);
    }
    if (!(flags & (HAS_DEFAULT_VALUES | NEED_REST_ARRAY | NEED_ARGUMENTS_OBJECT))) [[likely]] {
        for (int32_t i = paramCount + 1; i < localCount; ++i)
            locals[i] = kUndefinedAtom;
    } else {
        if ((flags & HAS_DEFAULT_VALUES) && given < paramCount) {
            const int32_t firstOptional = paramCount - signature->optionalCount() + 1;
            for (int32_t i = given + 1; i <= paramCount; ++i)
                locals[i] = signature->defaultValue(i - firstOptional);
        }
        for (int32_t i = paramCount + 1; i < localCount; ++i)
            locals[i] = kUndefinedAtom;
        if (flags & NEED_REST_ARRAY)
            locals[paramCount + 1] = env->createRest(argv, argc);
        else if (flags & NEED_ARGUMENTS_OBJECT)
            locals[paramCount + 1] = env->createArguments(argv, argc);
    }
    if (nullScopes && maxScope > 0) {
        Atom* scope = scopes;
        do
            *scope = kNullObjectAtom;
        while (++scope != scopes + maxScope);
    }
}

// What the loop reads of an invocation in 'frame' through memory.
[[gnu::always_inline]] inline void fillInvocation(Invocation& in, MethodEnv* env, ScopeChain* outerScope, OxmCore* core,
                                                  MethodInfo* method, MethodSignature* signature, Atom* const frame,
                                                  MethodFrame* methodFrame)
{
    in.cx = { env, outerScope->vtable()->toplevel(), core, method->pool() };
    in.method = method;
    in.signature = signature;
    in.frame = frame;
    in.scopes = frame + signature->localCount();
    in.stackBase = in.scopes + signature->maxScope();
    in.methodFrame = methodFrame;
    in.interruptible = !(method->flags() & MethodInfo::kBuiltinMethod);
}

// The scope a global lookup starts from: the outer scope's first.
inline Atom outerGlobalOf(const ScopeChain* outerScope)
{
    return outerScope->size() > 0 ? outerScope->getScope(0) : kNullObjectAtom;
}

// Where a general loop begins: at the method's first instruction, no debugger entry yet.
[[gnu::always_inline]] inline void fillStart(Invocation& in, ScopeChain* outerScope, MethodSignature* signature, bool tracing)
{
    in.codeStart = signature->codeStart();
    in.debugger = nullptr;
    in.callEntry = nullptr;
    in.expc = 0;
    in.tracing = tracing;
    in.startPc = in.codeStart;
    in.startSp = in.stackBase - 1;
    in.startGlobalScope = outerGlobalOf(outerScope);
}

// The loop's registers at its start.
struct LoopStart {
    const uint8_t* codeStart;
    const uint8_t* pc;
    Atom* sp;
    Atom globalScope;
    Atom* locals;
};

// The method frame a lean loop links for itself; nothing for the general one.
template<bool kLean> struct LeanFrameLink { };
template<> struct LeanFrameLink<true> {
    LeanFrameLink() { }
    ~LeanFrameLink() { frame.exit(*running); }
    LeanFrameLink(const LeanFrameLink&) = delete;
    LeanFrameLink& operator=(const LeanFrameLink&) = delete;
    void link(RunningCode& code, MethodEnv* env)
    {
        running = &code;
        frame.enter(code, env);
    }
    RunningCode* running;
    MethodFrame frame;
};

// The dispatch loop, apart from the exception handler so that its state
// stays in registers. Returns the method's result. The general loop runs
// an invocation runGeneral() has set up; the lean one (kLean) sets up its
// own frame for a method takesLeanEntry() has accepted, so a call between
// interpreted methods makes one native call.
template<bool kLean>
[[gnu::noinline]] Atom dispatch(Invocation* given, OxmCore* leanCore, MethodEnv* callee, MethodSignature* calleeSignature,
                               int32_t argc, Atom* argv)
{
    Invocation own;
    Invocation& in = kLean ? own : *given;
    [[maybe_unused]] LeanFrameLink<kLean> leanFrame;
    LoopStart start;
    if constexpr (kLean) {
        ScopeChain* const outerScope = callee->scope();
        OxmCore* const core = leanCore;
        MethodInfo* const method = callee->method();
        Atom* const frame = static_cast<Atom*>(alloca(size_t(calleeSignature->frameSize()) * sizeof(Atom)));
        leanFrame.link(core->runningCode(), callee);
        fillFrame(callee, argc, argv, method, calleeSignature, frame, false);
        // What the lean loop reads through memory: no frame or stack base
        // for the trace, the interrupt flag kept in a register only.
        own.cx = { callee, outerScope->vtable()->toplevel(), core, method->pool() };
        own.method = method;
        own.signature = calleeSignature;
        own.scopes = frame + calleeSignature->localCount();
        own.methodFrame = &leanFrame.frame;
        const uint8_t* const first = calleeSignature->codeStart();
        start = { first, first, own.scopes + calleeSignature->maxScope() - 1, outerGlobalOf(outerScope), frame };
    } else {
        start = { in.codeStart, in.startPc, in.startSp, in.startGlobalScope, in.frame };
    }
    interp::Context& cx = in.cx;
    MethodEnv* const env = cx.env;
    OxmCore* const core = cx.core;
    const uint8_t* const codeStart = start.codeStart;
    Atom* const locals = start.locals;
    const uint8_t* pc = start.pc;
    Atom* sp = start.sp;
    Atom globalScope = start.globalScope;
    int32_t scopeDepth = 0;
    int32_t withBase = -1;
    Multiname scratch;

    // Each instruction ends by jumping straight to the next one's code: one
    // indirect jump per instruction site predicts far better than a switch's
    // single shared one. While tracing every byte first goes to the trace.
    // The cases are a static table: as a list built in place they would
    // take some 3 KB of every invocation's native frame.
    static const OpcodeCase kCases[] = {
#define QX_OPCODE_LABEL(value, name, ...) {uint8_t(value), &&op_##name},
        QX_FOR_EACH_INSTRUCTION(QX_OPCODE_LABEL)
#undef QX_OPCODE_LABEL
    };
    static const DispatchLabels kLabels {
        opcodeLabels(&&op_default, kCases),
        opcodeLabels(&&op_trace, {}),
    };
    const void* const* const labels = !kLean && in.tracing ? kLabels.tracing.at : kLabels.plain.at;

// EXPC() comes before its case reads an operand, so pc is just past the
// opcode; fast paths that neither raise nor allocate skip it. Only handler
// lookup and the debugger's entry read expc, so the lean loop keeps none.
#define EXPC() ((void)(kLean || (in.expc = int32_t(pc - codeStart) - 1)))
#define NEXT() goto* labels[*pc++]
// The opcode of a case shared by several, read before its operands.
#define OPCODE() const uint8_t op = pc[-1]
// A backward branch: 'at' becomes expc, the sampler takes its due samples,
// then a pending interrupt is served.
#define BACKWARD(at)                                                                                               \
    do {                                                                                                           \
        if (!kLean)                                                                                                \
            in.expc = (at);                                                                                        \
        core->sampleIfDue();                                                                                       \
        if (core->isInterruptPending() && (kLean ? !(in.method->flags() & MethodInfo::kBuiltinMethod) : in.interruptible)) \
            core->interrupts().handleInterruptFromEnv(env);                                                                     \
    } while (0)
#define BRANCH(cond)                                                                                               \
    {                                                                                                              \
        const int32_t offset = readS24(pc);                                                                        \
        pc += 3;                                                                                                   \
        if (cond) {                                                                                                \
            if (offset < 0)                                                                                        \
                BACKWARD(int32_t(pc + offset - codeStart));                                                        \
            pc += offset;                                                                                          \
        }                                                                                                          \
        NEXT();                                                                                                     \
    }
#define BINARY()                                                                                                   \
    const Atom b = *sp--;                                                                                          \
    const Atom a = *sp

    NEXT();
op_trace:
    Interpreter::traceState(env, codeStart, pc - 1, in.frame, in.scopes, scopeDepth, sp, in.stackBase);
    goto* kLabels.plain.at[pc[-1]];
    {
    op_bkpt:
    op_nop:
    op_label:
    op_timestamp:
        NEXT();
    op_bkptline:
        readU30(pc);
        NEXT();
    op_debug:
        pc += 1;
        readU30(pc);
        pc += 1;
        readU30(pc);
        NEXT();
    op_debugline: {
        EXPC();
        uint32_t line = readU30(pc);
        if (!kLean && in.debugger)
            interp::debugLine(cx, line);
        NEXT();
    }
    op_debugfile: {
        EXPC();
        uint32_t index = readU30(pc);
        if (!kLean && in.debugger)
            interp::debugFile(cx, index);
        NEXT();
    }
    op_throw:
        EXPC();
        core->errors().throwAtom(*sp);

    // ---- Branches. ----
    op_jump:
        BRANCH(true)
    op_iftrue: {
        bool t = truth(core, *sp--);
        BRANCH(t)
    }
    op_iffalse: {
        bool t = truth(core, *sp--);
        BRANCH(!t)
    }
    // Each relational branch has its own case, so its relation is known.
#define RELATION_BRANCH(kind, taken)                                                                               \
    {                                                                                                              \
        const Atom b = *sp--;                                                                                      \
        const Atom a = *sp--;                                                                                      \
        if (!bothInt(a, b))                                                                                        \
            EXPC();                                                                                                \
        const bool holds = relation(core, kind, a, b);                                                             \
        BRANCH(taken)                                                                                              \
    }
    op_ifnlt:
        RELATION_BRANCH(0, !holds)
    op_ifnle:
        RELATION_BRANCH(1, !holds)
    op_ifngt:
        RELATION_BRANCH(2, !holds)
    op_ifnge:
        RELATION_BRANCH(3, !holds)
    op_iflt:
        RELATION_BRANCH(0, holds)
    op_ifle:
        RELATION_BRANCH(1, holds)
    op_ifgt:
        RELATION_BRANCH(2, holds)
    op_ifge:
        RELATION_BRANCH(3, holds)
#undef RELATION_BRANCH
    op_ifeq:
    op_ifne: {
        OPCODE();
        EXPC();
        const Atom b = *sp--;
        const Atom a = *sp--;
        bool equal = looseEquals(core, a, b);
        BRANCH(equal == (op == OP_ifeq))
    }
    op_ifstricteq:
    op_ifstrictne: {
        OPCODE();
        const Atom b = *sp--;
        const Atom a = *sp--;
        bool equal = strictlyEquals(core, a, b);
        BRANCH(equal == (op == OP_ifstricteq))
    }
    op_lookupswitch: {
        const uint8_t* const opPc = pc - 1;
        const int32_t defaultOffset = readS24(pc);
        pc += 3;
        const uint32_t caseCount = readU30(pc);
        const Atom v = *sp--;
        int32_t index = isIntegerAtom(v) ? integerAtomValue(v)
            : isDoubleAtom(v)            ? base::saturatingToInt32(boxedDoubleValue(v))
                                         : core->atomToInt32(v);
        const int32_t offset = uint32_t(index) <= caseCount ? readS24(pc + 3 * size_t(uint32_t(index)))
                                                             : defaultOffset;
        pc = opPc + offset;
        if (offset <= 0)
            BACKWARD(int32_t(pc - codeStart) - 1);
        NEXT();
    }

    // ---- Stack and constants. ----
    op_pushnull:
        *++sp = kNullObjectAtom;
        NEXT();
    op_pushundefined:
        *++sp = kUndefinedAtom;
        NEXT();
    op_pushtrue:
        *++sp = kTrueAtom;
        NEXT();
    op_pushfalse:
        *++sp = kFalseAtom;
        NEXT();
    op_pushnan:
        *++sp = core->strings().constants().nanAtom;
        NEXT();
    op_pushbyte:
        *++sp = makeIntegerAtom(int8_t(*pc++));
        NEXT();
    op_pushshort:
        *++sp = makeIntegerAtom(int16_t(uint16_t(readU30(pc))));
        NEXT();
    op_pushstring:
        *++sp = interp::poolString(cx, readU30(pc));
        NEXT();
    op_pushint:
        *++sp = intAtom(core, cx.pool->getInt(readU30(pc)));
        NEXT();
    op_pushuint:
        *++sp = interp::poolUint(cx, readU30(pc));
        NEXT();
    op_pushdouble:
        *++sp = doubleAtom(core, cx.pool->getDouble(readU30(pc)));
        NEXT();
    op_pushnamespace:
        *++sp = interp::poolNamespace(cx, readU30(pc));
        NEXT();
    op_pop:
        --sp;
        NEXT();
    op_dup:
        sp[1] = sp[0];
        ++sp;
        NEXT();
    op_swap: {
        Atom t = sp[0];
        sp[0] = sp[-1];
        sp[-1] = t;
        NEXT();
    }

    // ---- Locals. ----
    op_getlocal0:
        *++sp = locals[0];
        NEXT();
    op_getlocal1:
        *++sp = locals[1];
        NEXT();
    op_getlocal2:
        *++sp = locals[2];
        NEXT();
    op_getlocal3:
        *++sp = locals[3];
        NEXT();
    op_setlocal0:
        locals[0] = *sp--;
        NEXT();
    op_setlocal1:
        locals[1] = *sp--;
        NEXT();
    op_setlocal2:
        locals[2] = *sp--;
        NEXT();
    op_setlocal3:
        locals[3] = *sp--;
        NEXT();
    op_getlocal:
        *++sp = locals[readU30(pc)];
        NEXT();
    op_setlocal:
        locals[readU30(pc)] = *sp--;
        NEXT();
    op_kill:
        locals[readU30(pc)] = kUndefinedAtom;
        NEXT();
    op_inclocal:
    op_declocal: {
        OPCODE();
        EXPC();
        Atom& local = locals[readU30(pc)];
        local = incremented(core, local, op == OP_inclocal ? 1 : -1);
        NEXT();
    }
    op_inclocal_i:
    op_declocal_i: {
        OPCODE();
        EXPC();
        Atom& local = locals[readU30(pc)];
        local = incrementedInt(core, local, op == OP_inclocal_i ? 1 : -1);
        NEXT();
    }

    // ---- Scopes. ----
    op_pushscope:
    op_pushwith: {
        OPCODE();
        EXPC();
        const Atom v = *sp--;
        if (isNullOrUndefinedAtom(v))
            interp::nullReceiver(cx, v);
        if (scopeDepth == 0 && isNullAtom(globalScope))
            globalScope = v;
        if (op == OP_pushwith && withBase < 0)
            withBase = scopeDepth;
        in.scopes[scopeDepth++] = v;
        NEXT();
    }
    op_popscope:
        --scopeDepth;
        if (scopeDepth == 0 && env->scope()->size() == 0)
            globalScope = kNullObjectAtom;
        in.scopes[scopeDepth] = kNullObjectAtom;
        if (scopeDepth <= withBase)
            withBase = -1;
        NEXT();
    op_getscopeobject:
        *++sp = in.scopes[*pc++];
        NEXT();
    op_getouterscope:
        *++sp = env->scope()->getScope(int32_t(readU30(pc)));
        NEXT();
    op_getglobalscope:
        *++sp = globalScope;
        NEXT();
    op_getglobalslot:
        *++sp = interp::getSlot(cx, globalScope, readU30(pc) - 1);
        NEXT();
    op_setglobalslot: {
        EXPC();
        uint32_t slot = readU30(pc) - 1;
        interp::setSlot(cx, globalScope, slot, *sp--);
        NEXT();
    }
    op_dxns:
        EXPC();
        core->namespaces().setDefaultXmlNamespace(in.methodFrame, cx.pool->getString(readU30(pc)));
        NEXT();
    op_dxnslate:
        EXPC();
        core->namespaces().setDefaultXmlNamespaceFromAtom(in.methodFrame, *sp--);
        NEXT();

    // ---- Arithmetic. ----
    op_add:
    op_subtract: {
        OPCODE();
        BINARY();
        const bool adding = op == OP_add;
        if (bothInt(a, b)) {
            int32_t x = integerAtomValue(a), y = integerAtomValue(b);
            int32_t r = adding ? x + y : x - y;
            if (fitsIntegerAtom(r)) {
                *sp = makeIntegerAtom(r);
                NEXT();
            }
        }
        EXPC();
        if (isNumberAtom(a) && isNumberAtom(b)) {
            double x = numberAtomValue(a), y = numberAtomValue(b);
            *sp = doubleAtom(core, adding ? x + y : x - y);
            NEXT();
        }
        *sp = adding ? ExecHelpers::opAdd(core, a, b) : interp::subtract(core, a, b);
        NEXT();
    }
    op_multiply: {
        EXPC();
        BINARY();
        *sp = bothDouble(a, b) ? doubleAtom(core, boxedDoubleValue(a) * boxedDoubleValue(b))
                               : interp::multiply(core, a, b);
        NEXT();
    }
    op_divide: {
        EXPC();
        BINARY();
        *sp = bothDouble(a, b) ? doubleAtom(core, boxedDoubleValue(a) / boxedDoubleValue(b))
                               : interp::divide(core, a, b);
        NEXT();
    }
    op_modulo: {
        EXPC();
        BINARY();
        if (bothInt(a, b) && b != makeIntegerAtom(0))
            *sp = makeIntegerAtom(integerAtomValue(a) % integerAtomValue(b));
        else
            *sp = interp::modulo(core, a, b);
        NEXT();
    }
    op_lshift:
    op_rshift:
    op_urshift:
    op_bitand:
    op_bitor:
    op_bitxor: {
        OPCODE();
        EXPC();
        BINARY();
        if (!bothInt(a, b) || !bitFast(op, a, b, sp))
            *sp = interp::bitOperator(core, op, a, b);
        NEXT();
    }
    op_add_i: {
        BINARY();
        if (bothInt(a, b) && fittingIntWord(a + b - AtomTag::kInteger, sp))
            NEXT();
        EXPC();
        *sp = interp::intOperator(core, OP_add_i, a, b);
        NEXT();
    }
    op_subtract_i: {
        BINARY();
        if (bothInt(a, b) && fittingIntWord(a - b + AtomTag::kInteger, sp))
            NEXT();
        EXPC();
        *sp = interp::intOperator(core, OP_subtract_i, a, b);
        NEXT();
    }
    op_multiply_i: {
        EXPC();
        BINARY();
        *sp = interp::intOperator(core, OP_multiply_i, a, b);
        NEXT();
    }
    op_negate_i:
    op_sxi1:
    op_sxi8:
    op_sxi16: {
        OPCODE();
        EXPC();
        *sp = interp::intOperator(core, op, *sp, kUndefinedAtom);
        NEXT();
    }
    op_increment:
    op_decrement: {
        OPCODE();
        EXPC();
        *sp = incremented(core, *sp, op == OP_increment ? 1 : -1);
        NEXT();
    }
    op_increment_i:
    op_decrement_i: {
        OPCODE();
        const int32_t delta = op == OP_increment_i ? 1 : -1;
        if (isIntegerAtom(*sp) && fittingIntWord(*sp + uintptr_t(intptr_t(delta) * 8), sp))
            NEXT();
        EXPC();
        *sp = incrementedInt(core, *sp, delta);
        NEXT();
    }
    op_negate: {
        EXPC();
        const Atom v = *sp;
        if (isIntegerAtom(v) && v != makeIntegerAtom(0) && fitsIntegerAtom(-int64_t(integerAtomValue(v))))
            *sp = makeIntegerAtom(-integerAtomValue(v));
        else
            *sp = interp::negate(core, v);
        NEXT();
    }
    op_bitnot:
        EXPC();
        *sp = isIntegerAtom(*sp) ? makeIntegerAtom(~integerAtomValue(*sp)) : interp::bitnot(core, *sp);
        NEXT();

    // ---- Comparisons and tests. ----
    op_equals: {
        EXPC();
        BINARY();
        *sp = booleanAtom(looseEquals(core, a, b));
        NEXT();
    }
    op_strictequals: {
        EXPC();
        BINARY();
        *sp = booleanAtom(strictlyEquals(core, a, b));
        NEXT();
    }
    op_lessthan:
    op_lessequals:
    op_greaterthan:
    op_greaterequals: {
        OPCODE();
        EXPC();
        BINARY();
        *sp = booleanAtom(relation(core, uint8_t(op - OP_lessthan), a, b));
        NEXT();
    }
    op_not:
        *sp = booleanAtom(!truth(core, *sp));
        NEXT();
    op_typeof:
        *sp = stringAtom(core->typeOf(*sp));
        NEXT();
    op_instanceof: {
        EXPC();
        BINARY();
        *sp = booleanAtom(cx.toplevel->instanceOf(a, b));
        NEXT();
    }
    op_in: {
        EXPC();
        BINARY();
        *sp = cx.toplevel->inOperator(a, b);
        NEXT();
    }
    op_istype:
        EXPC();
        *sp = booleanAtom(core->isType(*sp, interp::typeNamed(cx, readU30(pc))));
        NEXT();
    op_istypelate: {
        EXPC();
        BINARY();
        *sp = booleanAtom(core->isType(a, interp::classInstanceType(cx, b)));
        NEXT();
    }
    op_astype:
        EXPC();
        if (!core->isType(*sp, interp::typeNamed(cx, readU30(pc))))
            *sp = kNullObjectAtom;
        NEXT();
    op_astypelate: {
        EXPC();
        BINARY();
        if (!core->isType(a, interp::classInstanceType(cx, b)))
            *sp = kNullObjectAtom;
        NEXT();
    }

    // ---- Conversions. ----
    op_convert_s:
        EXPC();
        *sp = interp::convertToString(core, *sp);
        NEXT();
    op_coerce_s:
        EXPC();
        if (!isStringAtom(*sp))
            *sp = interp::coerceToString(core, *sp);
        NEXT();
    op_convert_i:
    op_coerce_i:
        EXPC();
        if (!isIntegerAtom(*sp))
            *sp = interp::convertToInt(core, *sp);
        NEXT();
    op_convert_u:
    op_coerce_u:
        EXPC();
        if (!isIntegerAtom(*sp) || integerAtomValue(*sp) < 0)
            *sp = interp::convertToUint(core, *sp);
        NEXT();
    op_convert_d:
    op_coerce_d:
        EXPC();
        if (!isDoubleAtom(*sp))
            *sp = core->numberAtom(*sp);
        NEXT();
    op_convert_b:
    op_coerce_b:
        EXPC();
        *sp = booleanAtom(truth(core, *sp));
        NEXT();
    op_convert_o:
        EXPC();
        if (isNullOrUndefinedAtom(*sp))
            interp::nullReceiver(cx, *sp);
        NEXT();
    op_coerce_o:
        if (*sp == kUndefinedAtom)
            *sp = kNullObjectAtom;
        NEXT();
    op_coerce_a:
        NEXT();
    op_coerce:
        EXPC();
        *sp = interp::coerceTo(cx, *sp, interp::typeNamed(cx, readU30(pc)));
        NEXT();
    op_esc_xelem:
        EXPC();
        *sp = stringAtom(core->xmlText().toXMLString(*sp));
        NEXT();
    op_esc_xattr:
        EXPC();
        *sp = stringAtom(core->xmlText().escapeAttributeValue(*sp));
        NEXT();

    // ---- Properties and slots. ----
    op_getproperty: {
        EXPC();
        const uint32_t at = uint32_t(pc - codeStart) - 1;
        interp::SiteEntry& site = interp::SiteCache::entryFor(in.method, cx.pool, at, readU30(pc));
        if (interp::isCacheableName(site.name)) {
            const Atom object = *sp;
            DispatchTable* const vtable = vtableFor(cx, object);
            if (site.type == vtable->traits()) {
                if (const AtomHashtable* const table = plainTableOf(site, object)) {
                    if (const Atom* const word = table->valueWord(site.key, site.tableWord)) {
                        *sp = *word;
                        NEXT();
                    }
                }
            }
            scratch = site.name;
            const Binding b = site.type == vtable->traits() ? site.binding : interp::bindingFor(cx, site, vtable, object);
            *sp = getPropertyWithBinding(object, scratch, vtable, b);
            NEXT();
        }
        scratch = site.name;
        const int32_t rt = scratch.flags() & (Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
        if (rt == Multiname::kRuntimeName) {
            const Atom name = *sp--;
            const Atom object = *sp;
            if (isIntegerAtom(name) && integerAtomValue(name) >= 0 && isObjectAtom(object))
                *sp = atomPointer<OxmObject>(object)->getUintProperty(uint32_t(integerAtomValue(name)));
            else
                *sp = interp::getPropertyLate(cx, object, name, scratch);
            NEXT();
        }
        sp = takeName(cx, scratch, sp);
        *sp = interp::getProperty(cx, *sp, scratch);
        NEXT();
    }
    op_setproperty: {
        EXPC();
        const uint32_t at = uint32_t(pc - codeStart) - 1;
        interp::SiteEntry& site = interp::SiteCache::entryFor(in.method, cx.pool, at, readU30(pc));
        const Atom value = *sp--;
        if (interp::isCacheableName(site.name)) {
            const Atom object = *sp--;
            DispatchTable* const vtable = vtableFor(cx, object);
            if (site.type == vtable->traits()) {
                if (AtomHashtable* const table = plainTableOf(site, object); table && table->store(site.key, value, site.tableWord))
                    NEXT();
            }
            scratch = site.name;
            const Binding b = site.type == vtable->traits() ? site.binding : interp::bindingFor(cx, site, vtable, object);
            setPropertyWithBinding(object, scratch, value, vtable, b);
            NEXT();
        }
        scratch = site.name;
        const int32_t rt = scratch.flags() & (Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
        if (rt == Multiname::kRuntimeName) {
            const Atom name = *sp--;
            const Atom object = *sp--;
            if (isIntegerAtom(name) && integerAtomValue(name) >= 0 && isObjectAtom(object))
                atomPointer<OxmObject>(object)->setUintProperty(uint32_t(integerAtomValue(name)), value);
            else
                interp::setPropertyLate(cx, object, name, scratch, value);
            NEXT();
        }
        sp = takeName(cx, scratch, sp);
        const Atom object = *sp--;
        interp::setProperty(cx, object, scratch, value);
        NEXT();
    }
    op_getslot:
        EXPC();
        *sp = interp::getSlot(cx, *sp, readU30(pc) - 1);
        NEXT();
    op_setslot: {
        EXPC();
        uint32_t slot = readU30(pc) - 1;
        BINARY();
        --sp;
        interp::setSlot(cx, a, slot, b);
        NEXT();
    }

    // ---- Calls. ----
    op_call: {
        EXPC();
        const int32_t n = int32_t(readU30(pc));
        Atom* const args = sp - n;   // receiver, then the arguments
        sp = args - 1;
        *sp = interp::callValue(cx, *sp, n, args);
        NEXT();
    }
    op_construct: {
        EXPC();
        const int32_t n = int32_t(readU30(pc));
        sp -= n;
        *sp = interp::constructValue(cx, n, sp);
        NEXT();
    }
    op_callmethod:
    op_callstatic: {
        OPCODE();
        EXPC();
        const uint32_t id = readU30(pc);
        const int32_t n = int32_t(readU30(pc));
        sp -= n;
        *sp = op == OP_callmethod ? interp::callMethod(cx, id - 1, n, sp) : interp::callStatic(cx, id, n, sp);
        NEXT();
    }
    // Each of the four has a case of its own, so its opcode is known.
#define CALL_PROPERTY(opcode)                                                                                      \
    {                                                                                                              \
        EXPC();                                                                                                    \
        const uint32_t at = uint32_t(pc - codeStart) - 1;                                                          \
        interp::SiteEntry& site = interp::SiteCache::entryFor(in.method, cx.pool, at, readU30(pc));                \
        const int32_t n = int32_t(readU30(pc));                                                                    \
        if (opcode != OP_constructprop) {                                                                          \
            Atom* const args = sp - n;                                                                             \
            if (MethodEnv* const direct = directCallee(core, site, args[0], args, n)) {                           \
                if (core->isStackOverflowing())                                                                    \
                    core->interrupts().handleStackOverflowFromEnv(direct);                                         \
                serveInterruptAtCall(core, direct, direct->method());                                              \
                sp = args;                                                                                         \
                *sp = dispatch<true>(nullptr, core, direct, direct->method()->callSignature(), n, args);           \
                if (opcode == OP_callpropvoid)                                                                     \
                    --sp;                                                                                          \
                NEXT();                                                                                            \
            }                                                                                                      \
        }                                                                                                          \
        if (opcode != OP_constructprop && interp::isCacheableName(site.name)) {                                    \
            Atom* const args = sp - n;                                                                             \
            sp = args;                                                                                             \
            *sp = callAtSite(cx, in.method, site, n, args, opcode == OP_callproplex);                              \
            if (opcode == OP_callpropvoid)                                                                         \
                --sp;                                                                                              \
            NEXT();                                                                                                \
        }                                                                                                          \
        scratch = site.name;                                                                                       \
        Atom* const args = callReceiver(cx, scratch, sp, n);                                                       \
        sp = args;                                                                                                 \
        if (opcode == OP_constructprop)                                                                            \
            *sp = interp::constructProperty(cx, scratch, n, args);                                                 \
        else                                                                                                       \
            *sp = interp::callProperty(cx, scratch, n, args, opcode == OP_callproplex);                            \
        if (opcode == OP_callpropvoid)                                                                             \
            --sp;                                                                                                  \
        NEXT();                                                                                                    \
    }
    op_callproperty:
        CALL_PROPERTY(OP_callproperty)
    op_callproplex:
        CALL_PROPERTY(OP_callproplex)
    op_callpropvoid:
        CALL_PROPERTY(OP_callpropvoid)
    op_constructprop:
        CALL_PROPERTY(OP_constructprop)
#undef CALL_PROPERTY
    op_constructsuper: {
        EXPC();
        const int32_t n = int32_t(readU30(pc));
        sp -= n;
        interp::constructSuper(cx, n, sp);
        --sp;
        NEXT();
    }
    op_applytype: {
        EXPC();
        const int32_t n = int32_t(readU30(pc));
        sp -= n;
        *sp = ExecHelpers::applyTypeArgumentsEnv(env, *sp, n, sp);
        NEXT();
    }

    // ---- Domain memory. ----
    op_li8:
        EXPC();
        *sp = makeIntegerAtom(*interp::memoryAddress(cx, toInt32(core, *sp), 1));
        NEXT();
    op_li16: {
        EXPC();
        const uint8_t* m = interp::memoryAddress(cx, toInt32(core, *sp), 2);
        *sp = makeIntegerAtom(m[0] | m[1] << 8);
        NEXT();
    }
    op_li32: {
        EXPC();
        const uint8_t* m = interp::memoryAddress(cx, toInt32(core, *sp), 4);
        *sp = intAtom(core, int32_t(uint32_t(m[0]) | uint32_t(m[1]) << 8 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 24));
        NEXT();
    }
    op_lf32:
        EXPC();
        *sp = core->doubleToAtom(ExecHelpers::loadFloat32(interp::memoryAddress(cx, toInt32(core, *sp), 4)));
        NEXT();
    op_lf64:
        EXPC();
        *sp = core->doubleToAtom(ExecHelpers::loadFloat64(interp::memoryAddress(cx, toInt32(core, *sp), 8)));
        NEXT();
    op_si8:
    op_si16:
    op_si32: {
        OPCODE();
        EXPC();
        BINARY();
        --sp;
        const uint32_t width = op == OP_si8 ? 1 : op == OP_si16 ? 2 : 4;
        const int32_t address = toInt32(core, b);
        const uint32_t value = uint32_t(toInt32(core, a));
        uint8_t* m = interp::memoryAddress(cx, address, width);
        for (uint32_t i = 0; i < width; ++i)
            m[i] = uint8_t(value >> (8 * i));
        NEXT();
    }
    op_sf32:
    op_sf64: {
        OPCODE();
        EXPC();
        BINARY();
        --sp;
        const int32_t address = toInt32(core, b);
        const double value = core->atomToNumber(a);
        uint8_t* m = interp::memoryAddress(cx, address, op == OP_sf32 ? 4 : 8);
        if (op == OP_sf32)
            ExecHelpers::storeFloat32(m, value);
        else
            ExecHelpers::storeFloat64(m, value);
        NEXT();
    }

    // ---- Returns. ----
    // The result coerced to the return type; the lean loop saves expc only
    // when the coercion may raise.
#define RETURN_WITH(value)                                                                                         \
    {                                                                                                              \
        if (!kLean)                                                                                                \
            EXPC();                                                                                                \
        Atom result = (value);                                                                                     \
        if (!(in.signature->returnTagsKept() >> atomTag(result) & 1)) {                                           \
            if (Traits* type = in.signature->returnType(); !coercionKeepsValue(result, type)) {                   \
                EXPC();                                                                                            \
                result = interp::coerceTo(cx, result, type);                                                       \
            }                                                                                                      \
        }                                                                                                          \
        if (!kLean && in.debugger) {                                                                               \
            in.debugger->traceMethod(in.method, true);                                                             \
            env->exitMethod(*in.callEntry);                                                                        \
        }                                                                                                          \
        if (!kLean && in.tracing)                                                                                  \
            interp::traceMethod(core, in.method, true);                                                            \
        return result;                                                                                             \
    }
    op_returnvoid:
        RETURN_WITH(kUndefinedAtom)
    op_returnvalue:
        RETURN_WITH(*sp)
#undef RETURN_WITH

    // ---- Names found through the scopes. ----
    op_findpropstrict:
    op_findproperty: {
        OPCODE();
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        sp = takeName(cx, scratch, sp) + 1;   // the object found replaces the name parts
        *sp = interp::findProperty(cx, scratch, in.scopes, scopeDepth, withBase, op == OP_findpropstrict);
        NEXT();
    }
    op_getlex:
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        ++sp;
        *sp = interp::getLex(cx, scratch, in.scopes, scopeDepth, withBase);
        NEXT();
    op_finddef:
        EXPC();
        ++sp;
        *sp = interp::findDefinition(cx, readU30(pc), in.methodFrame);
        NEXT();
    op_initproperty: {
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        const Atom value = *sp--;
        sp = takeName(cx, scratch, sp);
        const Atom object = *sp--;
        env->initproperty(object, scratch, value, ExecHelpers::vtableOf(cx.toplevel, object));
        NEXT();
    }
    op_deleteproperty: {
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        const int32_t rt = scratch.flags() & (Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
        if (rt == Multiname::kRuntimeName) {
            const Atom name = *sp--;
            *sp = interp::deletePropertyLate(cx, *sp, name, scratch);
            NEXT();
        }
        sp = takeName(cx, scratch, sp);
        *sp = env->delproperty(*sp, scratch);
        NEXT();
    }
    op_getdescendants:
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        sp = takeName(cx, scratch, sp);
        *sp = env->getdescendants(*sp, scratch);
        NEXT();
    op_checkfilter:
        EXPC();
        *sp = env->checkfilter(*sp);
        NEXT();

    // ---- Super access. ----
    op_getsuper: {
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        sp = takeName(cx, scratch, sp);
        *sp = env->getsuper(interp::superReceiver(cx, *sp), scratch);
        NEXT();
    }
    op_setsuper: {
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        const Atom value = *sp--;
        sp = takeName(cx, scratch, sp);
        const Atom object = *sp--;
        env->setsuper(interp::superReceiver(cx, object), scratch, value);
        NEXT();
    }
    op_callsuper:
    op_callsupervoid: {
        OPCODE();
        EXPC();
        cx.pool->parseMultiname(readU30(pc), scratch);
        const int32_t n = int32_t(readU30(pc));
        Atom* const args = callReceiver(cx, scratch, sp, n);
        sp = args;
        args[0] = interp::superReceiver(cx, args[0]);
        *sp = env->callsuper(scratch, n, args);
        if (op == OP_callsupervoid)
            --sp;
        NEXT();
    }

    // ---- Making objects. ----
    op_newobject: {
        EXPC();
        const int32_t n = int32_t(readU30(pc));
        sp -= 2 * n - 1;
        *sp = env->newobject(sp, n);
        NEXT();
    }
    op_newarray: {
        EXPC();
        const int32_t n = int32_t(readU30(pc));
        sp -= n - 1;
        *sp = cx.toplevel->newArray(sp, uint32_t(n))->atom();
        NEXT();
    }
    op_newactivation:
        EXPC();
        ++sp;
        *sp = env->newActivationAndInit();
        NEXT();
    op_newfunction:
        EXPC();
        ++sp;
        *sp = env->newfunction(cx.pool->getMethodInfo(readU30(pc)), in.scopes);
        NEXT();
    op_newclass:
        EXPC();
        *sp = interp::newClass(cx, readU30(pc), *sp, in.scopes);
        NEXT();
    op_newcatch:
        EXPC();
        ++sp;
        *sp = interp::newCatch(cx, readU30(pc));
        NEXT();

    // ---- Enumeration. ----
    op_hasnext: {
        EXPC();
        const int32_t index = interp::enumerationIndex(core, *sp--);
        *sp = intAtom(core, env->nextnameindex(*sp, index));
        NEXT();
    }
    op_nextname:
    op_nextvalue: {
        OPCODE();
        EXPC();
        const int32_t index = interp::enumerationIndex(core, *sp--);
        *sp = op == OP_nextname ? env->nextname(*sp, index) : env->nextvalue(*sp, index);
        NEXT();
    }
    op_hasnext2: {
        EXPC();
        Atom& object = locals[readU30(pc)];
        Atom& indexLocal = locals[readU30(pc)];
        Atom owner = object;
        int32_t index = toInt32(core, indexLocal);
        const bool more = env->hasnext2(owner, index);
        object = owner;
        indexLocal = intAtom(core, index);
        *++sp = booleanAtom(more);
        NEXT();
    }

    op_default:
        EXPC();
        interp::unhandledOpcode(cx, pc[-1], int32_t(pc - codeStart) - 1);
    }
#undef EXPC
#undef NEXT
#undef OPCODE
#undef BACKWARD
#undef BRANCH
#undef BINARY
}

// An invocation in 'frame', the signature's frame size of words: the
// arguments and the rest of the set-up, then the loop.
[[gnu::always_inline]] inline Atom runInFrame(MethodEnv* env, int32_t argc, Atom* argv, ScopeChain* outerScope, OxmCore* core,
                                              MethodInfo* method, MethodSignature* signature, bool tracing, Atom* const frame)
{
    const uint8_t* const codeStart = signature->codeStart();
    const int32_t maxScope = signature->maxScope();
    Atom* const scopes = frame + signature->localCount();
    Atom* const stackBase = scopes + maxScope;
    MethodFrameScope methodFrame(core->runningCode(), env);
    fillFrame(env, argc, argv, method, signature, frame, true);

    Invocation in;   // filled field by field: no clearing first
    fillInvocation(in, env, outerScope, core, method, signature, frame, &methodFrame.frame());
    fillStart(in, outerScope, signature, tracing);
    in.debugger = core->debugger();
    DebuggerEntry callEntry;
    if (in.debugger) [[unlikely]] {
        in.callEntry = callEntry.make();
        in.callEntry->setCodePosition(&in.expc);
        env->enterMethod(*in.callEntry, frame, nullptr);
    }
    const ExceptionHandlerTable* const handlers = method->exceptionHandlers();
    if (!handlers)
        return dispatch<false>(&in, nullptr, env, signature, argc, argv);

    // A script exception raised inside the method goes to the first handler
    // covering expc that takes it; the handler runs protected by the same
    // table. Otherwise the exception goes on.
    ExceptionFrame handlerFrame(core);
    for (;;) {
        try {
            return dispatch<false>(&in, nullptr, env, signature, argc, argv);
        } catch (const ScriptException&) {
            handlerFrame.beginCatch();
            Exception* e = core->errors().pendingException();
            int32_t index = -1;
            const ExceptionHandler* handler = core->errors().findExceptionHandlerOrRethrow(method, handlers, in.expc, e, &index);
            // A fresh scope stack: no with-scope survives into the handler.
            for (int32_t i = 0; i < maxScope; ++i)
                scopes[i] = kNullObjectAtom;
            in.startPc = codeStart + handler->target;
            in.startSp = stackBase;
            *stackBase = e->atom();
            handlerFrame.beginTry();
        }
    }
}

// The general set-up of an invocation: tracing, a debugger entry, handlers,
// a frame on the collector's stack.
[[gnu::noinline]] Atom runGeneral(MethodEnv* env, int32_t argc, Atom* argv)
{
    ScopeChain* const outerScope = env->scope();
    OxmCore* const core = outerScope->pool()->core();
    MethodInfo* const method = env->method();
    MethodSignature* const signature = method->callSignature();
    const bool tracing = core->isVerbose(VerboseFlag::kInterp);
    if (tracing)
        interp::traceMethod(core, method, false);
    // Frame: locals, scope stack, operand stack.
    const size_t frameBytes = size_t(signature->frameSize()) * sizeof(Atom);
    if (frameBytes + kRecordBytes > ArgumentArea::kMaxNativeStackBytes) [[unlikely]] {
        ArgumentArea area(core->gc(), frameBytes + kRecordBytes);
        return runInFrame(env, argc, argv, outerScope, core, method, signature, tracing, area.slots<Atom>());
    }
    return runInFrame(env, argc, argv, outerScope, core, method, signature, tracing, static_cast<Atom*>(alloca(frameBytes)));
}

} // namespace

Atom Interpreter::run(MethodEnv* env, int32_t argc, Atom* argv)
{
    MethodInfo* const method = env->method();
    OxmCore* const core = env->scope()->pool()->core();   // env->core(), read in place
    return enterInterpreted(core, env, method, method->callSignature(), argc, argv);
}

} // namespace qorex
