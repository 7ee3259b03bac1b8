/*
 * Passes calls between movies through the one message slot of a shared block. A connect puts a
 * qualified name into the block and keeps the object in a local list, while a send writes its
 * message at once but only queues it. The tick moves both on: it copies a message for a local
 * listener out of the slot, checks the sender and calls the method, then posts the front of the
 * queue and reports the outcome. Script runs only with the lock released, since it may call back
 * into connect, send or close.
 */
#include "net/script/localconnection/LocalConnectionManager.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "net/realtime/localconnection/LocalConnectionBlock.h"
#include "net/realtime/localconnection/SharedMemoryTransport.h"
#include "player/core/url/UrlText.h"

#include <algorithm>
#include <optional>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using realtime::LocalConnectionBlock;

namespace {

// The transport's lock for one walk of the block.
class HeldBlock {
public:
    // A transport without a block is not locked at all, so taken() is false for a missing block as
    // well as for a failed lock. Test taken() before using ->, which gives null in both cases.
    explicit HeldBlock(realtime::SharedMemoryTransport& transport)
        : m_transport(transport)
        , m_taken(transport.block() && transport.lock() != 0)
        , m_block(static_cast<uint8_t*>(transport.block()))
    {
    }
    ~HeldBlock()
    {
        if (m_taken)
            m_transport.unlock();
    }
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;
    // Null when the lock was not taken.
    LocalConnectionBlock* operator->() { return m_taken ? &m_block : nullptr; }
    bool taken() const { return m_taken; }

private:
    realtime::SharedMemoryTransport& m_transport;
    bool m_taken;
    LocalConnectionBlock m_block;
};

// Methods of the class itself, which a message may not name.
bool isOwnMethod(const std::string& method)
{
    // The comparison ignores case, so "ONSTATUS" is refused like "onStatus".
    for (const char* own : {"connect", "send", "close", "domain", "allowDomain", "allowInsecureDomain", "onStatus"}) {
        if (equalsNoCase(method, own))
            return true;
    }
    return false;
}

} // namespace

LocalConnectionManager::LocalConnectionManager(realtime::SharedMemoryTransport& transport, legacy::ScriptHeap& heap, DomainOfUrl domainOf)
    : m_transport(transport)
    , m_heap(heap)
    , m_domainOf(std::move(domainOf))
{
}

LocalConnectionManager::~LocalConnectionManager()
{
    // Each removal takes the lock anew, so the transport must outlive the manager.
    for (const std::unique_ptr<Listener>& listener : m_listeners)
        removeName(listener->name, listener->party.sandboxType);
}

std::optional<std::string> LocalConnectionManager::qualifiedName(const std::string& name, const LocalConnectionParty& party, bool forSend)
{
    // The underscore test comes first, so "_chat" works even for a movie without a domain. When
    // sending, "c.example:chat" passes unchanged and so can name a listener of another domain.
    if (name.starts_with('_') || (forSend && name.find(':') != std::string::npos))
        return name;
    if (party.domain.empty())
        return std::nullopt;
    return party.domain + ":" + name;
}

bool LocalConnectionManager::connect(ScriptObject* object, const std::string& name, const LocalConnectionParty& party)
{
    if (!object || name.empty() || name.find(':') != std::string::npos)
        return false;
    const std::optional<std::string> qualified = qualifiedName(name, party, false);
    if (!qualified)
        return false;
    // One object holds at most one name, because close looks a listener up by its object and
    // removes a single entry.
    if (std::any_of(m_listeners.begin(), m_listeners.end(), [&](const auto& listener) { return listener->object.get() == object; }))
        return false;
    {
        // The name enters the block before the object is listed, so a refused name leaves the
        // local list as it was. The party kept with the listener supplies the same sandbox type to
        // removeName later.
        HeldBlock block(m_transport);
        if (!block.taken() || !block->addName(*qualified, party.sandboxType, party.sandboxType, kListenerVersion))
            return false;
    }
    m_listeners.insert(m_listeners.begin(), std::make_unique<Listener>(Listener {legacy::ScriptObjectRoot(object), *qualified, party}));
    return true;
}

bool LocalConnectionManager::removeName(const std::string& name, int sandboxType)
{
    HeldBlock block(m_transport);
    return block.taken() && block->removeName(name, sandboxType);
}

bool LocalConnectionManager::close(ScriptObject* object)
{
    auto found = std::find_if(m_listeners.begin(), m_listeners.end(), [&](const auto& listener) { return listener->object.get() == object; });
    if (found == m_listeners.end())
        return false;
    // Moving the listener out keeps its name usable after the erase. The result is that of the
    // block's removal, so it is also false when the lock was not taken, although the object has
    // left the list by then.
    std::unique_ptr<Listener> listener = std::move(*found);
    m_listeners.erase(found);
    return removeName(listener->name, listener->party.sandboxType);
}

bool LocalConnectionManager::send(ScriptObject* sender, const LocalConnectionParty& party, const std::string& name, const std::string& method,
    std::span<const ScriptAtom> arguments)
{
    if (name.empty() || method.empty() || party.domain.empty() || isOwnMethod(method))
        return false;
    const std::optional<std::string> target = qualifiedName(name, party, true);
    if (!target)
        return false;
    int version = 0;
    {
        HeldBlock block(m_transport);
        if (!block.taken())
            return false;
        // The listener's version decides the layout of the message, so it is needed before any
        // byte is written. The queued message keeps it for the later post.
        version = block->listenerVersion(*target, party.sandboxType);
    }
    std::vector<uint8_t> bytes = writeLocalConnectionMessage(m_heap, *target, party, version, method, arguments);
    if (bytes.empty() || bytes.size() > kMaxMessageBytes)
        return false;
    m_queue.push_back(Message {legacy::ScriptObjectRoot(sender), party, version, std::move(bytes)});
    return true;
}

void LocalConnectionManager::service()
{
    if (m_listeners.empty() && m_queue.empty())
        return;
    // The receiver's object and party are copied: its method may close it.
    legacy::ScriptObjectRoot receiver;
    LocalConnectionParty receiverParty;
    std::vector<uint8_t> copy;
    {
        HeldBlock block(m_transport);
        if (!block.taken())
            return;
        m_transport.checkStaleMessage();
        // A message that matches no listener here, or whose target name cannot be read, stays in
        // the slot, as it may be meant for another player.
        if (const uint32_t length = block->messageLength()) {
            if (std::optional<std::string> target = block->targetName(kMaxTargetName)) {
                for (const std::unique_ptr<Listener>& listener : m_listeners) {
                    if (equalsNoCase(listener->name, *target)) {
                        receiver = legacy::ScriptObjectRoot(listener->object.get());
                        receiverParty = listener->party;
                        const uint8_t* at = block->bytes + LocalConnectionBlock::kMessageOffset;
                        // The copy must come before the clearing, and it lets the message be
                        // handled after this scope, when the lock is free.
                        copy.assign(at, at + length);
                        block->clearMessage();
                        break;
                    }
                }
            }
        }
    }
    if (receiver.get())
        deliver(receiver.get(), receiverParty, copy);
    if (m_queue.empty())
        return;
    // The front is read only after deliver, whose script may have queued more at the back. One
    // call posts at most one message, so three queued messages take at least three ticks.
    const Message& next = m_queue.front();
    using Post = realtime::SharedMemoryTransport::Post;
    const Post post = m_transport.postMessage(next.bytes.data(), next.bytes.size(), next.party.contentVersion, next.version, next.party.sandboxType);
    // A busy slot: the message waits for the next tick.
    if (post == Post::Failed)
        return;
    // The message leaves the queue before onStatus runs, because that handler may call send and
    // change the queue.
    Message sent = std::move(m_queue.front());
    m_queue.pop_front();
    reportStatus(sent, post == Post::Pending);
}

void LocalConnectionManager::deliver(ScriptObject* object, const LocalConnectionParty& party, const std::vector<uint8_t>& bytes)
{
    size_t argumentsAt = 0;
    const std::optional<LocalConnectionHeader> header = readLocalConnectionHeader(m_heap, bytes.data(), bytes.size(), argumentsAt);
    if (!object || !header)
        return;
    legacy::ScriptObjectRoot hold(object);
    const LocalConnectionCheck check = chooseLocalConnectionCheck(*header, party, m_domainOf);
    std::optional<bool> answer;
    ScriptAtom result;
    const ScriptAtom domain[] = {m_heap.string(check.domain)};
    // An object without the method leaves 'answer' empty, which differs from false: false refuses
    // the sender, while empty leaves the decision to the sandbox and domain rules.
    if (legacy::callMethod(object, check.method, domain, result))
        answer = legacy::atomToBoolean(result, m_heap.rules());
    if (!localConnectionSenderAllowed(*header, party, check, answer))
        return;
    const std::vector<ScriptAtom> arguments = readLocalConnectionArguments(m_heap, bytes.data() + argumentsAt, bytes.size() - argumentsAt);
    legacy::callMethod(object, header->method, arguments, result);
}

void LocalConnectionManager::reportStatus(const Message& message, bool delivered)
{
    ScriptObject* sender = message.sender.get();
    if (!sender)
        return;
    ScriptObject* info = m_heap.makeObject();
    legacy::ScriptObjectRoot hold(info);
    info->setMemberByName("level", m_heap.string(delivered ? "status" : "error"));
    const ScriptAtom argument[] = {ScriptAtom::object(info)};
    legacy::callListener(sender, "onStatus", argument);
}

} // namespace coreplayer
