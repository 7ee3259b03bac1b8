#pragma once
// The native base of the network script classes (NetConnection, NetStream,
// NetGroup, SharedObject): the bridge between a VM object and the work done
// for it, by a legacy peer object of the matching legacy class or, for a
// class whose dispatcher is native code of this player, by that
// dispatcher.
//
// Numbered commands of the compiled methods arrive through the private
// natives invoke (the rest arguments) and invokeWithArgsArray (an Array's
// elements). With a peer, the legacy native function (native class id,
// command) runs on the peer with the arguments converted to legacy values,
// the actions it queued run, and its result comes back converted; without
// one, the command goes to the object's command handler (a test's, else
// the class's own), and without either it answers undefined. Argument
// buffers of up to kStackArgumentBytes are taken from the machine stack,
// larger ones from the collector's temporary stack and released on every
// path, a throw included.
//
// The other way, the core calls script methods of the object through
// bridgeCallback (a throw becomes an "asyncError" event, error 2095) and
// raises "netStatus" events through dispatchNetStatus.
//
// The object keeps the security context of the code that made it (its
// owner's). Everything run on the peer (invoke's legacy functions,
// setPeerMember, callCore) runs under that context, as the player's
// current context and the legacy heap's, whoever calls.
//
// Main thread only.

#include "gc/barriers/GCMember.h"
#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/script/OxmValueConversion.h"
#include "net/script/requests/CommandHandler.h"
#include "player/events/dispatcher/EventDispatcherObject.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace legacy {
class NativeHandler;
class ScriptObject;
}

namespace qorex {
class ArrayObject;
class String;
}

namespace coreplayer {

class SecurityContext;

class OxmBridgeObject : public EventDispatcherObject {
public:
    // The largest argument buffer taken from the machine stack.
    static constexpr size_t kStackArgumentBytes = 4000;
    // Arrays this long or longer are refused as too large an object.
    static constexpr uint32_t kMaxArguments = uint32_t(1) << 30;

    OxmBridgeObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~OxmBridgeObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    qorex::Atom invoke(uint32_t command, qorex::ArrayObject* args);
    qorex::Atom invokeWithArgsArray(uint32_t command, qorex::OxmObject* args);

    // The natives' work with 'count' arguments at 'args'.
    qorex::Atom invokeArguments(uint32_t command, const qorex::Atom* args, uint32_t count);
    // As invokeArguments, with the last argument replaced by 'legacyLast'
    // unconverted when that is not undefined (there must be one).
    qorex::Atom invokeWithLegacyLast(uint32_t command, const qorex::Atom* args, uint32_t count, const legacy::ScriptAtom& legacyLast);
    // Sets member 'name' of the peer to 'value' converted; nothing without a peer.
    void setPeerMember(std::string_view name, qorex::Atom value);
    // Runs 'dispatcher' (a legacy class's native handler) directly for
    // 'command' on the peer with 'args' ('bridged' handed to it as the
    // call's bridged object); its result goes to 'out'. False without a peer.
    bool callCore(legacy::NativeHandler& dispatcher, uint32_t command, std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& out,
        void* bridged = nullptr);

    // Calls the public method 'name' of 'target' (null: this object) with
    // 'args' converted; its result, converted, goes to 'out' when given
    // (undefined otherwise). False when the target has no such property,
    // or when the call threw: then an "asyncError" event with error 2095
    // carrying the thrown error was raised on the target.
    // A class may choose another target (NetConnection: its client).
    virtual bool bridgeCallback(qorex::String* name, std::span<const legacy::ScriptAtom> args, qorex::OxmObject* target = nullptr,
        legacy::ScriptAtom* out = nullptr);

    // What a "netStatus" event tells: an info value given as a legacy value
    // (used as it is, converted), or an info object built of code and
    // level, then 'members' in order, then description and details when
    // given.
    struct NetStatus {
        const char* code = nullptr;
        const char* level = nullptr;
        const char* description = nullptr;
        qorex::Atom details = qorex::kUndefinedAtom;
        const legacy::ScriptAtom* info = nullptr;
        std::initializer_list<std::pair<const char*, qorex::Atom>> members = {};
    };
    // Raises the event (not bubbling); the dispatcher's result. False and no
    // event when a given info value is no object; an error while the event
    // is made or dispatched is reported as uncaught and gives false.
    bool dispatchNetStatus(const NetStatus& status, bool cancelable = false);

    // How values cross between this object and the legacy engine: the
    // player's legacy heap, this object's toplevel and the player's
    // carriers.
    legacy::OxmBridge valueBridge();

    // ---- The peer ----
    void attachPeer(legacy::ScriptObject* peer, int32_t nativeClassId);
    void releasePeer();
    legacy::ScriptObject* peer() const { return m_peer.get(); }
    int32_t nativeClassId() const { return m_nativeClassId; }
    // The security context of the code that made the object; null when no
    // movie code ran then.
    SecurityContext* ownerContext() const { return m_ownerContext.get(); }
    void setOwnerContext(SecurityContext* context) { m_ownerContext = context; }

    // Test seam: commands go to 'handler' (not owned) in place of the peer
    // or the class's own dispatcher; null: back to those.
    void setCommandHandler(CommandHandler* handler) { m_handler = handler; }

protected:
    // The class's own dispatcher of commands without a peer; none here.
    virtual CommandHandler* ownCommands() { return nullptr; }
    // Argument 'index' of 'command' as the peer's function gets it: the
    // value converted (a class may keep some as they are).
    virtual legacy::ScriptAtom peerArgument(uint32_t command, uint32_t index, qorex::Atom value);

private:
    qorex::Atom invokePeer(uint32_t command, const qorex::Atom* args, uint32_t count, const legacy::ScriptAtom* legacyLast);

    legacy::ScriptObjectRoot m_peer;
    KKgc::GCMember<SecurityContext> m_ownerContext;
    int32_t m_nativeClassId = -1;
    CommandHandler* m_handler = nullptr;
};

} // namespace coreplayer
