// WebSocket and WebSocketEvent on the typed layer. The link's bytes go
// through a zolvo.net.Socket made when connect runs; what the server sends
// is read by the link (ClientLink), and its events are dispatched only
// after a whole read has been taken in, so that a listener that closes or
// reconnects never meets a half-read link.

#include "scriptblocks/lab/classes/WebSocket.h"
#include "scriptblocks/lab/classes/WebSocketEvent.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/websocket/WebSocketRandom.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TimerIds.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstring>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using ::lab::websocket::ClientLink;
using script::Env;
using script::Literal;

constexpr const char* kSocketClass = "zolvo.net.Socket";
constexpr const char* kSecureSocketClass = "zolvo.net.SecureSocket";

ByteArrayObject* newBytes(Env env) { return ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)); }

// Copies the whole array from its first byte, whatever its read position; null gives an empty
// vector. The object must be a ByteArray, as the cast below is unchecked.
std::vector<uint8_t> bytesOf(OxmObject* bytes)
{
    if (!bytes)
        return {};
    ByteArray* array = static_cast<ByteArrayObject*>(bytes)->array();
    const uint8_t* data = array->buffer().getData();
    return std::vector<uint8_t>(data, data + array->length());
}

OxmObject* bytesObject(Env env, const void* data, size_t length)
{
    ByteArrayObject* out = newBytes(env);
    // The length is set first so that the buffer has room for the copy. With no bytes the copy is
    // skipped, since 'data' may then be null.
    out->array()->setLength(static_cast<uint32_t>(length));
    if (length)
        std::memcpy(out->array()->buffer().getWritableData(), data, length);
    return out;
}

std::string text(qorex::String* value) { return ::lab::script::utf8(value); }

// A fragmented message so far, in place in the m_message slot's byte
// array (null while there is none): frames append to it, and no read
// copies it in or out.
class SlotMessage final : public ClientLink::MessageStore {
public:
    SlotMessage(Env env, OxmObject* self)
        : m_env(env)
        , m_self(self)
    {
    }
    size_t size() const override { return array() ? array()->length() : 0; }
    // The span points straight into the byte array's buffer, so it must not be held across append
    // or clear.
    std::span<const uint8_t> bytes() const override
    {
        ByteArray* a = array();
        return a ? std::span<const uint8_t>(a->buffer().getData(), a->length()) : std::span<const uint8_t>();
    }
    void append(std::span<const uint8_t> more) override
    {
        // An empty piece makes no array, so a message of only empty frames leaves the slot null
        // and reads as size 0.
        if (more.empty())
            return;
        if (!array())
            WebSocketSlots::set_m_message(m_self, newBytes(m_env));
        ByteArray* a = array();
        // The old length has to be taken before the array grows, as it is where the new bytes go:
        // 5 bytes held and 3 more give length 8, with the copy starting at 5.
        const uint32_t at = a->length();
        a->setLength(static_cast<uint32_t>(at + more.size()));
        std::memcpy(a->buffer().getWritableData() + at, more.data(), more.size());
    }
    // Dropping the array, rather than cutting it to length 0, makes the next message start in a
    // new one.
    void clear() override { WebSocketSlots::set_m_message(m_self, nullptr); }

private:
    // Read from the slot each time, because append and clear replace what it holds.
    ByteArray* array() const
    {
        OxmObject* bytes = WebSocketSlots::get_m_message(m_self);
        return bytes ? static_cast<ByteArrayObject*>(bytes)->array() : nullptr;
    }
    Env m_env;
    OxmObject* m_self;
};

// The link as the slots keep it; its message stays in 'message'.
ClientLink load(Env env, OxmObject* self, SlotMessage& message)
{
    ClientLink::Saved saved;
    saved.state = static_cast<ClientLink::State>(WebSocketSlots::get_m_state(self));
    saved.request = text(WebSocketSlots::get_m_request(self));
    saved.accept = text(WebSocketSlots::get_m_accept(self));
    saved.protocol = text(WebSocketSlots::get_m_protocol(self));
    // The protocols are read from the list the constructor built; store does not write them back.
    Atom list = atomOrNull(WebSocketSlots::get_protocols(self));
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i)
        saved.protocols.push_back(text(script::toString(env, ::lab::script::getIndexed(env, list, i))));
    saved.pending = bytesOf(WebSocketSlots::get_m_pending(self));
    saved.messageOpcode = static_cast<::lab::websocket::Opcode>(WebSocketSlots::get_m_messageOpcode(self));
    // The slot is a double, which holds whole numbers exactly up to 2^53.
    saved.frameRemaining = static_cast<uint64_t>(WebSocketSlots::get_m_frameRemaining(self));
    saved.frameFin = WebSocketSlots::get_m_frameFin(self);
    ClientLink link = ClientLink::restore(std::move(saved));
    // The link keeps a pointer to 'message', so the message must outlive the link; callers declare
    // it first for that reason.
    link.useMessageStore(&message);
    return link;
}

// Writes the link's state back for the next handler to load. The fragmented message is left out,
// as it already lives in its own slot. Call this before dispatching anything, because listeners
// may call methods that load these slots again.
void store(Env env, OxmObject* self, const ClientLink& link)
{
    const ClientLink::Saved saved = link.save();
    WebSocketSlots::set_m_state(self, static_cast<int32_t>(saved.state));
    WebSocketSlots::set_m_request(self, ::lab::script::newText(env, saved.request));
    WebSocketSlots::set_m_accept(self, ::lab::script::newText(env, saved.accept));
    WebSocketSlots::set_m_protocol(self, ::lab::script::newText(env, saved.protocol));
    // No pending bytes are kept as null, which bytesOf turns back into an empty vector.
    WebSocketSlots::set_m_pending(self, saved.pending.empty() ? nullptr : bytesObject(env, saved.pending.data(), saved.pending.size()));
    WebSocketSlots::set_m_messageOpcode(self, static_cast<int32_t>(saved.messageOpcode));
    WebSocketSlots::set_m_frameRemaining(self, static_cast<double>(saved.frameRemaining));
    WebSocketSlots::set_m_frameFin(self, saved.frameFin);
}

// Reads the handler as a property of the object, so it arrives bound to 'self'. Adding and
// removing both go through here, so that the removal names the same function as the addition.
Atom listener(Env env, OxmObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

// Socket events and the handlers that take them, in the order they are added.
struct SocketListener {
    const char* type;
    uint32_t handler;
};
// One table drives both connect and dropSocket, so a row added here is also removed again. The
// last two events share a handler, because both end the link as a failure.
constexpr SocketListener kSocketListeners[] = {
    {"connect", classes::WebSocket::names::socketConnected},
    {"socketData", classes::WebSocket::names::socketData},
    {"close", classes::WebSocket::names::socketClosed},
    {"ioError", classes::WebSocket::names::socketFailed},
    {"securityError", classes::WebSocket::names::socketFailed},
};

// The slot is cleared at the end, so a second call does nothing, and a timer that was never made
// is no special case.
void stopTimer(Env env, OxmObject* self)
{
    if (OxmObject* timer = WebSocketSlots::get_m_timer(self)) {
        script::callProperty(env, timer->atom(), called::stop);
        script::callProperty(env, timer->atom(), called::removeEventListener,
            {textAtom(env, "timer"), listener(env, self, classes::WebSocket::names::timedOut)});
        WebSocketSlots::set_m_timer(self, nullptr);
    }
}

// The socket is let go: its listeners off, closed when it is still connected.
void dropSocket(Env env, OxmObject* self)
{
    // Comes before the socket check, so the timer is stopped even when no socket is held.
    stopTimer(env, self);
    Atom socket = WebSocketSlots::get_m_socket(self);
    if (!isObjectAtom(socket))
        return;
    // The slot is emptied before any call on the socket, so code that runs during those calls
    // finds no socket to write to or drop again. The listeners go before the close, so that
    // closing from this side does not come back through socketClosed.
    WebSocketSlots::set_m_socket(self, kNullObjectAtom);
    for (const SocketListener& l : kSocketListeners)
        script::callProperty(env, socket, called::removeEventListener, {textAtom(env, l.type), listener(env, self, l.handler)});
    if (script::toBoolean(env, ::lab::script::getNamed(env, socket, "connected")))
        script::callProperty(env, socket, called::close);
}

void write(Env env, OxmObject* self, const std::string& bytes)
{
    Atom socket = WebSocketSlots::get_m_socket(self);
    // An empty string is normal here, for instance when a read calls for no reply. Without a
    // socket the bytes are discarded silently.
    if (bytes.empty() || !isObjectAtom(socket))
        return;
    script::callProperty(env, socket, called::writeBytes, {bytesObject(env, bytes.data(), bytes.size())->atom()});
    script::callProperty(env, socket, called::flush);
}

Atom newEvent(Env env, const char* type)
{
    return script::construct(env, blockClass(env, classes::WebSocketEvent::names::self)->atom(), {textAtom(env, type)});
}

void dispatch(Env env, OxmObject* self, Atom event) { script::callProperty(env, self->atom(), called::dispatchEvent, {event}); }

// The link's events, in order. A link that is over lets its socket go
// before anyone hears of it.
void deliver(Env env, OxmObject* self, const std::vector<ClientLink::Event>& events)
{
    for (const ClientLink::Event& e : events) {
        using Kind = ClientLink::Event::Kind;
        // Dropping first matters when a listener calls connect from its "closed" or
        // "connectionFail" handler: a drop after the dispatch would take away the new socket it
        // had just made.
        if (e.kind == Kind::Closed || e.kind == Kind::Failed)
            dropSocket(env, self);
        // The timeout covers only the time until the link opens, so it ends here.
        if (e.kind == Kind::Open)
            stopTimer(env, self);
        switch (e.kind) {
        case Kind::Open:
            dispatch(env, self, newEvent(env, "open"));
            break;
        case Kind::Closed:
            dispatch(env, self, newEvent(env, "closed"));
            break;
        case Kind::Failed: {
            Atom event = newEvent(env, "connectionFail");
            // The reason has to be on the event before it is dispatched, as listeners read it
            // during the dispatch.
            WebSocketEventSlots::set_text(atomPointer<OxmObject>(event), ::lab::script::newText(env, e.data));
            dispatch(env, self, event);
            break;
        }
        case Kind::Text:
        case Kind::Binary: {
            Atom message;
            // Listeners tell the two kinds apart by the object's "type": "utf8" carries a string
            // in "utf8Data", and "binary" carries a new ByteArray in "binaryData".
            if (e.kind == Kind::Text) {
                message = script::newObject(env, {textAtom(env, "type"), textAtom(env, "utf8"), textAtom(env, "utf8Data"), textAtom(env, e.data)});
            } else {
                OxmObject* data = bytesObject(env, e.data.data(), e.data.size());
                message = script::newObject(env, {textAtom(env, "type"), textAtom(env, "binary"), textAtom(env, "binaryData"), data->atom()});
            }
            Atom event = newEvent(env, "message");
            WebSocketEventSlots::set_message(atomPointer<OxmObject>(event), message);
            dispatch(env, self, event);
            break;
        }
        }
    }
}

// Ends the link with a reason in the order the other handlers use: change the link, store it, then
// deliver. It loads from the slots, so a caller holding a newer link must store it first, as
// connect does.
void failNow(Env env, OxmObject* self, const char* why)
{
    SlotMessage message(env, self);
    ClientLink link = load(env, self, message);
    std::vector<ClientLink::Event> events;
    link.fail(why, events);
    store(env, self, link);
    deliver(env, self, events);
}

} // namespace

// ---- WebSocketEvent ----

void WebSocketEventBodies::instanceInit(Env env, OxmObject* self, String* type, bool bubbles, bool cancelable)
{
    coreplayer::eventbodies::constructBase(env, self, {script::toAtom(env, type), script::toAtom(env, bubbles), script::toAtom(env, cancelable)});
}

OxmObject* WebSocketEventBodies::clone(Env env, OxmObject* self)
{
    // cloneAs is given no extra arguments, so the payload is carried over by hand below. The
    // player clones an event that is dispatched again, and without these two lines its listeners
    // would find neither message nor text.
    OxmObject* copy = coreplayer::eventbodies::cloneAs(env, self, classes::WebSocketEvent::names::self, {});
    WebSocketEventSlots::set_message(copy, WebSocketEventSlots::get_message(self));
    WebSocketEventSlots::set_text(copy, WebSocketEventSlots::get_text(self));
    return copy;
}

// ---- WebSocket ----

void WebSocketBodies::instanceInit(Env env, OxmObject* self, String* uri, String* origin, Atom protocols, uint32_t timeout)
{
    WebSocketSlots::set_uri(self, uri);
    WebSocketSlots::set_origin(self, origin);
    Atom list = script::newArray(env);
    // Accepts null, an Array or a single value. Null gives an empty list, "chat" gives one entry,
    // and an Array has each entry turned into a string. The list is a new one, so later changes to
    // the caller's Array do not reach it.
    if (!isNullOrUndefinedAtom(protocols)) {
        if (script::isType(env, protocols, BuiltinClassId::Array)) {
            for (uint32_t i = 0; i < ::lab::script::arrayLength(env, protocols); ++i)
                ::lab::script::push(env, list, script::toAtom(env, script::toString(env, ::lab::script::getIndexed(env, protocols, i))));
        } else {
            ::lab::script::push(env, list, script::toAtom(env, script::toString(env, protocols)));
        }
    }
    WebSocketSlots::set_protocols(self, atomPointer<OxmObject>(list));
    WebSocketSlots::set_timeout(self, timeout);
}

void WebSocketBodies::connect(Env env, OxmObject* self)
{
    // The previous socket and timer go first, so that their late events cannot feed the link about
    // to start.
    dropSocket(env, self);
    SlotMessage message(env, self);
    ClientLink link;
    link.useMessageStore(&message);
    ::lab::websocket::Address address;
    // The result is only acted on after the link has been started and stored. failNow loads the
    // link from the slots, so failing earlier would act on whatever the previous connection left
    // there.
    const bool valid = ::lab::websocket::parseAddress(text(WebSocketSlots::get_uri(self)), address);
    // The old link is loaded only for its protocol list; the rest of its saved state is not passed
    // to the new one.
    std::vector<std::string> protocols = load(env, self, message).save().protocols;
    link.start(address, ::lab::websocket::randomNonce(), text(WebSocketSlots::get_origin(self)), std::move(protocols));
    store(env, self, link);
    if (!valid) {
        failNow(env, self, "not a WebSocket address");
        return;
    }
    // A "wss" link runs over TLS, its certificate checked against the host.
    Atom socketClass = ::lab::script::optionalDefinition(env, address.secure ? kSecureSocketClass : kSocketClass);
    // A missing socket class is reported as a "connectionFail" event, so the caller has one way to
    // learn of failures.
    if (!isObjectAtom(socketClass)) {
        failNow(env, self, "the program has no sockets");
        return;
    }
    Atom socket = script::construct(env, socketClass);
    WebSocketSlots::set_m_socket(self, socket);
    for (const SocketListener& l : kSocketListeners)
        script::callProperty(env, socket, called::addEventListener, {textAtom(env, l.type), listener(env, self, l.handler)});
    // A timeout of 0 means no timer and no limit. Otherwise 5000, for example, makes a Timer that
    // fires once after 5000 ms.
    if (const uint32_t ms = WebSocketSlots::get_timeout(self)) {
        auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        Atom timer = script::construct(env, toplevel->playerClass(player::classes::Timer::id)->atom(),
            {script::toAtom(env, double(ms)), script::toAtom(env, int32_t(1))});
        // Kept in the slot so that stopTimer can find it when the link opens or its socket is
        // dropped.
        WebSocketSlots::set_m_timer(self, atomPointer<OxmObject>(timer));
        script::callProperty(env, timer, called::addEventListener, {textAtom(env, "timer"), listener(env, self, classes::WebSocket::names::timedOut)});
        script::callProperty(env, timer, called::start);
    }
    // Connecting comes last, so the listeners and the timer are in place before any socket event
    // can arrive.
    script::callProperty(env, socket, called::connect, {textAtom(env, address.host), script::toAtom(env, int32_t(address.port))});
}

void WebSocketBodies::socketConnected(Env env, OxmObject* self, OxmObject*)
{
    SlotMessage message(env, self);
    ClientLink link = load(env, self, message);
    // The request was built and stored by connect, and it is sent only while the link still waits
    // for its handshake.
    if (link.state() == ClientLink::State::Handshaking)
        write(env, self, link.request());
}

void WebSocketBodies::socketData(Env env, OxmObject* self, OxmObject*)
{
    Atom socket = WebSocketSlots::get_m_socket(self);
    // Once dropSocket has run there is nothing to read from, so a late event is ignored.
    if (!isObjectAtom(socket))
        return;
    ByteArrayObject* in = newBytes(env);
    // Without an offset or a length, readBytes takes everything that has arrived. Frames may be
    // cut anywhere; the link keeps an unfinished part as pending bytes for the next read.
    script::callProperty(env, socket, called::readBytes, {in->atom()});
    SlotMessage message(env, self);
    ClientLink link = load(env, self, message);
    std::vector<ClientLink::Event> events;
    std::string reply;
    // The link gets a function rather than one mask, since a read can call for several replies,
    // and the WebSocket protocol wants a fresh mask on every frame a client sends.
    link.receive(bytesOf(in), events, reply, [] { return ::lab::websocket::randomMask(); });
    // The order of these three steps matters. Storing comes first because a listener may call
    // close or connect, and a later store would overwrite their state with this older link. The
    // reply is written before the events because delivering a Closed event drops the socket, and
    // an answer to the server's close could then no longer be sent.
    store(env, self, link);
    write(env, self, reply);
    deliver(env, self, events);
}

void WebSocketBodies::socketClosed(Env env, OxmObject* self, OxmObject*)
{
    SlotMessage message(env, self);
    ClientLink link = load(env, self, message);
    std::vector<ClientLink::Event> events;
    // The link decides from its own state which events the end of the connection brings; the text
    // is the reason it is given.
    link.connectionEnded("the server closed the connection", events);
    store(env, self, link);
    deliver(env, self, events);
}

void WebSocketBodies::socketFailed(Env env, OxmObject* self, OxmObject* event)
{
    // The reason shown to listeners is the event's own text; when that is empty, a general one
    // takes its place.
    const std::string why = ::lab::script::utf8(script::toString(env, script::getProperty(env, atomOrNull(event), called::text)));
    failNow(env, self, why.empty() ? "the connection failed" : why.c_str());
}

void WebSocketBodies::timedOut(Env env, OxmObject* self, OxmObject*)
{
    SlotMessage message(env, self);
    // The state is checked again, so a tick that arrives after the link has opened or ended
    // changes nothing.
    if (load(env, self, message).state() == ClientLink::State::Handshaking)
        failNow(env, self, "the connection timed out");
}

void WebSocketBodies::sendUTF(Env env, OxmObject* self, String* message)
{
    SlotMessage inProgress(env, self);
    ClientLink link = load(env, self, inProgress);
    // The text is sent as one frame under a new mask. If the link returns no bytes, write sends
    // nothing.
    const std::string frame = link.text(::lab::script::utf8(message), ::lab::websocket::randomMask());
    write(env, self, frame);
}

void WebSocketBodies::close(Env env, OxmObject* self, bool waitForServer)
{
    SlotMessage message(env, self);
    ClientLink link = load(env, self, message);
    const std::string frame = link.close(::lab::websocket::randomMask());
    // The Closing state has to be in the slots before the frame goes out, because the server's
    // answer is handled by a later call that loads them.
    store(env, self, link);
    write(env, self, frame);
    // The socket and its listeners stay in place here, so the server's answer comes through
    // socketData, or the end of the connection through socketClosed, and the events are delivered
    // from there. A link that is not Closing has no answer to wait for and is ended at once below.
    if (waitForServer && link.state() == ClientLink::State::Closing)
        return;
    std::vector<ClientLink::Event> events;
    link.connectionEnded("closed before the link opened", events);
    store(env, self, link);
    // Done here rather than left to deliver, which drops the socket only for Closed and Failed
    // events; this way it is released even if the link reports nothing. It still comes before the
    // events, so a listener that reconnects keeps its new socket.
    dropSocket(env, self);
    deliver(env, self, events);
}

bool WebSocketBodies::get_connected(Env, OxmObject* self)
{
    // Reads the state slot directly, without rebuilding the link. Only Open counts: a link that is
    // Handshaking or Closing gives false.
    return static_cast<ClientLink::State>(WebSocketSlots::get_m_state(self)) == ClientLink::State::Open;
}

} // namespace qorex::scriptblocks::lab
