/*
 * Implements the legacy script XML socket: a connect asks the policy question, an allowed one gets
 * a stream, and the stream's reports become onConnect, onData and onClose calls. Each attempt has
 * its own LegacySocketLink, owned by m_links and referenced from the script object as native data.
 * An object can connect again while an older attempt is still winding down, so reports and answers
 * count only while the object still points at that link. A deadline in m_timeouts runs beside the
 * attempt and cuts it off when it passes. The async manager owns the streams; links hold them as
 * plain pointers.
 */
#include "net/script/xmlsocket/LegacyXMLSocket.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/vmpi/VMPIAlloc.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "net/address/IPAddress.h"
#include "net/script/xmlsocket/XMLSocketStream.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlText.h"

#include <algorithm>
#include <array>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// One connect of a legacy XML socket: the object (weakly), its pending
// policy question or its stream. It is the object's native data while it
// is the object's connect; the stream reports to it.
class LegacySocketLink final : public XMLSocketOwner, public std::enable_shared_from_this<LegacySocketLink> {
public:
    // Holds a handle and not the object itself, so a link does not keep its script object alive.
    LegacySocketLink(LegacyXMLSocketNatives& natives, ScriptObject& object)
        : m_natives(natives)
        , m_object(object.getHandle())
    {
    }

    ScriptObject* object() const { return m_object ? m_object->resolve() : nullptr; }
    // Neither a question nor a stream left: the natives may let it go.
    bool ended() const { return !pending && !stream; }
    // Nothing more reaches the object: the question's answer is dropped,
    // the stream detached.
    void forget()
    {
        // With the handle gone, object() and current() return null, so late reports stop there. No
        // question and no stream also makes ended() true, and the next dropEndedLinks() removes
        // the link.
        m_object = nullptr;
        pending = false;
        detachStream();
    }
    void detachStream()
    {
        // The member is cleared before detach(), so that code reached from that call finds no
        // stream on this link.
        if (XMLSocketStream* attached = stream) {
            stream = nullptr;
            attached->detach();
        }
    }

    void xmlSocketConnected(bool success) override;
    void xmlSocketData(const std::string& text) override;
    void xmlSocketClosed() override;
    void xmlSocketEnded() override;

    // True from startConnect() until policyDone() takes the answer; a second or late answer finds
    // it false.
    bool pending = false;
    // The host as the caller gave it, kept for a retry; printedHost is the address in its normal
    // form, or the same text when it is a name.
    std::string host;
    std::string printedHost;
    int32_t port = 0;
    // Set in policyDone(): the request's addressState when it carries a socket address, 3 for a
    // connect by host and port. A failure in mode 2 goes back to the policy step.
    int32_t connectMode = 0;
    XMLSocketStream* stream = nullptr;

private:
    // The object while the link is still its connect, else null.
    ScriptObject* current() const
    {
        ScriptObject* held = object();
        // After a new connect the native data is another link, so whatever the old stream still
        // reports is dropped.
        return held && held->nativeData() == this ? held : nullptr;
    }

    friend class LegacyXMLSocketNatives;
    LegacyXMLSocketNatives& m_natives;
    legacy::ScriptObjectHandle* m_object;
};

namespace {

// Run when a linked object is freed: its connect ends with it.
void linkedObjectDestroyed(ScriptObject*, void* data) { static_cast<LegacySocketLink*>(data)->forget(); }

SecurityContext* contextOf(const ScriptObject& object)
{
    return static_cast<SecurityContext*>(const_cast<void*>(object.securityContext()));
}

} // namespace

// ---- The link's stream reports ----

void LegacySocketLink::xmlSocketConnected(bool success)
{
    // The retry below reaches attach(), which erases ended links, this one included. 'host' is
    // passed on by reference from this very link, so it has to outlive the call.
    const auto keep = shared_from_this();
    ScriptObject* owner = current();
    if (!owner)
        return;
    if (!success && connectMode == 2) {
        // A cached address that no longer answers: the policy step again,
        // for the host by name.
        detachStream();
        // Nothing is reported for the failed address, and the deadline set in connect() goes on:
        // the retry gets only the time that is left.
        LegacyXMLSocketNatives::clearLink(*owner);
        if (SecurityContext* context = contextOf(*owner))
            m_natives.startConnect(*owner, *context, host, port, 1);
        return;
    }
    if (!m_natives.m_player.isResetting())
        m_natives.m_timeouts.report(*owner, success);
}

// Hands one message to the object's onData. The link is kept because the handler may close or
// reconnect the socket, which can remove it from m_links.
void LegacySocketLink::xmlSocketData(const std::string& text)
{
    const auto keep = shared_from_this();
    ScriptObject* owner = current();
    if (!owner || m_natives.m_player.isResetting())
        return;
    const ScriptAtom message = owner->heap().string(text);
    m_natives.callHandler(*owner, "onData", std::span<const ScriptAtom>(&message, 1));
}

// Only calls the handler. The object stays linked until xmlSocketEnded() or a close in the handler
// clears it.
void LegacySocketLink::xmlSocketClosed()
{
    const auto keep = shared_from_this();
    ScriptObject* owner = current();
    if (!owner || m_natives.m_player.isResetting())
        return;
    m_natives.callHandler(*owner, "onClose", {});
}

void LegacySocketLink::xmlSocketEnded()
{
    // The stream pointer must not be used after this report. The link stays in m_links until the
    // next dropEndedLinks(), so no reference to it breaks here.
    stream = nullptr;
    if (ScriptObject* owner = current())
        LegacyXMLSocketNatives::clearLink(*owner);
}

// ---- The natives ----

LegacyXMLSocketNatives::LegacyXMLSocketNatives(CorePlayer& player, legacy::NativeCallPath& path)
    : m_player(player)
    , m_path(path)
    , m_timeouts(
          [this](ScriptObject& object, bool success) {
              const ScriptAtom result = ScriptAtom::boolean(success);
              callHandler(object, "onConnect", std::span<const ScriptAtom>(&result, 1));
          },
          [this](ScriptObject& object) {
              // Past the deadline the question's answer and the stream count for nothing.
              if (LegacySocketLink* link = linkOf(object)) {
                  // forget() comes first, so a stream ending now finds no object and cannot call
                  // onClose after the failed connect.
                  link->forget();
                  clearLink(object);
              }
          })
{
    m_player.addEventListener(this);
}

LegacyXMLSocketNatives::~LegacyXMLSocketNatives()
{
    m_player.removeEventListener(this);
    // Script objects may outlive the natives. One still pointing at its link is made plain,
    // otherwise its native data and destructor callback would refer to a freed link.
    for (const auto& link : m_links) {
        if (ScriptObject* object = link->object(); object && object->nativeData() == link.get())
            clearLink(*object);
        link->forget();
    }
}

void LegacyXMLSocketNatives::call(legacy::NativeCall& call)
{
    ScriptObject* self = call.thisObject;
    if (!self)
        return;
    switch (call.id) {
    case kConnect:
        connect(call);
        return;
    case kSend:
        send(call);
        return;
    case kClose:
        close(*self);
        return;
    case kOnData:
        parseAndCallOnXML(call);
        return;
    default:
        // The constructor leaves the object plain: connect makes it a socket.
        return;
    }
}

// The link of an object, or null. The native data is only compared as an address with the links in
// m_links and never dereferenced, so an unknown pointer gives null.
LegacySocketLink* LegacyXMLSocketNatives::linkOf(ScriptObject& object) const
{
    if (object.kind() != kSocketKind && object.kind() != kPolicyPendingKind)
        return nullptr;
    for (const auto& link : m_links)
        if (link.get() == object.nativeData())
            return link.get();
    return nullptr;
}

// A fresh link has neither question nor stream and so counts as ended: the caller must set one of
// them before anything calls dropEndedLinks(). The returned reference survives growth of m_links,
// since the vector holds shared pointers.
LegacySocketLink& LegacyXMLSocketNatives::attach(ScriptObject& object, uint8_t kind)
{
    dropEndedLinks();
    m_links.push_back(std::make_shared<LegacySocketLink>(*this, object));
    LegacySocketLink& link = *m_links.back();
    object.setNative(kind, &link);
    object.setNativeDataDestructor(&linkedObjectDestroyed);
    return link;
}

// Makes the object plain again and removes the destructor callback. The link itself is untouched;
// callers that also want its stream gone call forget() or detachStream().
void LegacyXMLSocketNatives::clearLink(ScriptObject& object)
{
    object.setNative(ScriptObject::kPlainKind, nullptr);
    object.setNativeDataDestructor(nullptr);
}

void LegacyXMLSocketNatives::dropEndedLinks()
{
    std::erase_if(m_links, [](const std::shared_ptr<LegacySocketLink>& link) {
        return link->ended() || !link->object();
    });
}

// Runs a handler from outside script. The root keeps the object from being collected meanwhile,
// the handler's result is ignored, and actions it queued run before returning.
void LegacyXMLSocketNatives::callHandler(ScriptObject& object, const char* name, std::span<const ScriptAtom> args)
{
    legacy::ScriptObjectRoot keep(&object);
    ScriptAtom ignored;
    m_path.callMethod(&object, name, args, ignored);
    m_path.runPendingActions();
}

// Removes finished links and then lets passed deadlines expire; links ended by that expiry go at a
// later sweep or attach.
void LegacyXMLSocketNatives::sweep()
{
    dropEndedLinks();
    m_timeouts.sweep(m_player.clock().nowMs());
}

void LegacyXMLSocketNatives::connect(legacy::NativeCall& call)
{
    // False unless the attempt gets as far as startConnect(). True means only that it began: a
    // refusal there is still reported later as a failed connect.
    call.result.setBoolean(false);
    if (call.args.size() != 2)
        return;
    ScriptObject& self = *call.thisObject;
    legacy::ScriptHeap& heap = call.heap;
    // A stream already attached goes (its socket closes when the manager deletes it).
    if (self.kind() == kSocketKind) {
        // This happens before the port and host are checked, so a connect with port 70000 returns
        // false and still ends the old connection. A wrong argument count leaves it alone.
        if (LegacySocketLink* link = linkOf(self)) {
            link->forget();
            clearLink(self);
        }
    }
    // Ports are unsigned: a negative one is as far out of range as 65,536.
    const uint32_t port = uint32_t(legacy::atomToInt(call.args[1], heap.rules()));
    if (port > 65535)
        return;
    std::string host;
    if (!call.args[0].isNull() && !call.args[0].isUndefined())
        host = legacy::atomToCString(call.args[0], heap.rules());
    if (!(self.kind() == kSocketKind || self.isPlainObject()))
        return;
    SecurityContext* context = contextOf(self);
    if (!context)
        return;
    PlayerSecurity& security = m_player.security();
    // An empty, null or undefined host stands for the domain the calling content came from.
    if (host.empty())
        host = security.getURLDomain(context->identityURL(), true);
    if (security.classifyNavigationURL("http://" + host, context, 1, false) != 1)
        return;
    // A deadline already running is kept: a second connect before the first has reported does not
    // gain extra time, and its "timeout" member is not read.
    if (!m_timeouts.has(self)) {
        ScriptAtom member;
        {
            NoSecurityContextScope none(security);
            member = self.getMember("timeout");
        }
        const int64_t timeout = member.isUndefined() ? kDefaultXMLSocketTimeoutMs
                                                     : clampXMLSocketTimeout(legacy::atomToInt(member, heap.rules()));
        m_timeouts.start(self, m_player.clock().nowMs(), timeout);
    }
    startConnect(self, *context, host, int32_t(port), 0);
    call.result.setBoolean(true);
}

// Asks whether the connect is allowed and returns without an outcome; policyDone() goes on from
// the answer. Used for a script's connect (mode 0) and for the retry after a failed address (mode
// 1).
void LegacyXMLSocketNatives::startConnect(ScriptObject& object, SecurityContext& context, const std::string& host,
    int32_t port, int32_t mode)
{
    // A question still pending is answered to nobody.
    if (object.kind() == kPolicyPendingKind) {
        if (LegacySocketLink* link = linkOf(object))
            link->forget();
        clearLink(object);
    }
    qnet::IPAddress address;
    const std::string printed = address.parse(host, false) || address.parse(host, true) ? address.toString() : host;
    const std::string resource = "xmlsocket://" + printed + ":" + std::to_string(port);
    const std::string label = host + ":" + std::to_string(port);
    const DomainMatch match = context.usesExactRealm() || port < 1024 ? DomainMatch::Exact : DomainMatch::NonExact;
    PlayerSecurity& security = m_player.security();

    LegacySocketLink& link = attach(object, kPolicyPendingKind);
    link.pending = true;
    link.host = host;
    link.printedHost = printed;
    link.port = port;
    // The answer can come after the link is gone. A strong pointer would keep abandoned attempts
    // alive, while a failed lock() simply drops the answer and never touches m_natives.
    std::weak_ptr<LegacySocketLink> weak = link.shared_from_this();
    auto request = std::make_unique<CrossDomainRequest>(security.host(), &context, context.identityURL(), resource, match,
        [weak](CrossDomainRequest& decided, bool allowed) {
            if (const auto answered = weak.lock())
                answered->m_natives.policyDone(*answered, decided, allowed);
        });
    request->requesterRealUrl = context.getRealURL();
    request->targetLabel = label;
    request->needsData = true;
    request->needsHeaders = false;
    request->isLegacySocket = true;
    request->addressState = mode;
    request->socketHost = host;
    request->port = port;
    const GlobalsSettings& settings = globalsOf(m_player).settings();
    // When sockets are disabled, only hosts on the exception list go on. The host is compared as
    // given, ignoring case, not in its printed address form. Otherwise the question is never asked
    // and the connect is reported as failed.
    if (settings.disableSockets
        && std::none_of(settings.enableSocketsTo.begin(), settings.enableSocketsTo.end(),
            [&](const std::string& name) { return equalsNoCase(name, host); })) {
        link.forget();
        clearLink(object);
        m_timeouts.report(object, false);
        return;
    }
    security.checkURLRequestSecurity(std::move(request));
}

// Takes the answer for one link: a refusal is reported as a failed connect, a permission creates
// the stream and starts it.
void LegacyXMLSocketNatives::policyDone(LegacySocketLink& link, CrossDomainRequest& request, bool allowed)
{
    const auto keep = link.shared_from_this();
    ScriptObject* object = link.object();
    // Stale answers end here: the object was freed or the link forgotten, the question was already
    // answered, or the object now belongs to a newer connect.
    if (!object || !link.pending || object->nativeData() != &link)
        return;
    link.pending = false;
    // The context that asked is in force for the rest of the function, including handlers that run
    // from the report or the start.
    SecurityContextScope scope(m_player.security(), request.context());
    if (!allowed) {
        clearLink(*object);
        m_timeouts.report(*object, false);
        return;
    }
    auto* stream = new XMLSocketStream(&m_player, link, object->heap().useCodePage());
    // Ownership passes to the manager before the start, so the raw pointer in the link must be
    // dropped when the stream ends or is detached.
    globalsOf(m_player).asyncManager().adopt(std::unique_ptr<ASyncObject>(stream));
    link.stream = stream;
    // Only the kind changes; the link stays as native data. Both are set before the start, so a
    // report made during it finds a complete socket.
    object->setKind(kSocketKind);
    bool started;
    if (request.socketAddress.isValid()) {
        link.connectMode = request.addressState;
        started = stream->connectAddress(request.socketAddress, request.socketHost, request.port);
    } else {
        link.connectMode = 3;
        started = stream->connect(link.printedHost, link.port);
    }
    // Not started: the time-out reports the failure.
    if (!started) {
        link.detachStream();
        // Checked again because the start may already have reported back and left the object plain
        // or linked to another connect.
        if (object->nativeData() == &link)
            clearLink(*object);
    }
}

// Sends each argument as one text. Without a stream, as while the policy question is open, the
// call does nothing.
void LegacyXMLSocketNatives::send(legacy::NativeCall& call)
{
    LegacySocketLink* link = linkOf(*call.thisObject);
    if (!link || !link->stream)
        return;
    legacy::ScriptHeap& heap = call.heap;
    const bool toCodePage = heap.contentVersion() >= 6 && heap.useCodePage();
    std::vector<std::string> texts;
    for (const ScriptAtom& value : call.args) {
        std::string text = legacy::atomToCString(value, heap.rules());
        if (toCodePage) {
            char* converted = base::convertUTF8ToSystemEncoding(text.c_str(), true);
            // The converted buffer belongs to this function and is freed once copied. A failed
            // conversion becomes an empty text, so the number of messages still matches the
            // arguments.
            text = converted ? converted : "";
            VMPI_free(converted);
        }
        texts.push_back(std::move(text));
    }
    link->stream->sendMessage(texts);
}

void LegacyXMLSocketNatives::close(ScriptObject& object)
{
    LegacySocketLink* found = linkOf(object);
    // A connect still waiting for its policy answer has no stream, so close leaves it running.
    if (!found || !found->stream)
        return;
    // The state change can call back into the link and drop it from m_links; this reference keeps
    // it valid for the lines below.
    const auto link = found->shared_from_this();
    // A connect still in progress reports its failure (at the time-out).
    link->stream->setState(ASyncStream::kClosed, true);
    // Done after the state change, since a detached stream could no longer report it here. If the
    // stream already ended, this does nothing.
    link->detachStream();
    if (object.nativeData() == link.get())
        clearLink(object);
}

void LegacyXMLSocketNatives::parseAndCallOnXML(legacy::NativeCall& call)
{
    legacy::ScriptHeap& heap = call.heap;
    const ScriptAtom text = call.arg(0);
    // Rooted so that the new document survives while onXML runs. If it could not be built, onXML
    // is still called, with an empty atom.
    legacy::ScriptObjectRoot document(legacy::constructGlobalByName(heap, "XML", heap.makeObject(),
        std::span<const ScriptAtom>(&text, 1)));
    const ScriptAtom argument = document ? ScriptAtom::object(document.get()) : ScriptAtom();
    ScriptAtom ignored;
    // Pending actions are not run here: when a received message led to this call, callHandler()
    // runs them after onData returns.
    m_path.callMethod(call.thisObject, "onXML", std::span<const ScriptAtom>(&argument, 1), ignored);
}

} // namespace coreplayer
