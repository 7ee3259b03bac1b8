/*
 * Gives script objects the LocalConnection methods on top of two managers, one machine-wide and
 * one per-user, each working over its own shared-memory transport. Constructing an object attaches
 * a Record that says which manager it speaks through; connect and send create that manager on
 * demand, while close and service only use one that exists. The first connect, send or close that
 * reaches its manager lookup fixes the choice for that object. The owner must call service
 * regularly for the managers to do their periodic work.
 */
#include "net/script/localconnection/LegacyLocalConnectionClass.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "net/realtime/localconnection/SharedMemoryTransport.h"

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// The class's managers, which the objects' records reach weakly.
struct LegacyLocalConnectionClass::State {
    // The manager holds a reference to the transport. Declared second, it is destroyed first.
    struct Kind {
        std::unique_ptr<realtime::SharedMemoryTransport> transport;
        std::unique_ptr<LocalConnectionManager> manager;
    };

    State(legacy::ScriptHeap& heap, TransportFactory transports, CallerOf callerOf, DomainOfUrl domainOf)
        : heap(heap)
        , transports(std::move(transports))
        , callerOf(std::move(callerOf))
        , domainOf(std::move(domainOf))
    {
    }
    // Managers first: they give their names back through their transports.
    ~State()
    {
        for (Kind& kind : kinds)
            kind.manager.reset();
    }

    LocalConnectionManager* manager(bool perUser, bool create)
    {
        Kind& kind = kinds[perUser ? 1 : 0];
        // Creation is tried only on demand. If the transport or its block is not available the
        // manager stays null, and the next call with create set tries again with a new transport.
        if (!kind.manager && create && transports) {
            kind.transport = transports(perUser);
            if (kind.transport && kind.transport->block())
                kind.manager = std::make_unique<LocalConnectionManager>(*kind.transport, heap, domainOf);
        }
        return kind.manager.get();
    }

    legacy::ScriptHeap& heap;
    TransportFactory transports;
    CallerOf callerOf;
    DomainOfUrl domainOf;
    Kind kinds[2];   // machine-wide, per-user
};

namespace {

// The native record of one LocalConnection object.
struct Record {
    // Weak, so that a script object that lives longer than the class does not keep the managers
    // alive.
    std::weak_ptr<LegacyLocalConnectionClass::State> state;
    bool perUser = false;
    // Once set this is never cleared, not even by a close, so perUser can no longer change.
    bool used = false;
    bool connected = false;
};

// The script object owns its Record through a raw pointer, and this destructor callback is what
// frees it.
void recordGone(ScriptObject*, void* data) { delete static_cast<Record*>(data); }

// The kind must be checked before the cast, as the native data of another kind of object is not a
// Record.
Record* recordOf(ScriptObject* object)
{
    return object && object->kind() == LegacyLocalConnectionClass::kKind ? static_cast<Record*>(object->nativeData()) : nullptr;
}

} // namespace

LegacyLocalConnectionClass::LegacyLocalConnectionClass(legacy::ScriptHeap& heap, TransportFactory transports, CallerOf callerOf, DomainOfUrl domainOf)
    : m_state(std::make_shared<State>(heap, std::move(transports), std::move(callerOf), std::move(domainOf)))
{
}

LegacyLocalConnectionClass::~LegacyLocalConnectionClass() = default;

LocalConnectionManager* LegacyLocalConnectionClass::manager(bool perUser, bool create) { return m_state->manager(perUser, create); }

void LegacyLocalConnectionClass::service()
{
    service(false);
    service(true);
}

void LegacyLocalConnectionClass::service(bool perUser)
{
    // Passing false for create keeps servicing from setting up shared memory that no object has
    // asked for.
    if (LocalConnectionManager* manager = m_state->manager(perUser, false))
        manager->service();
}

void LegacyLocalConnectionClass::call(legacy::NativeCall& call)
{
    ScriptObject* self = call.thisObject;
    if (call.id == kConstruct) {
        // Only a plain object is taken over, because setting the kind and native data would
        // replace those of an object that already has its own.
        if (!call.isConstruct || !self || !self->isPlainObject())
            return;
        self->setKind(kKind);
        self->setNativeData(new Record {m_state, false, false, false});
        self->setNativeDataDestructor(recordGone);
        return;
    }
    Record* record = recordOf(self);
    if (!record)
        return;
    State& state = *m_state;
    const legacy::ConversionRules rules = call.heap.rules();
    // Asked for once per call, so the checks and the manager see the same caller. Without a
    // callback a default one is used.
    const LocalConnectionCaller caller = state.callerOf ? state.callerOf() : LocalConnectionCaller {};
    switch (call.id) {
    case kConnect: {
        call.result = ScriptAtom::boolean(false);
        const ScriptAtom name = call.arg(0);
        // The name must already be a string: a number is refused here, whereas send converts its
        // first two arguments.
        if (call.args.empty() || caller.networkingDisabled || !name.isString())
            return;
        LocalConnectionManager* manager = state.manager(record->perUser, true);
        // Marked even if the connect then fails, but not by the refusals above, after which
        // perUser may still be changed.
        record->used = true;
        if (manager && manager->connect(self, std::string(name.stringValue()), caller.party)) {
            record->connected = true;
            call.result = ScriptAtom::boolean(true);
        }
        return;
    }
    case kSend: {
        call.result = ScriptAtom::boolean(false);
        if (call.args.size() < 2 || caller.networkingDisabled)
            return;
        LocalConnectionManager* manager = state.manager(record->perUser, true);
        record->used = true;
        if (manager) {
            // The first two arguments are converted to text and the rest are passed on as they
            // are: a call with five arguments forwards three.
            const bool queued = manager->send(self, caller.party, legacy::atomToCString(call.args[0], rules),
                legacy::atomToCString(call.args[1], rules), call.args.subspan(2));
            call.result = ScriptAtom::boolean(queued);
        }
        return;
    }
    case kClose: {
        // Closing never creates a manager; if there is none the result is false, yet the object
        // still counts as used.
        LocalConnectionManager* manager = state.manager(record->perUser, false);
        record->used = true;
        const bool closed = manager && manager->close(self);
        if (closed)
            record->connected = false;
        call.result = ScriptAtom::boolean(closed);
        return;
    }
    case kDomain:
        call.result = call.heap.string(caller.party.exactDomains ? caller.party.exactDomain : caller.party.domain);
        return;
    case kGetPerUser:
        call.result = ScriptAtom::boolean(record->perUser);
        return;
    case kSetPerUser:
        // The block an object speaks through is fixed once it was used.
        if (!record->used)
            record->perUser = legacy::atomToBoolean(call.arg(0), rules);
        return;
    default:
        return;
    }
}

} // namespace coreplayer
