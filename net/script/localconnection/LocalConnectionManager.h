#pragma once
// One player's side of LocalConnection over one shared block (the
// machine-wide or the per-user one): the local listeners (script objects
// that connected, with their qualified names in the block), the queue of
// messages to send, and the per-tick service that picks up a message
// addressed to one of its listeners, checks its sender, calls the method
// and posts the next queued message, one at a time, telling its sender's
// "onStatus" whether a listener had it ("status") or not ("error").
//
// Names: a name starting with '_' is kept as it is; any other is qualified
// with the movie's domain by the old rules and ':' ("chat" from
// a.b.example is "b.example:chat"). Listeners hold their objects until
// close or the manager goes, which removes every name it added. When the
// block's lock cannot be taken, connect answers false: a name no sender
// could find is not reported as listening.
//
// Player thread only; the block is shared with other players and guarded
// by the transport's lock.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "net/script/localconnection/LocalConnectionMessage.h"
#include "net/script/localconnection/LocalConnectionSenderCheck.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace legacy {
class ScriptHeap;
class ScriptObject;
}
namespace realtime { class SharedMemoryTransport; }

namespace coreplayer {

class LocalConnectionManager {
public:
    // The most bytes of one message.
    static constexpr size_t kMaxMessageBytes = 40960;
    // The version this player's listeners advertise.
    static constexpr char kListenerVersion = '3';
    // The longest target name matched against the listeners.
    static constexpr size_t kMaxTargetName = 1024;

    // 'transport' has its block attached (a manager without one refuses
    // everything); 'domainOf' gives the old-rules domain of a URL.
    LocalConnectionManager(realtime::SharedMemoryTransport& transport, legacy::ScriptHeap& heap, DomainOfUrl domainOf);
    // Every listener's name leaves the block; the queue is dropped.
    ~LocalConnectionManager();
    LocalConnectionManager(const LocalConnectionManager&) = delete;
    LocalConnectionManager& operator=(const LocalConnectionManager&) = delete;

    // The name a movie of 'party' listens on or sends to for 'name' (none
    // when it needs a domain and the movie has none). 'forSend': a name
    // with ':' is already qualified.
    static std::optional<std::string> qualifiedName(const std::string& name, const LocalConnectionParty& party, bool forSend);

    // connect(name) of 'object': false for an empty name or one with ':',
    // a movie without a domain, an object listening already, a name taken
    // or a block that cannot be locked or is full.
    bool connect(legacy::ScriptObject* object, const std::string& name, const LocalConnectionParty& party);
    // close of 'object': its name leaves the block; false when it had none.
    bool close(legacy::ScriptObject* object);
    // send(name, method, args...) from 'sender': false for an empty name,
    // method or domain, a method of the class's own, or a message over
    // kMaxMessageBytes; else queued.
    bool send(legacy::ScriptObject* sender, const LocalConnectionParty& party, const std::string& name, const std::string& method,
        std::span<const legacy::ScriptAtom> arguments);
    // The player's tick: stale messages go, a message for a listener here
    // is delivered, the next queued message is posted.
    void service();

    size_t listenerCount() const { return m_listeners.size(); }
    size_t queuedMessages() const { return m_queue.size(); }

private:
    struct Listener {
        legacy::ScriptObjectRoot object;
        std::string name;
        LocalConnectionParty party;
    };
    struct Message {
        legacy::ScriptObjectRoot sender;
        LocalConnectionParty party;
        int version = 0;
        std::vector<uint8_t> bytes;
    };

    void deliver(legacy::ScriptObject* object, const LocalConnectionParty& party, const std::vector<uint8_t>& bytes);
    void reportStatus(const Message& message, bool delivered);
    bool removeName(const std::string& name, int sandboxType);

    realtime::SharedMemoryTransport& m_transport;
    legacy::ScriptHeap& m_heap;
    DomainOfUrl m_domainOf;
    std::vector<std::unique_ptr<Listener>> m_listeners;   // newest first
    std::deque<Message> m_queue;
};

} // namespace coreplayer
