// WSocket on the typed layer: the relay link over one WebSocket, and the
// announcements of the position to the two entry servers.
//
// The endpoints are the application descriptor's relayServer ("host:port"),
// entryServer and entryServer2 (base URLs ending in "/"); without them the
// loopback defaults below.
//
// What the relay sends is outside input and may come faster than a frame
// can take it (each hand-over adds a piece to the physics world): a text
// message only joins the inbox, at most kInboxCapacity of them, and the
// frame loop hands at most kMessagesPerFrame a frame to the receiver
// (Drain). Messages past the capacity are dropped; the next Drain logs how
// many. A frame's work thus stays the same however long the backlog. The
// relay's pairing words ("paired", "unpaired") are kept in their order
// all the same, in the place of the newest other message.

#include "scriptblocks/lab/classes/Geometer.h"
#include "scriptblocks/lab/classes/Saver.h"
#include "scriptblocks/lab/classes/WSocket.h"
#include "scriptblocks/lab/classes/WebSocket.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/ui/basic/UiScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/URLLoaderIds.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::textAtom;
using script::Env;
using script::Literal;

// Whether 'message' is one of the relay's pairing words, which a full inbox
// never drops: past them the lab would keep a pairing the relay has ended.
bool isPairingWord(Env env, Atom message)
{
    // The whole text must match, in this letter case; "paired" with a trailing space is an
    // ordinary message. ZivUru's Proceed compares with the same two words, so the two places have
    // to change together.
    const std::string text = ::lab::script::utf8(script::toString(env, message));
    return text == "paired" || text == "unpaired";
}

// Keys of the message record the link's events carry (a plain object).
constinit Literal kUtf8Data {"utf8Data"};
constinit Literal kBinaryData {"binaryData"};

// At four messages a frame, a full inbox takes 16 frames to empty if nothing more arrives.
constexpr uint32_t kInboxCapacity = 64;
constexpr uint32_t kMessagesPerFrame = 4;

constexpr const char* kDefaultRelay = "127.0.0.1:8080";
// The closing slash matters: getServer appends the position directly to this text.
constexpr const char* kDefaultEntry = "http://127.0.0.1:8080/";
constexpr const char* kDefaultEntry2 = "http://127.0.0.1:8080/";

// The text of the descriptor's element 'name' (its first one), or 'fallback'.
std::string endpoint(Env env, const char* name, const char* fallback)
{
    // Each step that finds nothing (no such class, no descriptor, no element) ends in the
    // fallback, so callers get a usable endpoint without checking.
    Atom application = ::lab::script::optionalDefinition(env, called::classes::NativeApplication);
    if (!isObjectAtom(application))
        return fallback;
    Atom object = script::getProperty(env, application, called::nativeApplication);
    Atom descriptor = isObjectAtom(object) ? script::getProperty(env, object, called::applicationDescriptor) : kNullObjectAtom;
    if (!isObjectAtom(descriptor))
        return fallback;
    // The descriptor is searched as plain text. The first matching tag counts at whatever depth it
    // stands, and a tag that carries attributes is not matched.
    const std::string xml = ::lab::script::utf8(script::toString(env, script::callProperty(env, descriptor, called::toXMLString)));
    const std::string open = "<" + std::string(name) + ">", close = "</" + std::string(name) + ">";
    const size_t start = xml.find(open);
    // Searching from the opening tag keeps an earlier closing tag from matching, which would make
    // the length below wrap around.
    const size_t end = start == std::string::npos ? std::string::npos : xml.find(close, start);
    if (end == std::string::npos)
        return fallback;
    // For "<relayServer>a:1</relayServer>" start is 0, the opening tag has 13 characters and end
    // is 16, so 16 - 0 - 13 = 3 characters remain: "a:1".
    std::string value = xml.substr(start + open.size(), end - start - open.size());
    // A value with markup in it (a nested element, a comment or an entity such as &amp;) is not
    // decoded; the fallback is used instead.
    return value.empty() || value.find_first_of("<>&") != std::string::npos ? fallback : value;
}

ClassClosure* geometer(Env env) { return blockClass(env, classes::Geometer::names::self); }

// Goes through the runtime's own number conversion, so 3 becomes "3", where std::to_string would
// write "3.000000" into addresses and messages.
std::string numberText(Env env, double value) { return ::lab::script::utf8(script::toString(env, script::toAtom(env, value))); }

Atom handler(Env env, ClassClosure* self, uint32_t name) { return script::getProperty(env, self->atom(), name); }

// One announcement: a GET of 'url' on a new URLLoader kept in a field.
Atom announce(Env env, ClassClosure* self, const std::string& url, uint32_t loaded)
{
    // Success and failure of an announcement are only traced; neither changes the state of the
    // link. The failure handler is the one the socket uses as well.
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom loader = script::construct(env, toplevel->playerClass(player::classes::URLLoader::id)->atom());
    Atom request = script::construct(env, toplevel->playerClass(player::classes::URLRequest::id)->atom(), {textAtom(env, url)});
    script::callProperty(env, loader, called::load, {request});
    ::lab::script::trace(env, self, url);
    ::lab::ui::listen(env, loader, "ioError", handler(env, self, classes::WSocket::names::ioErrorHandler));
    ::lab::ui::listen(env, loader, "complete", handler(env, self, loaded));
    // The caller stores the loader in urlLoad or urlLoad2, so it stays referenced after this
    // function has returned.
    return loader;
}

} // namespace

// Creates the dispatcher that announces incoming messages. It belongs to the class and not to a
// socket, so listeners added to it stay valid when Connect replaces the socket. Drain relies on it
// being there.
void WSocketBodies::classInit(Env env, ClassClosure* self)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    WSocketStaticSlots::set_SocketEvent(self, atomPointer<OxmObject>(script::construct(env, toplevel->playerClass(player::classes::EventDispatcher::id)->atom())));
}

void WSocketBodies::static_getServer(Env env, ClassClosure* self, double latitude, double longitude)
{
    // The slot has to be filled first: SaveServer is given its value, and Connect returns at once
    // while it is empty.
    WSocketStaticSlots::set_server(self, ::lab::script::newText(env, endpoint(env, "relayServer", kDefaultRelay)));
    SaverBodies::static_SaveServer(env, blockClass(env, classes::Saver::names::self), WSocketStaticSlots::get_server(self));
    // The link does not wait for the entry servers. Their answers are not read for an address; the
    // relay comes from the descriptor or the default.
    static_Connect(env, self);
    const std::string position = numberText(env, latitude) + "/" + numberText(env, longitude);
    WSocketStaticSlots::set_urlLoad(self, announce(env, self, endpoint(env, "entryServer", kDefaultEntry) + position, classes::WSocket::names::serverLoaded));
    WSocketStaticSlots::set_urlLoad2(self, announce(env, self, endpoint(env, "entryServer2", kDefaultEntry2) + position, classes::WSocket::names::serverLoaded2));
}

// Opens one socket per setting of Got. A further call does nothing until ZivUru's check has
// cleared Got, which keeps repeated calls from opening sockets side by side. With no server known,
// it returns without setting Got, so a later call can still connect.
void WSocketBodies::static_Connect(Env env, ClassClosure* self)
{
    String* server = WSocketStaticSlots::get_server(self);
    if (WSocketStaticSlots::get_Got(self) || !server || server->length() == 0)
        return;
    ExceptionFrame frame(env.core());
    try {
        // Set before the attempt, so an error raised while the socket is being built or connected
        // leaves it set too.
        WSocketStaticSlots::set_Got(self, true);
        ::lab::script::trace(env, self, "server:" + ::lab::script::utf8(server));
        ClassClosure* where = geometer(env);
        const std::string address = "ws://" + ::lab::script::utf8(server) + "?longitude=" + numberText(env, GeometerStaticSlots::get_lo(where)) + "&latitude=" + numberText(env, GeometerStaticSlots::get_la(where));
        Atom socket = script::construct(env, blockClass(env, classes::WebSocket::names::self)->atom(),
            {textAtom(env, address), textAtom(env, "*"), textAtom(env, "echo-protocol"), script::toAtom(env, int32_t(10000))});
        // Stored before connect is called, so a handler that runs during the call already finds
        // this socket through getConnected or SendReq.
        WSocketStaticSlots::set_websocket(self, socket);
        ::lab::ui::listen(env, socket, "closed", handler(env, self, classes::WSocket::names::handleWebSocketClosed));
        ::lab::ui::listen(env, socket, "open", handler(env, self, classes::WSocket::names::handleWebSocketOpen));
        ::lab::ui::listen(env, socket, "message", handler(env, self, classes::WSocket::names::handleWebSocketMessage));
        ::lab::ui::listen(env, socket, "connectionFail", handler(env, self, classes::WSocket::names::handleConnectionFail));
        ::lab::ui::listen(env, socket, "ioError", handler(env, self, classes::WSocket::names::ioErrorHandler));
        ::lab::ui::listen(env, socket, "securityError", handler(env, self, classes::WSocket::names::securityErrorHandler));
        // Comes after all the listeners, so that no event raised by the attempt itself is missed.
        script::callProperty(env, socket, called::connect);
    } catch (const ScriptException&) {
        // An IOError or a SecurityError is dropped; Got stays true.
        frame.beginCatch();
        Exception* raised = env.core()->errors().pendingException();
        const Atom value = raised ? raised->atom() : kUndefinedAtom;
        // Every other error is thrown on to the caller. If no pending exception is found, the
        // value is undefined, which matches neither type and is thrown on as well.
        if (!script::isType(env, value, BuiltinClassId::IOError) && !script::isType(env, value, BuiltinClassId::SecurityError))
            env.core()->errors().throwAtom(value);
    }
}

// Only asks the socket to close. isConnected falls when the "closed" event arrives, and the socket
// stays in its slot, so getConnected can still question it.
void WSocketBodies::static_Disconnect(Env env, ClassClosure* self)
{
    Atom socket = WSocketStaticSlots::get_websocket(self);
    if (isObjectAtom(socket))
        script::callProperty(env, socket, called::close, {kTrueAtom});
}

// Asks the socket itself, whereas the isConnected slot follows its events. ZivUru's check uses
// this answer to choose between a sign of life and a new connection.
bool WSocketBodies::static_getConnected(Env env, ClassClosure* self)
{
    Atom socket = WSocketStaticSlots::get_websocket(self);
    return isObjectAtom(socket) && script::toBoolean(env, script::getProperty(env, socket, called::connected));
}

// Without a socket the message is dropped silently; nothing is queued for a later connection.
// Whether the socket is open is not tested here, so callers that care test it first, as SendGeo2
// does.
void WSocketBodies::static_SendReq(Env env, ClassClosure* self, Atom message)
{
    Atom socket = WSocketStaticSlots::get_websocket(self);
    if (isObjectAtom(socket))
        script::callProperty(env, socket, called::sendUTF, {script::toAtom(env, script::toString(env, message))});
}

void WSocketBodies::static_SendGeo2(Env env, ClassClosure* self)
{
    if (!WSocketStaticSlots::get_isConnected(self))
        return;
    ClassClosure* where = geometer(env);
    // Longitude comes first, then the word "geo", then latitude: 50.1 / 14.4 is sent as
    // "14.4geo50.1".
    const std::string message = numberText(env, GeometerStaticSlots::get_lo(where)) + "geo" + numberText(env, GeometerStaticSlots::get_la(where));
    static_SendReq(env, self, textAtom(env, message));
}

// There is a single receiver, and a later call replaces it. ZivUru's init registers its Proceed
// here.
void WSocketBodies::static_RecieveReq(Env, ClassClosure* self, OxmObject* receiver) { WSocketStaticSlots::set_callBack(self, receiver); }

// Drain has already taken the text out of the inbox, so a message that arrives here while no
// receiver is set is lost.
void WSocketBodies::static_ProceedData(Env env, ClassClosure* self, String* text)
{
    OxmObject* receiver = WSocketStaticSlots::get_callBack(self);
    if (receiver)
        script::callFunction(env, receiver->atom(), kNullObjectAtom, {script::toAtom(env, text)});
}

// To be called once per frame, since the limit on messages applies to each call. It passes them on
// in the order of arrival, and what it leaves waits for the next call.
void WSocketBodies::static_Drain(Env env, ClassClosure* self)
{
    const double dropped = WSocketStaticSlots::get_dropped(self);
    if (dropped > 0) {
        // Reset as it is reported, so each log line counts only the messages lost since the line
        // before it.
        WSocketStaticSlots::set_dropped(self, 0);
        ::lab::script::trace(env, self, "relay link: dropped " + numberText(env, dropped) + " messages past the inbox of " + std::to_string(kInboxCapacity));
    }
    // The inbox is created by the first text message; until then there is nothing to hand over.
    OxmObject* inbox = WSocketStaticSlots::get_inbox(self);
    if (!inbox)
        return;
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // The length is read again on every pass, so the loop stops early on a short inbox and also
    // sees changes made while a message was being handled.
    for (uint32_t taken = 0; taken < kMessagesPerFrame && ::lab::script::arrayLength(env, inbox->atom()) > 0; ++taken) {
        // The oldest message leaves the inbox before the receiver runs. If the receiver throws,
        // that message is not delivered a second time in the next frame.
        static_ProceedData(env, self, script::toString(env, script::callProperty(env, inbox->atom(), called::shift)));
        // Dispatched after the receiver has returned, once per message, so listeners see the state
        // that message has produced.
        Atom change = script::construct(env, toplevel->playerClass(player::classes::Event::id)->atom(), {textAtom(env, "change")});
        script::callProperty(env, atomOrNull(WSocketStaticSlots::get_SocketEvent(self)), called::dispatchEvent, {change});
    }
}

void WSocketBodies::static_handleWebSocketOpen(Env env, ClassClosure* self, OxmObject*)
{
    ::lab::script::trace(env, self, "Connected");
    // From here on Geometer sends new positions over the link instead of turning to the entry
    // servers, and SendGeo2 lets them through.
    WSocketStaticSlots::set_isConnected(self, true);
}

void WSocketBodies::static_handleWebSocketClosed(Env env, ClassClosure* self, OxmObject*)
{
    ::lab::script::trace(env, self, "Disconnected");
    // Got is left set, so a lost connection is not reopened from here; that waits for ZivUru's
    // check.
    WSocketStaticSlots::set_isConnected(self, false);
}

void WSocketBodies::static_handleConnectionFail(Env env, ClassClosure* self, OxmObject* event)
{
    ::lab::script::trace(env, self, "Connection Failure: " + ::lab::script::utf8(script::toString(env, ::lab::script::getNamed(env, atomOrNull(event), "text"))));
    WSocketStaticSlots::set_isConnected(self, false);
}

void WSocketBodies::static_handleWebSocketMessage(Env env, ClassClosure* self, OxmObject* event)
{
    // The event carries a record, not the text: its type says whether utf8Data or binaryData holds
    // the content.
    Atom message = ::lab::script::getNamed(env, atomOrNull(event), "message");
    const std::string type = ::lab::script::utf8(script::toString(env, script::getProperty(env, message, called::type)));
    if (type == "utf8") {
        OxmObject* inbox = WSocketStaticSlots::get_inbox(self);
        if (!inbox) {
            inbox = atomPointer<OxmObject>(script::newArray(env));
            WSocketStaticSlots::set_inbox(self, inbox);
        }
        Atom text = script::toAtom(env, script::toString(env, script::getProperty(env, message, kUtf8Data)));
        const uint32_t length = ::lab::script::arrayLength(env, inbox->atom());
        if (length >= kInboxCapacity) {
            // Each arrival at a full inbox costs exactly one message, either the new one or the
            // one a pairing word pushes out, so counting here is right for both.
            WSocketStaticSlots::set_dropped(self, WSocketStaticSlots::get_dropped(self) + 1);
            if (!isPairingWord(env, text))
                return;
            // A pairing word takes the place of the newest other message, or
            // of the last word when the inbox holds only words.
            uint32_t place = length - 1;
            // The test comes before the decrement, so i runs from 63 down to 0 without wrapping.
            // If places 62 and 63 hold pairing words and 61 does not, place becomes 61.
            for (uint32_t i = length; i-- > 0;) {
                if (!isPairingWord(env, ::lab::script::getIndexed(env, inbox->atom(), i))) {
                    place = i;
                    break;
                }
            }
            // Removes one message, and the push below brings the inbox back to its capacity. The
            // later words move forward by one place and the new word goes behind them, so their
            // order holds.
            script::callProperty(env, inbox->atom(), called::splice, {script::toAtom(env, double(place)), script::toAtom(env, 1.0)});
        }
        script::callProperty(env, inbox->atom(), called::push, {text});
    } else if (type == "binary") {
        // Binary messages are only logged by length. They never enter the inbox, so the receiver
        // does not see them.
        Atom data = script::getProperty(env, message, kBinaryData);
        ::lab::script::trace(env, self, "Got binary message of length " + numberText(env, script::toNumber(env, script::getProperty(env, data, called::length))));
    }
}

// Shared by the socket and both announcement loaders, so a trace from here may concern any of the
// three. It changes no state: isConnected keeps its value.
void WSocketBodies::static_ioErrorHandler(Env env, ClassClosure* self, OxmObject* event)
{
    ::lab::script::trace(env, self, "ioErrorHandler: " + ::lab::script::utf8(script::toString(env, atomOrNull(event))));
}

void WSocketBodies::static_securityErrorHandler(Env env, ClassClosure* self, OxmObject* event)
{
    ::lab::script::trace(env, self, "securityErrorHandler: " + ::lab::script::utf8(script::toString(env, atomOrNull(event))));
}

// The content of the answer is not used; the trace only shows which of the two servers replied.
void WSocketBodies::static_serverLoaded(Env env, ClassClosure* self, OxmObject*) { ::lab::script::trace(env, self, "r1"); }
void WSocketBodies::static_serverLoaded2(Env env, ClassClosure* self, OxmObject*) { ::lab::script::trace(env, self, "r2"); }

} // namespace qorex::scriptblocks::lab
