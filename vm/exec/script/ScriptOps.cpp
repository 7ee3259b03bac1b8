/*
 * Carries out the operations compiled bodies ask for by passing them to the runtime, the core or
 * the toplevel, mostly with the running method's frame. Access by name first turns a pool index or
 * a literal into a multiname. Calls gather the receiver and the arguments into one atom vector,
 * receiver first, which lives until the call returns. Early-bound calls try a dispatch id already
 * recorded in the block, and otherwise take a slower path that coerces the receiver and records
 * the id. Name and string indexes are checked against the pool before they are used.
 */
#include "vm/exec/script/ScriptOps.h"

#include "gc/roots/GCRoot.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/CoercionFast.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/marshal/ArgumentArea.h"
#include "vm/exec/script/ScriptTry.h"
#include "vm/exec/script/ThunkFrame.h"

#include <alloca.h>
#include <memory>

namespace qorex::script {

namespace {

// The frame is fetched again for each operation, from the method environment, rather than held in
// Env.
MethodFrame* frameOf(Env env) { return thunk::runningCodeOf(env.methodEnv()).methodFrame; }

Multiname poolName(Env env, uint32_t name)
{
    PoolObject* pool = env.methodEnv()->method()->pool();
    // Usable indexes run from 1 to multinameCount() - 1. Index 0 is refused too, so a bad index
    // raises a verify error before the pool is read.
    if (name == 0 || name >= pool->multinameCount())
        env.toplevel()->throwVerifyError(kCorruptData);
    Multiname out;
    pool->parseMultiname(name, out);
    return out;
}

// Argument vectors of up to this many atoms live in the caller's frame.
constexpr int32_t kFrameAtoms = 8;

// 'first' then the 'args' into 'argv'.
[[gnu::always_inline]] inline void fillArgv(Atom* argv, Atom first, Args args)
{
    // The vector needs args.size() + 1 slots, since 'first' takes slot 0 and argument i goes to
    // slot i + 1.
    argv[0] = first;
    const Atom* given = args.begin();
    for (size_t i = 0; i < args.size(); ++i)
        argv[i + 1] = given[i];
}

// withArgv for a vector too long for the caller's frame.
template<class F> [[gnu::noinline]] Atom withLargeArgv(Env env, Atom first, Args args, F call)
{
    auto argc = int32_t(args.size() + 1);
    size_t bytes = argumentBytes(uint64_t(argc));
    ArgumentArea area(env.core()->gc(), bytes);
    // A vector the area does not hold goes on this function's stack. Either way the storage ends
    // when this function returns, so 'call' has to finish with argv before then.
    Atom* argv = area.large() ? area.slots<Atom>() : static_cast<Atom*>(alloca(bytes));
    fillArgv(argv, first, args);
    return call(argc, argv);
}

// Runs 'call' with an argument vector of 'first' then 'args' (argc counting
// 'first'). Short vectors are stored word by word in this frame.
template<class F> [[gnu::always_inline]] inline Atom withArgv(Env env, Atom first, Args args, F&& call)
{
    // 'first' takes one of the eight slots, so seven arguments still fit in the frame and eight go
    // to withLargeArgv.
    if (args.size() >= size_t(kFrameAtoms)) [[unlikely]]
        return withLargeArgv(env, first, args, call);
    Atom argv[kFrameAtoms];
    argv[0] = first;
    const Atom* given = args.begin();
#pragma GCC unroll 7
    // The bound is constant and the size test sits inside, so the loop can unroll into seven
    // guarded stores. With two arguments, slots 1 and 2 are written, slots 3 to 7 stay
    // uninitialised and argc is 3; a callee must not read past argc.
    for (int32_t i = 0; i < kFrameAtoms - 1; ++i)
        if (size_t(i) < args.size())
            argv[i + 1] = given[i];
    return call(int32_t(args.size() + 1), argv);
}

// The environment that runs 'methodId' for 'receiver': its dispatch id,
// recorded in the block on first use, in the receiver's table. The receiver
// is first coerced to the method's type (an int becomes a Number for a
// method of Number); a receiver whose table does not derive from that type
// is refused with 1034, so no id is read from a table that lacks its slot.
[[gnu::noinline]] MethodEnv* resolveVirtualTarget(Env env, Atom& receiver, uint32_t methodId)
{
    // Null and undefined stop here, because the steps below need a dispatch table to read.
    checkNotNull(env, receiver);
    MethodEnv* caller = env.methodEnv();
    BytecodeEnv* block = caller->bytecodeEnv();
    PoolObject* pool = caller->method()->pool();
    // An id past the pool's methods, or a method with no declaring type, leaves 'declarer' null
    // and ends in the verify error below.
    MethodInfo* method = methodId < pool->methodCount() ? pool->getMethodInfo(methodId) : nullptr;
    Traits* declarer = method ? method->declaringTraits() : nullptr;
    if (!declarer)
        env.toplevel()->throwVerifyError(kCorruptData);
    // Kept so that the coercion error names the value the caller passed, not its coerced form.
    Atom original = receiver;
    if (!coercionKeepsValue(receiver, declarer))
        receiver = ExecHelpers::coerce(env.toplevel(), receiver, declarer);
    // An object carries its own table; for a primitive the table is looked up through the caller's
    // environment.
    DispatchTable* table = isObjectAtom(receiver) ? atomPointer<OxmObject>(receiver)->vtable()
                                                  : ExecHelpers::vtableOfEnv(caller, receiver);
    Traits* actual = table->traits();
    if (actual != declarer && !(actual && actual->isSubtypeOf(declarer)))
        AotRuntime::throwCoerceError(caller, original, declarer);
    // -1 means no id is known yet, either because the block has not recorded one or because there
    // is no block.
    int64_t id = block ? block->dispatchId(methodId) : -1;
    if (id < 0) {
        // The method's position in its declaring type's bindings is its dispatch id. The match is
        // by MethodInfo identity, so the search runs on the declaring type and not on the
        // receiver's, where an override may stand in its place.
        TraitsBindings* bindings = declarer->getTraitsBindings();
        for (uint32_t i = 0; bindings && i < bindings->methodCount() && id < 0; ++i)
            if (bindings->method(i) == method)
                id = i;
        if (id < 0)
            env.toplevel()->throwVerifyError(kCorruptData);
        // Without a block there is nowhere to record the id, and the search runs again on each
        // call.
        if (block)
            block->setDispatchId(methodId, uint32_t(id));
    }
    // The id came from the declaring type but is read in the receiver's table, which is how an
    // override gets chosen. The bound is tested first, and an empty entry raises as well.
    MethodEnv* target = uint64_t(id) < table->methodCount() ? table->methodEnv(uint32_t(id)) : nullptr;
    if (!target)
        env.toplevel()->throwVerifyError(kCorruptData);
    return target;
}

// The common case in line: an object receiver of the method's type or a
// subtype, whose dispatch id the block has recorded; else null. Anything
// else takes the path above, which coerces, records or raises.
[[gnu::always_inline]] inline MethodEnv* knownVirtualTarget(MethodEnv* caller, Atom receiver, uint32_t methodId)
{
    BytecodeEnv* block = caller->scope()->pool();
    if (!isObjectAtom(receiver) || !block)
        return nullptr;
    MethodInfo* method = caller->method()->pool()->getMethodInfo(methodId);   // null past the pool's methods
    int64_t id = method ? block->dispatchId(methodId) : -1;
    Traits* declarer = method ? method->declaringTraits() : nullptr;
    DispatchTable* table = atomPointer<OxmObject>(receiver)->vtable();
    Traits* actual = table->traits();
    // The subtype test must hold before the id is used, since an id has meaning only in tables
    // that derive from the declaring type. A failed test raises nothing here: callMethod goes on
    // to resolveVirtualTarget, which repeats the checks and raises the fitting error.
    if (id >= 0 && declarer && actual && (actual == declarer || actual->isSubtypeOf(declarer)) &&
        uint64_t(id) < table->methodCount())
        return table->methodEnv(uint32_t(id));
    return nullptr;
}

// The per-core table of literal strings: slot id - 1, grown on demand, a root.
class LiteralTable final : public KKgc::GCRoot {
public:
    // The root covers no memory until the first put grows the table.
    explicit LiteralTable(KKgc::GC* gc) : GCRoot(gc, nullptr, 0) { }
    // Null means that the id is past the end or that its slot is not filled yet; literal() treats
    // both alike. An id of 0 must not be passed, as slots start at id - 1.
    String* get(uint32_t id) const { return id <= m_count ? m_slots[id - 1] : nullptr; }
    void put(uint32_t id, String* s)
    {
        if (id > m_count) {
            // Grows to at least 'id' slots, and otherwise to double plus 16. From empty, id 1
            // gives 16 slots; id 17 then gives max(17, 48) = 48. The new slots start null, which
            // get() reports as not interned.
            uint32_t count = std::max<uint32_t>(id, m_count * 2 + 16);
            auto grown = std::make_unique<String*[]>(count);
            for (uint32_t i = 0; i < m_count; ++i)
                grown[i] = m_slots[i];
            // Covered by the root before the old copy goes.
            set(grown.get(), count * sizeof(String*));
            m_slots = std::move(grown);
            m_count = count;
        }
        m_slots[id - 1] = s;
    }

private:
    // The root's range over this array is what lets the collector see the strings, so the array
    // and the range have to change together.
    std::unique_ptr<String*[]> m_slots;
    uint32_t m_count = 0;
};

// The last number given out, shared by all cores and threads.
std::atomic<uint32_t> g_literalIds {0};

} // namespace

// ---- Names, definitions and strings. ----

OxmObject* finddef(Env env, uint32_t name)
{
    BytecodeEnv* block = env.methodEnv()->bytecodeEnv();
    if (!block || name == 0 || name >= block->pool()->multinameCount())
        env.toplevel()->throwVerifyError(kCorruptData);
    // A filled slot answers at once. Otherwise the resolver receives the address of this name's
    // own slot in the block's cache.
    if (void* cached = block->globalDefinition(name))
        return static_cast<OxmObject*>(cached);
    return ExecHelpers::resolveFinddef(block->globalDefinitionSlots() + name, frameOf(env));
}

// The name is used twice: to find the object that defines it, then to read the value from that
// object. The value is read afresh on each call, so a reassigned global is seen.
Atom global(Env env, uint32_t name) { return getProperty(env, finddef(env, name)->atom(), name); }

String* poolString(Env env, uint32_t index)
{
    PoolObject* pool = env.methodEnv()->method()->pool();
    // Index 0 is accepted here, unlike multiname index 0.
    if (index >= pool->stringCount())
        env.toplevel()->throwVerifyError(kCorruptData);
    return AotRuntime::getPoolString(pool, index);
}

uint32_t Literal::id() const
{
    // 0 means not numbered yet, which is why fresh numbers start at 1.
    uint32_t id = m_id.load(std::memory_order_acquire);
    if (id)
        return id;
    // If two threads take 5 and 6 and the first one stores 5, the other's exchange fails and loads
    // 5 into 'id', so both return 5. Number 6 is then never used and only leaves a gap.
    uint32_t fresh = g_literalIds.fetch_add(1) + 1;
    // Another thread may have numbered it first: that number wins.
    return m_id.compare_exchange_strong(id, fresh, std::memory_order_acq_rel) ? fresh : id;
}

String* literal(Env env, const Literal& text)
{
    OxmCore* core = env.core();
    auto* table = static_cast<LiteralTable*>(core->scriptLiterals());
    // The table is made on a core's first literal and handed to the core, which owns it from then
    // on.
    if (!table) {
        core->setScriptLiterals(std::make_unique<LiteralTable>(core->gc()));
        table = static_cast<LiteralTable*>(core->scriptLiterals());
    }
    // The number is process-wide but the table belongs to one core, so a literal numbered through
    // another core can still be missing here and is interned again for this one.
    uint32_t id = text.id();
    if (String* s = table->get(id))
        return s;
    String* s = core->strings().internConstantString(text.text());
    table->put(id, s);
    return s;
}

// ---- Late-bound access and calls. ----

Atom getProperty(Env env, Atom object, uint32_t name)
{
    return AotRuntime::getPropertyLate(frameOf(env), object, poolName(env, name));
}

void setProperty(Env env, Atom object, uint32_t name, Atom value)
{
    AotRuntime::setPropertyOnToplevel(frameOf(env), object, poolName(env, name), value);
}

Atom callProperty(Env env, Atom receiver, uint32_t name, Args args)
{
    // Parsed before the vector is built. The lambda can capture it by reference because withArgv
    // runs the lambda before returning.
    Multiname mn = poolName(env, name);
    return withArgv(env, receiver, args,
                    [&](int32_t argc, Atom* argv) { return AotRuntime::callPropertyLate(frameOf(env), mn, argc, argv); });
}

namespace {
Multiname publicName(Env env, const Literal& name)
{
    // Interning the literal gives the multiname a String of this core; the C string itself is
    // never used as a name.
    return Multiname(env.core()->namespaces().getPublicNamespace(kMaxApiVersion), literal(env, name));
}
} // namespace

Atom getProperty(Env env, Atom object, const Literal& name)
{
    return AotRuntime::getPropertyLate(frameOf(env), object, publicName(env, name));
}

void setProperty(Env env, Atom object, const Literal& name, Atom value)
{
    AotRuntime::setPropertyOnToplevel(frameOf(env), object, publicName(env, name), value);
}

Atom callProperty(Env env, Atom receiver, const Literal& name, Args args)
{
    Multiname mn = publicName(env, name);
    return withArgv(env, receiver, args,
                    [&](int32_t argc, Atom* argv) { return AotRuntime::callPropertyLate(frameOf(env), mn, argc, argv); });
}

Atom construct(Env env, Atom ctor, Args args)
{
    // The constructor is passed twice, as the value to construct and as slot 0 of the vector.
    return withArgv(env, ctor, args,
                    [&](int32_t argc, Atom* argv) { return AotRuntime::constructAtom(frameOf(env), ctor, argc, argv); });
}

Atom callFunction(Env env, Atom function, Atom thisArg, Args args)
{
    // Slot 0 holds thisArg, so the function itself travels separately.
    return withArgv(env, thisArg, args,
                    [&](int32_t argc, Atom* argv) { return AotRuntime::callAtom(frameOf(env), function, argc, argv); });
}

// ---- Early-bound calls. ----

Atom callMethod(Env env, Atom receiver, uint32_t methodId, Args args)
{
    MethodEnv* target = knownVirtualTarget(env.methodEnv(), receiver, methodId);
    if (!target) [[unlikely]]
        target = resolveVirtualTarget(env, receiver, methodId);   // 'receiver' coerced
    // invoke counts only the arguments, hence argc - 1, while argv still begins with the receiver.
    // That receiver is the coerced one when the slow path ran, since it was updated by reference.
    return withArgv(env, receiver, args, [target](int32_t argc, Atom* argv) { return target->invoke(argc - 1, argv); });
}

Atom callMethod(Env env, OxmObject* receiver, uint32_t methodId, Args args)
{
    return callMethod(env, receiver ? receiver->atom() : kNullObjectAtom, methodId, args);
}

// The class object is itself the receiver, so the static method is found in the class object's
// table.
Atom callStatic(Env env, ClassClosure* cls, uint32_t methodId, Args args) { return callMethod(env, cls, methodId, args); }

// ---- Creation. ----

Atom newArray(Env env, Args values)
{
    return AotRuntime::newArray(frameOf(env), int32_t(values.size()), values.begin());
}

Atom newObject(Env env, Args pairs)
{
    // The runtime is given the number of atoms, not of pairs: two properties pass 4. An odd count
    // would leave a name without a value and is refused.
    if (pairs.size() % 2)
        env.toplevel()->throwVerifyError(kCorruptData);
    return AotRuntime::newObject(frameOf(env), int32_t(pairs.size()), pairs.begin());
}

// ---- Conversions, operators and checks. ----

void throwValue(Env env, Atom value) { AotRuntime::throwAtom(frameOf(env), value); }

String* toString(Env env, Atom value) { return AotRuntime::convertToString(env.core(), value); }
String* coerceString(Env env, Atom value) { return AotRuntime::coerceToString(env.core(), value); }
double toNumber(Env env, Atom value) { return AotRuntime::atomToNumber(env.core(), value); }
int32_t toInt32(Env env, Atom value) { return AotRuntime::atomToInt32(env.core(), value); }
// Takes the int32 result and keeps its bits, so -1 becomes 4294967295.
uint32_t toUint32(Env env, Atom value) { return uint32_t(AotRuntime::atomToInt32(env.core(), value)); }
bool toBoolean(Env env, Atom value) { return AotRuntime::atomToBoolean(env.core(), value) != 0; }
Atom toAtom(Env env, double value) { return env.core()->doubleToAtom(value); }
Atom toAtom(Env env, int32_t value) { return env.core()->intToAtom(value); }
Atom toAtom(Env env, uint32_t value) { return env.core()->uintToAtom(value); }
Atom toAtom(Env, bool value) { return booleanAtom(value); }
Atom toAtom(Env, String* value) { return value ? Atom(value) | AtomTag::kString : kNullStringAtom; }

Traits* instanceTraits(Env env, BuiltinClassId type)
{
    // The class's ivtable describes its instances; the class object's own vtable would give the
    // type of the class itself.
    return env.toplevel()->getBuiltinClass(type)->ivtable()->traits();
}

Atom coerce(Env env, Atom value, Traits* type) { return ExecHelpers::coerce(env.toplevel(), value, type); }
Atom coerce(Env env, Atom value, BuiltinClassId type) { return coerce(env, value, instanceTraits(env, type)); }
String* typeOf(Env env, Atom value) { return AotRuntime::typeOf(env.core(), value); }
bool hasProperty(Env env, Atom object, Atom name)
{
    // The runtime takes the name first and the object second, the reverse of this function's
    // order.
    return AotRuntime::inOperator(frameOf(env), name, object) == kTrueAtom;
}

bool equals(Env env, Atom a, Atom b) { return AotRuntime::equals(env.core(), a, b) != 0; }
bool strictEquals(Env env, Atom a, Atom b) { return AotRuntime::strictEquals(env.core(), a, b) != 0; }
// Undefined (a NaN side) is false.
bool lessThan(Env env, Atom a, Atom b) { return env.core()->compareLessThan(a, b) == kTrueAtom; }
bool lessEquals(Env env, Atom a, Atom b) { return AotRuntime::lessEquals(env.core(), a, b) != 0; }
bool isType(Env env, Atom value, BuiltinClassId type) { return env.core()->isType(value, instanceTraits(env, type)); }

Atom checkThis(Env env, Atom value, BuiltinClassId type)
{
    Traits* traits = instanceTraits(env, type);
    // Tests without converting, unlike coerce: a value of another type raises even where a
    // coercion would succeed. Null and undefined are refused whatever isType says of them.
    if (isNullOrUndefinedAtom(value) || !env.core()->isType(value, traits))
        AotRuntime::throwCoerceError(env.methodEnv(), value, traits);
    return value;
}

bool isClassPrototype(Env env, Atom value, BuiltinClassId type)
{
    OxmObject* prototype = env.toplevel()->getBuiltinClass(type)->prototype();
    // A class with no prototype object matches nothing.
    return prototype && value == prototype->atom();
}

void throwIncompatibleReceiver(Env env, const Literal& method)
{
    env.toplevel()->throwTypeError(kIncompatibleReceiver, literal(env, method));
}

bool bugzilla(Env env, int32_t n) { return env.toplevel()->bugzilla(n); }

} // namespace qorex::script
