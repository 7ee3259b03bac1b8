#include "net/script/bridge/OxmBridgeObject.h"

#include "base/vmpi/VMPIAlloc.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/script/LegacyPeers.h"
#include "legacy/script/OxmValueConversion.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/telemetry/Telemetry.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kUnableToInvokeCallback = 2095;
constexpr size_t kStackArguments = OxmBridgeObject::kStackArgumentBytes / sizeof(Atom);

// Runs 'work' with a buffer of 'count' atoms: on the machine stack when it
// fits kStackArgumentBytes, else on the collector's temporary stack
// (released when 'work' returns or throws). Both are scanned.
template<class Work> Atom withArgumentBuffer(KKgc::GC* gc, uint32_t count, Work work)
{
    if (count <= kStackArguments) {
        Atom onStack[kStackArguments];
        return work(onStack);
    }
    ArgumentBlock block(gc, int32_t(count));
    return work(block.argv());
}

Atom internedName(OxmCore* core, const char* name) { return core->strings().internStringLatin1(name)->toAtom(); }

// The owner's context made current for the player and the legacy heap
// while the peer works, the callers' put back after (also on a throw).
// Nothing changes without an owner context.
class OwnerContextScope {
public:
    OwnerContextScope(PlayerOxmCore* core, SecurityContext* owner)
        : m_heap(core->legacyGlobals().heap()), m_saved(m_heap.currentSecurityContext())
    {
        CorePlayer* player = core->corePlayer();
        if (!owner || !player)
            return;
        m_security.emplace(securityOf(*player), owner);
        m_heap.setCurrentSecurityContext(owner);
    }
    ~OwnerContextScope() { m_heap.setCurrentSecurityContext(m_saved); }
    OwnerContextScope(const OwnerContextScope&) = delete;
    OwnerContextScope& operator=(const OwnerContextScope&) = delete;

private:
    legacy::ScriptHeap& m_heap;
    const void* m_saved;
    std::optional<SecurityContextScope> m_security;
};

} // namespace

OxmBridgeObject::OxmBridgeObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate)
{
    m_ownerContext = callerSecurityContext(static_cast<PlayerToplevel*>(toplevel()));
}

OxmBridgeObject::~OxmBridgeObject() = default;

bool OxmBridgeObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_ownerContext.get());
    return false;
}

legacy::OxmBridge OxmBridgeObject::valueBridge()
{
    LegacyGlobalObjects& globals = playerCore()->legacyGlobals();
    return legacy::OxmBridge {globals.heap(), toplevel(), globals.carriers()};
}

void OxmBridgeObject::attachPeer(legacy::ScriptObject* peer, int32_t nativeClassId)
{
    m_peer = peer;
    m_nativeClassId = peer ? nativeClassId : -1;
}

void OxmBridgeObject::releasePeer() { attachPeer(nullptr, -1); }

Atom OxmBridgeObject::invoke(uint32_t command, ArrayObject* args) { return invokeWithArgsArray(command, args); }

Atom OxmBridgeObject::invokeWithArgsArray(uint32_t command, OxmObject* args)
{
    const uint32_t count = args ? args->getLengthProperty() : 0;
    if (count >= kMaxArguments)
        VMPI_signalObjectTooLarge();
    return withArgumentBuffer(core()->gc(), count, [&](Atom* values) {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = args->getUintProperty(i);
        return invokeArguments(command, values, count);
    });
}

Atom OxmBridgeObject::invokeArguments(uint32_t command, const Atom* args, uint32_t count)
{
    if (m_peer.get() && !m_handler)
        return invokePeer(command, args, count, nullptr);
    CommandHandler* handler = m_handler ? m_handler : ownCommands();
    return handler ? handler->runCommand(toplevel(), command, args, count) : kUndefinedAtom;
}

Atom OxmBridgeObject::invokeWithLegacyLast(uint32_t command, const Atom* args, uint32_t count, const legacy::ScriptAtom& legacyLast)
{
    if (!m_peer.get() || m_handler || count == 0 || legacyLast.isUndefined())
        return invokeArguments(command, args, count);
    return invokePeer(command, args, count, &legacyLast);
}

Atom OxmBridgeObject::invokePeer(uint32_t command, const Atom* args, uint32_t count, const legacy::ScriptAtom* legacyLast)
{
    LegacyGlobalObjects& globals = playerCore()->legacyGlobals();
    legacy::ScriptHeap& heap = globals.heap();
    const OwnerContextScope owner(playerCore(), ownerContext());
    const legacy::OxmBridge bridge = valueBridge();
    const legacy::ScriptAtom made = legacy::legacyMethodFunction(heap, globals.table(), uint32_t(m_nativeClassId), command);
    const legacy::ScriptObjectRoot function(made.objectValue());
    if (!function.get())
        return kUndefinedAtom;
    std::vector<legacy::ScriptAtom> converted;
    converted.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        converted.push_back(legacyLast && i + 1 == count ? *legacyLast : peerArgument(command, i, args[i]));
    // The peer stays while its function runs, whatever the call does to this object.
    const legacy::ScriptObjectRoot peer(m_peer.get());
    legacy::ScriptAtom result;
    globals.callPath().callFunction(function.get(), peer.get(), converted, result);
    globals.callPath().runPendingActions();
    return legacy::convertScriptAtomToOxmAtom(bridge, result);
}

legacy::ScriptAtom OxmBridgeObject::peerArgument(uint32_t, uint32_t, Atom value)
{
    return legacy::convertOxmAtomToScriptAtom(valueBridge(), value);
}

void OxmBridgeObject::setPeerMember(std::string_view name, Atom value)
{
    if (!m_peer.get())
        return;
    const OwnerContextScope owner(playerCore(), ownerContext());
    m_peer.get()->setMemberByName(name, legacy::convertOxmAtomToScriptAtom(valueBridge(), value));
}

bool OxmBridgeObject::callCore(legacy::NativeHandler& dispatcher, uint32_t command, std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& out,
    void* bridged)
{
    out.setUndefined();
    if (!m_peer.get())
        return false;
    const OwnerContextScope owner(playerCore(), ownerContext());
    const legacy::ScriptObjectRoot peer(m_peer.get());
    legacy::NativeCall call {playerCore()->legacyGlobals().heap(), peer.get(), int32_t(command), args, out};
    call.bridged = bridged;
    dispatcher.call(call);
    return true;
}

bool OxmBridgeObject::bridgeCallback(String* name, std::span<const legacy::ScriptAtom> args, OxmObject* target, legacy::ScriptAtom* out)
{
    if (out)
        out->setUndefined();
    OxmObject* receiver = target ? target : this;
    OxmCore* vm = core();
    const legacy::OxmBridge bridge = valueBridge();
    ExceptionFrame frame(vm);
    try {
        // Declared methods count as well as dynamic members.
        Toplevel* top = toplevel();
        const Multiname property(top->newestPublicNamespace(), vm->strings().internString(name));
        DispatchTable* table = top->vtableOf(receiver->atom());
        if (!top->hasProperty(receiver->atom(), property, table))
            return false;
        const Atom function = top->getProperty(receiver->atom(), property, table);
        if (function == kUndefinedAtom)
            return false;
        if (!isObjectAtom(function))
            toplevel()->throwTypeError(kNotAFunction, name);
        const uint32_t count = uint32_t(args.size());
        const Atom result = withArgumentBuffer(vm->gc(), count + 1, [&](Atom* argv) {
            argv[0] = receiver->atom();
            for (uint32_t i = 0; i < count; ++i)
                argv[i + 1] = legacy::convertScriptAtomToOxmAtom(bridge, args[i]);
            TelemetrySpan span(vm->telemetry(), ".as.avmbridgecallback");
            return atomPointer<OxmObject>(function)->call(int32_t(count), argv);
        });
        if (out)
            *out = legacy::convertOxmAtomToScriptAtom(bridge, result);
        return true;
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    Exception* thrown = vm->errors().pendingException();
    vm->errors().clearPendingException();
    EventDispatcherObject* dispatcher = EventDispatcherObject::asDispatcher(receiver);
    if (!dispatcher) {
        reportUncaught(thrown);
        return false;
    }
    dispatchAsyncErrorEvent(dispatcher, vm->strings().internStringLatin1("asyncError"), false, false, kUnableToInvokeCallback, name,
        thrown ? thrown->atom() : kUndefinedAtom);
    return false;
}

bool OxmBridgeObject::dispatchNetStatus(const NetStatus& status, bool cancelable)
{
    OxmCore* vm = core();
    ExceptionFrame frame(vm);
    try {
        OxmObject* info;
        if (status.info) {
            const Atom value = legacy::convertScriptAtomToOxmAtom(valueBridge(), *status.info);
            if (!isObjectAtom(value))
                return false;
            info = atomPointer<OxmObject>(value);
        } else {
            info = ClassClosure::newInstanceObject(toplevel()->getBuiltinClass(BuiltinClassId::Object));
            info->setAtomProperty(internedName(vm, "code"), vm->strings().internStringLatin1(status.code ? status.code : "")->toAtom());
            info->setAtomProperty(internedName(vm, "level"), vm->strings().internStringLatin1(status.level ? status.level : "")->toAtom());
            for (const auto& [name, value] : status.members)
                info->setAtomProperty(internedName(vm, name), value);
            if (status.description)
                info->setAtomProperty(internedName(vm, "description"), vm->strings().newStringUTF8(status.description)->toAtom());
            if (status.details != kUndefinedAtom)
                info->setAtomProperty(internedName(vm, "details"), status.details);
        }
        return dispatchNetStatusEvent(this, vm->strings().internStringLatin1("netStatus"), false, cancelable, info);
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    Exception* thrown = vm->errors().pendingException();
    vm->errors().clearPendingException();
    reportUncaught(thrown);
    return false;
}

} // namespace coreplayer
