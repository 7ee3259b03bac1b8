// WebSocket and WebSocketEvent on the typed layer. The link's bytes go
// through a zolvo.net.Socket made when connect runs; what the server sends
// is read by the link (ClientLink), and its events are dispatched only
// after a whole read has been taken in, so that a listener that closes or
// reconnects never meets a half-read link.

#include "scriptblocks/lab/classes/WebSocket.h"
#include "scriptblocks/lab/classes/WebSocketEvent.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/websocket/WebSocketObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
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

using script::Env;
using script::Literal;
using ::lab::script::blockClass;
using ::lab::script::textAtom;
using ::lab::websocket::ClientLink;

constinit Literal kAddEventListener {"addEventListener"};
constinit Literal kRemoveEventListener {"removeEventListener"};
constinit Literal kDispatchEvent {"dispatchEvent"};
constinit Literal kConnect {"connect"};
constinit Literal kClose {"close"};
constinit Literal kFlush {"flush"};
constinit Literal kReadBytes {"readBytes"};
constinit Literal kWriteBytes {"writeBytes"};
constinit Literal kStart {"start"};
constinit Literal kStop {"stop"};
constinit Literal kText {"text"};

constexpr const char* kSocketClass = "zolvo.net.Socket";

ByteArrayObject* newBytes(Env env) { return ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)); }

Atom listener(Env env, WebSocketObject* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

// Socket events and the handlers that take them, in the order they are added.
struct SocketListener {
    const char* type;
    uint32_t handler;
};
constexpr SocketListener kSocketListeners[] = {
    {"connect", classes::WebSocket::names::socketConnected},
    {"socketData", classes::WebSocket::names::socketData},
    {"close", classes::WebSocket::names::socketClosed},
    {"ioError", classes::WebSocket::names::socketFailed},
    {"securityError", classes::WebSocket::names::socketFailed},
};

void stopTimer(Env env, WebSocketObject* self)
{
    if (OxmObject* timer = WebSocketSlots::get_m_timer(self)) {
        script::callProperty(env, timer->atom(), kStop);
        script::callProperty(env, timer->atom(), kRemoveEventListener,
                             {textAtom(env, "timer"), listener(env, self, classes::WebSocket::names::timedOut)});
        WebSocketSlots::set_m_timer(self, nullptr);
    }
}

// The socket is let go: its listeners off, closed when it is still connected.
void dropSocket(Env env, WebSocketObject* self)
{
    stopTimer(env, self);
    Atom socket = WebSocketSlots::get_m_socket(self);
    if (!isObjectAtom(socket))
        return;
    WebSocketSlots::set_m_socket(self, kNullObjectAtom);
    for (const SocketListener& l : kSocketListeners)
        script::callProperty(env, socket, kRemoveEventListener, {textAtom(env, l.type), listener(env, self, l.handler)});
    if (script::toBoolean(env, ::lab::script::getNamed(env, socket, "connected")))
        script::callProperty(env, socket, kClose);
}

void write(Env env, WebSocketObject* self, const std::string& bytes)
{
    Atom socket = WebSocketSlots::get_m_socket(self);
    if (bytes.empty() || !isObjectAtom(socket))
        return;
    ByteArrayObject* out = newBytes(env);
    out->array()->setLength(static_cast<uint32_t>(bytes.size()));
    std::memcpy(out->array()->buffer().getWritableData(), bytes.data(), bytes.size());
    script::callProperty(env, socket, kWriteBytes, {out->atom()});
    script::callProperty(env, socket, kFlush);
}

Atom newEvent(Env env, const char* type)
{
    return script::construct(env, blockClass(env, classes::WebSocketEvent::names::self)->atom(), {textAtom(env, type)});
}

void dispatch(Env env, WebSocketObject* self, Atom event) { script::callProperty(env, self->atom(), kDispatchEvent, {event}); }

// The link's events, in order. A link that is over lets its socket go
// before anyone hears of it.
void deliver(Env env, WebSocketObject* self, const std::vector<ClientLink::Event>& events)
{
    for (const ClientLink::Event& e : events) {
        using Kind = ClientLink::Event::Kind;
        if (e.kind == Kind::Closed || e.kind == Kind::Failed)
            dropSocket(env, self);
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
            WebSocketEventSlots::set_text(atomPointer<OxmObject>(event), ::lab::script::newText(env, e.data));
            dispatch(env, self, event);
            break;
        }
        case Kind::Text:
        case Kind::Binary: {
            Atom message;
            if (e.kind == Kind::Text) {
                message = script::newObject(env, {textAtom(env, "type"), textAtom(env, "utf8"), textAtom(env, "utf8Data"), textAtom(env, e.data)});
            } else {
                ByteArrayObject* data = newBytes(env);
                data->array()->setLength(static_cast<uint32_t>(e.data.size()));
                if (!e.data.empty())
                    std::memcpy(data->array()->buffer().getWritableData(), e.data.data(), e.data.size());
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

void failNow(Env env, WebSocketObject* self, const char* why)
{
    std::vector<ClientLink::Event> events;
    self->link().fail(why, events);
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
    OxmObject* copy = coreplayer::eventbodies::cloneAs(env, self, classes::WebSocketEvent::names::self, {});
    WebSocketEventSlots::set_message(copy, WebSocketEventSlots::get_message(self));
    WebSocketEventSlots::set_text(copy, WebSocketEventSlots::get_text(self));
    return copy;
}

// ---- WebSocket ----

void WebSocketBodies::instanceInit(Env env, WebSocketObject* self, String* uri, String* origin, Atom protocols, uint32_t timeout)
{
    WebSocketSlots::set_uri(self, uri);
    WebSocketSlots::set_origin(self, origin);
    Atom list = script::newArray(env);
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

void WebSocketBodies::connect(Env env, WebSocketObject* self)
{
    dropSocket(env, self);
    self->link() = ClientLink();
    ::lab::websocket::Address address;
    if (!::lab::websocket::parseAddress(::lab::script::utf8(WebSocketSlots::get_uri(self)), address)) {
        self->link().start(address, {}, "", {});
        failNow(env, self, "not a WebSocket address");
        return;
    }
    std::vector<std::string> protocols;
    Atom list = atomOrNull(WebSocketSlots::get_protocols(self));
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i)
        protocols.push_back(::lab::script::utf8(script::toString(env, ::lab::script::getIndexed(env, list, i))));
    // The request is written once the socket connects; the link waits for it from now.
    self->link().start(address, WebSocketObject::nonce(), ::lab::script::utf8(WebSocketSlots::get_origin(self)), protocols);
    if (address.secure) {
        failNow(env, self, "secure WebSocket links are not available");
        return;
    }
    Atom socketClass = ::lab::script::optionalDefinition(env, kSocketClass);
    if (!isObjectAtom(socketClass)) {
        failNow(env, self, "the program has no sockets");
        return;
    }
    Atom socket = script::construct(env, socketClass);
    WebSocketSlots::set_m_socket(self, socket);
    for (const SocketListener& l : kSocketListeners)
        script::callProperty(env, socket, kAddEventListener, {textAtom(env, l.type), listener(env, self, l.handler)});
    if (const uint32_t ms = WebSocketSlots::get_timeout(self)) {
        auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
        Atom timer = script::construct(env, toplevel->playerClass(player::classes::Timer::id)->atom(),
                                       {script::toAtom(env, double(ms)), script::toAtom(env, int32_t(1))});
        WebSocketSlots::set_m_timer(self, atomPointer<OxmObject>(timer));
        script::callProperty(env, timer, kAddEventListener, {textAtom(env, "timer"), listener(env, self, classes::WebSocket::names::timedOut)});
        script::callProperty(env, timer, kStart);
    }
    script::callProperty(env, socket, kConnect, {textAtom(env, address.host), script::toAtom(env, int32_t(address.port))});
}

void WebSocketBodies::socketConnected(Env env, WebSocketObject* self, OxmObject*)
{
    if (self->link().state() == ClientLink::State::Handshaking)
        write(env, self, self->link().request());
}

void WebSocketBodies::socketData(Env env, WebSocketObject* self, OxmObject*)
{
    Atom socket = WebSocketSlots::get_m_socket(self);
    if (!isObjectAtom(socket))
        return;
    ByteArrayObject* in = newBytes(env);
    script::callProperty(env, socket, kReadBytes, {in->atom()});
    std::vector<ClientLink::Event> events;
    std::string reply;
    const uint8_t* data = in->array()->buffer().getData();
    self->link().receive({data, in->array()->length()}, events, reply, [] { return WebSocketObject::mask(); });
    write(env, self, reply);
    deliver(env, self, events);
}

void WebSocketBodies::socketClosed(Env env, WebSocketObject* self, OxmObject*)
{
    std::vector<ClientLink::Event> events;
    self->link().connectionEnded("the server closed the connection", events);
    deliver(env, self, events);
}

void WebSocketBodies::socketFailed(Env env, WebSocketObject* self, OxmObject* event)
{
    const std::string why = ::lab::script::utf8(script::toString(env, script::getProperty(env, atomOrNull(event), kText)));
    failNow(env, self, why.empty() ? "the connection failed" : why.c_str());
}

void WebSocketBodies::timedOut(Env env, WebSocketObject* self, OxmObject*)
{
    if (self->link().state() == ClientLink::State::Handshaking)
        failNow(env, self, "the connection timed out");
}

void WebSocketBodies::sendUTF(Env env, WebSocketObject* self, String* text)
{
    write(env, self, self->link().text(::lab::script::utf8(text), WebSocketObject::mask()));
}

void WebSocketBodies::close(Env env, WebSocketObject* self, bool waitForServer)
{
    write(env, self, self->link().close(WebSocketObject::mask()));
    if (waitForServer && self->link().state() == ClientLink::State::Closing)
        return;
    std::vector<ClientLink::Event> events;
    self->link().connectionEnded("closed before the link opened", events);
    dropSocket(env, self);
    deliver(env, self, events);
}

bool WebSocketBodies::get_connected(Env, WebSocketObject* self) { return self->link().isOpen(); }

} // namespace qorex::scriptblocks::lab
