// XMLSocket: text messages, each ended by one zero byte, over an internal
// Socket whose "connect", "close", "ioError" and "securityError" it
// dispatches again as its own. Received bytes collect in _rcvBuffer until a
// zero byte completes a message, which is read as UTF-8 (a leading
// byte-order mark skipped) and dispatched as a "data" DataEvent. A message
// that grows past 16 MiB without its zero byte closes the socket with
// "ioError" 2031 instead of growing the buffer without end.

#include "net/script/sockets/SocketNatives.h"
#include "scriptblocks/player/classes/XMLSocket.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "net/script/xmlsocket/XmlSocketFraming.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "scriptblocks/player/classes/Socket.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstring>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constexpr int32_t kSocketError = 2031;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kReadUTFBytes {"readUTFBytes"};
constinit script::Literal kToXMLString {"toXMLString"};
constinit script::Literal kToString {"toString"};
constinit script::Literal kTimeout {"timeout"};

using Slots = XMLSocketSlots;
using ids = classes::XMLSocket;
using socket = classes::Socket;

String* interned(script::Env env, const char* s) { return CoreStrings::of(env.core()).internStringLatin1(s); }

// The internal socket as a call target, or the null atom while the slot is still empty.
Atom internalSocket(OxmObject* self)
{
    SocketObject* s = Slots::get__internalSocket(self);
    return s ? s->atom() : kNullObjectAtom;
}

// Registers through the script-visible addEventListener. The last three arguments are its
// defaults: no capture phase, priority 0, a strong reference.
void listen(script::Env env, Atom target, const char* type, Atom listener)
{
    script::callProperty(env, target, kAddEventListener,
        {interned(env, type)->toAtom(), listener, kFalseAtom, script::toAtom(env, int32_t(0)), kFalseAtom});
}

} // namespace

// Builds the receive state first and the internal Socket after it, because scanAndSendEvent needs
// both the buffer and the socket. Host and port go straight to the Socket constructor; a null host
// is passed on as script null.
void XMLSocketBodies::instanceInit(script::Env env, OxmObject* self, String* host, int32_t port)
{
    eb::constructBase(env, self, {});
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom buffer = script::construct(env, toplevel->getBuiltinClass(BuiltinClassId::ByteArray)->atom());
    Slots::set__rcvBuffer(self, atomPointer<OxmObject>(buffer));
    Slots::set__bytesInPacket(self, 0);
    Atom made = script::construct(env, toplevel->playerClass(socket::id)->atom(),
                                  {host ? host->toAtom() : kNullObjectAtom, script::toAtom(env, port)});
    Slots::set__internalSocket(self, atomPointer<SocketObject>(made));
    // Reading a method as a property yields a closure bound to self, so the listener runs on this
    // XMLSocket although the internal socket dispatches the event. One closure serves all four
    // event types.
    Atom reflect = script::getProperty(env, self->atom(), ids::names::reflectEvent);
    for (const char* type : {"close", "connect", "ioError", "securityError"})
        listen(env, made, type, reflect);
    // "socketData" is not reflected: its bytes are first cut into messages, and script sees "data"
    // events instead.
    listen(env, made, "socketData", script::getProperty(env, self->atom(), ids::names::scanAndSendEvent));
}

void XMLSocketBodies::connect(script::Env env, OxmObject* self, String* host, int32_t port)
{
    script::callMethod(env, internalSocket(self), socket::connect,
                       {host ? host->toAtom() : kNullObjectAtom, script::toAtom(env, port)});
}

// Converts the value to text, writes it with its terminator and flushes, so each call puts one
// whole message on its way. Null and undefined throw before anything is written.
void XMLSocketBodies::send(script::Env env, OxmObject* self, Atom object)
{
    if (isNullOrUndefinedAtom(object))
        AotRuntime::throwNullOrUndefinedError(env.methodEnv(), object);
    ClassClosure* xml = env.toplevel()->getBuiltinClass(BuiltinClassId::XML);
    // XML values need toXMLString: for an element with simple content, toString gives the content
    // alone. <a>hi</a> would be sent as "hi", without its tags.
    Atom text = script::callProperty(env, object, xml && xml->isType(object) ? kToXMLString : kToString);
    Atom s = internalSocket(self);
    script::callMethod(env, s, socket::writeUTFBytes, {text});
    // writeUTFBytes adds neither length nor terminator, so the zero byte that ends the message is
    // written separately.
    script::callMethod(env, s, socket::writeByte, {script::toAtom(env, int32_t(0))});
    script::callMethod(env, s, socket::flush);
}

void XMLSocketBodies::close(script::Env env, OxmObject* self) { script::callMethod(env, internalSocket(self), socket::close); }

bool XMLSocketBodies::get_connected(script::Env env, OxmObject* self)
{
    return script::toBoolean(env, script::callMethod(env, internalSocket(self), socket::get_connected));
}

// The time-out is not kept here. Getter and setter both go to the internal socket's property,
// which holds the one value.
int32_t XMLSocketBodies::get_timeout(script::Env env, OxmObject* self)
{
    return script::toInt32(env, script::getProperty(env, internalSocket(self), kTimeout));
}

void XMLSocketBodies::set_timeout(script::Env env, OxmObject* self, int32_t value)
{
    script::setProperty(env, internalSocket(self), kTimeout, script::toAtom(env, value));
}

void XMLSocketBodies::reflectEvent(script::Env env, OxmObject* self, EventObject* event)
{
    script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {event ? event->atom() : kNullObjectAtom});
}

// Appends the new bytes to the unfinished message, dispatches what is now complete and keeps the
// rest. Between calls the buffer's length, its position and _bytesInPacket are equal. With a zero
// byte written as |, receiving "ab|cd" dispatches "ab" and keeps "cd" with a count of 2; a
// following "e|" is stored at offset 2 and completes "cde".
void XMLSocketBodies::scanAndSendEvent(script::Env env, OxmObject* self, OxmObject*)
{
    auto* bufferObject = dynamic_cast<ByteArrayObject*>(Slots::get__rcvBuffer(self));
    SocketObject* s = Slots::get__internalSocket(self);
    if (!bufferObject || !s)
        return;
    ByteArrayBuffer& buffer = bufferObject->array()->buffer();
    // 1. Everything the socket holds, after the unfinished message.
    const uint32_t position = buffer.getPosition();
    // Length 0 asks readBytes for everything available. The bytes are stored from offset
    // 'position', directly behind the kept ones.
    if (script::toUint32(env, script::callMethod(env, s->atom(), classes::Socket::get_bytesAvailable)) > 0)
        script::callMethod(env, s->atom(), socket::readBytes,
                           {bufferObject->atom(), script::toAtom(env, position), script::toAtom(env, uint32_t(0))});
    buffer.setPosition(position);
    // 2.-3. Each complete message, in order.
    const coreplayer::ScriptFrameScan scan =
        coreplayer::scanScriptFrames(buffer.getData(), buffer.getLength(), Slots::get__bytesInPacket(self));
    // The scan is finished before the first handler runs. A handler that closes the socket
    // therefore does not stop this loop: messages already received are still dispatched.
    for (const coreplayer::ScriptFrameScan::Message& message : scan.messages) {
        // readUTFBytes reads from the current position, so each message's start is set anew
        // instead of relying on where the last read stopped.
        buffer.setPosition(uint32_t(message.start));
        Atom text = script::callProperty(env, bufferObject->atom(), kReadUTFBytes,
                                         {script::toAtom(env, uint32_t(message.length))});
        auto* dispatcher = dynamic_cast<coreplayer::EventDispatcherObject*>(self);
        if (dispatcher)
            coreplayer::dispatchDataEvent(dispatcher, interned(env, "data"), false, false, script::coerceString(env, text));
    }
    // 4. The unfinished message moves to the front.
    if (scan.overflowed) {
        // Complete messages ahead of the oversized one have been dispatched by now. The state is
        // reset before the close and the event, so that a handler which connects again starts with
        // an empty buffer.
        buffer.setLength(0);
        buffer.setPosition(0);
        Slots::set__bytesInPacket(self, 0);
        script::callMethod(env, s->atom(), socket::close);
        if (auto* dispatcher = dynamic_cast<coreplayer::EventDispatcherObject*>(self))
            coreplayer::dispatchIOErrorEvent(dispatcher, interned(env, "ioError"), false, false, kSocketError,
                                             interned(env, ""));
        // Returning here keeps the code below from storing the scan's counts over the state just
        // reset.
        return;
    }
    const uint32_t kept = uint32_t(scan.scanned);
    // With nothing kept, or the rest already at the front, no bytes need to move. Otherwise the
    // ranges can overlap (10 bytes kept from offset 3, for example), which is why memmove is used
    // and not memcpy.
    if (kept != 0 && scan.keepFrom != 0) {
        uint8_t* data = buffer.getWritableData();
        std::memmove(data, data + scan.keepFrom, kept);
    }
    // Cuts off the dispatched bytes and restores the equality of length, position and count. The
    // position is where the next call appends, and the count is handed to the next scan.
    buffer.setLength(kept);
    buffer.setPosition(kept);
    Slots::set__bytesInPacket(self, kept);
}

} // namespace qorex::scriptblocks::player
