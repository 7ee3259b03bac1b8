#pragma once
// The natives of the legacy LocalConnection class (class 2200): the
// constructor gives a plain object the LocalConnection kind and a record
// (per-user flag, used, connected); connect, send, close and domain, and
// the per-user flag's getter and setter (which refuses a change once the
// object connected or sent). Each object speaks through the manager of the
// machine-wide or the per-user block, made on first use from the
// transports the owner opens; the owner's tick runs both managers.
//
// A listening object stays alive until it closes or this class goes (the
// managers give every name back then). A record that outlives the class
// only forgets it.

#include "legacy/objects/NativeCalls.h"
#include "net/script/localconnection/LocalConnectionManager.h"

#include <functional>
#include <memory>

namespace legacy { class ScriptHeap; }
namespace realtime { class SharedMemoryTransport; }

namespace coreplayer {

// What a call tells of the movie making it.
struct LocalConnectionCaller {
    LocalConnectionParty party;
    // The player's networking is fully disabled.
    bool networkingDisabled = false;
};

class LegacyLocalConnectionClass final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 2200;
    static constexpr uint8_t kKind = 46;
    enum Native : int32_t { kConstruct = 0, kConnect, kSend, kClose, kDomain, kGetPerUser, kSetPerUser };

    // A transport with its block for the per-user or the machine-wide kind
    // (null: none can be opened).
    using TransportFactory = std::function<std::unique_ptr<realtime::SharedMemoryTransport>(bool perUser)>;
    using CallerOf = std::function<LocalConnectionCaller()>;

    LegacyLocalConnectionClass(legacy::ScriptHeap& heap, TransportFactory transports, CallerOf callerOf, DomainOfUrl domainOf);
    ~LegacyLocalConnectionClass();
    LegacyLocalConnectionClass(const LegacyLocalConnectionClass&) = delete;
    LegacyLocalConnectionClass& operator=(const LegacyLocalConnectionClass&) = delete;

    void call(legacy::NativeCall& call) override;
    // The player's tick: the machine-wide manager, then the per-user one.
    void service();
    // One kind's manager, when made.
    void service(bool perUser);
    // The manager of a kind; made (with its transport) when 'create' is
    // set; null without one or when its transport has no block.
    LocalConnectionManager* manager(bool perUser, bool create);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace coreplayer
