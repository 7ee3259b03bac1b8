// The compiled methods of NetConnection, NetStream, NetGroup and
// LocalConnection. Each command takes its number from the class's private
// constant and goes through the class's own invoke or invokeWithArgsArray;
// a NetStream's server commands go through its own call, and calls a
// subclass may override go through the dispatch table. NetStream's
// attachAudio and attachCamera sit with the devices' classes
// (media/capture/script/NetStreamDeviceBodies.cpp).

#include "player/events/EventNatives.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetStreamCommands.h"
#include "player/system/script/ResponderNatives.h"
#include "scriptblocks/player/classes/LocalConnection.h"
#include "scriptblocks/player/classes/NetConnection.h"
#include "scriptblocks/player/classes/NetGroup.h"
#include "scriptblocks/player/classes/NetStream.h"
#include "scriptblocks/player/ids/NetStatusEventIds.h"
#include "scriptblocks/player/ids/ResponderIds.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// constinit makes the compiler reject an initializer that would need code at run time, so these
// names are ready before any dynamic initialization. The text function turns them into script
// strings.
constinit script::Literal kUnshift {"unshift"};
constinit script::Literal kCreateStream {"createStream"};
constinit script::Literal kDispatchEvent {"dispatchEvent"};
constinit script::Literal kStatus {"status"};
constinit script::Literal kLevel {"level"};
constinit script::Literal kCode {"code"};
constinit script::Literal kPlayComplete {"NetStream.Play.Complete"};
constinit script::Literal kSeek {"seek"};
constinit script::Literal kPause {"pause"};
constinit script::Literal kPublish {"publish"};
constinit script::Literal kReceiveAudio {"receiveAudio"};
constinit script::Literal kReceiveVideo {"receiveVideo"};
constinit script::Literal kStep {"step"};
constinit script::Literal kClient {"client"};

// The largest index a group's object range may name: 2^53.
constexpr double kMaxObjectIndex = 9007199254740992.0;

using CommandSlot = uint32_t (*)(OxmObject*);

Atom text(script::Env env, const script::Literal& literal) { return script::literal(env, literal)->toAtom(); }

// A null pointer becomes script null, so optional objects such as a responder can be passed on
// without a check by the caller.
Atom atomOf(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

// invoke(command, args...) and invokeWithArgsArray(command, array) of class
// 'Ids' on 'self'.
template<class Ids> struct Commands {
    static ClassClosure* cls(script::Env env)
    {
        // The cast is unchecked: these bodies must run under a PlayerToplevel.
        return static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(Ids::id);
    }
    // The command is passed as the reader of a class constant, not as a number. The number is read
    // from the class closure on each call and becomes the first argument, so a bufferTime set to 2
    // arrives as invoke(kSetBufferTime, 2).
    template<class... Rest> static Atom invoke(script::Env env, OxmObject* self, CommandSlot command, Rest... args)
    {
        return script::callMethod(env, self, Ids::invoke, {script::toAtom(env, command(cls(env))), args...});
    }
    static Atom invokeArray(script::Env env, OxmObject* self, CommandSlot command, Atom array)
    {
        // Here the arguments travel as one array atom after the number, which suits calls whose
        // argument count is not fixed.
        return script::callMethod(env, self, Ids::invokeWithArgsArray, {script::toAtom(env, command(cls(env))), array});
    }
    // 'front' put before the elements of 'rest', then invokeWithArgsArray.
    template<class... Front> static void invokeWithRest(script::Env env, OxmObject* self, CommandSlot command, ArrayObject* rest,
                                                        Front... front)
    {
        // Changes the given array in place, so it has to be one the caller can give up, and it
        // must not be null. For call("f", r, 1, 2) the array [1, 2] becomes ["f", r, 1, 2].
        script::callProperty(env, rest->atom(), kUnshift, {front...});
        invokeArray(env, self, command, rest->atom());
    }
};

using Connection = Commands<classes::NetConnection>;
using Stream = Commands<classes::NetStream>;
using Group = Commands<classes::NetGroup>;
using ConnectionSlots = NetConnectionStaticSlots;
using StreamSlots = NetStreamStaticSlots;
using GroupSlots = NetGroupStaticSlots;

// connection.call("createStream", new Responder(onResult, onStatus)):
// TypeError 1009 for a null connection.
void askForStream(script::Env env, NetStreamObject* self, NetConnectionObject* connection)
{
    ClassClosure* responderClass = static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(classes::Responder::id);
    // Both handlers are read as properties of the stream, so the reply to the request comes back
    // to this stream object.
    Atom result = script::getProperty(env, self->atom(), classes::NetStream::names::onResult);
    Atom status = script::getProperty(env, self->atom(), classes::NetStream::names::onStatus);
    Atom responder = script::construct(env, responderClass->atom(), {result, status});
    script::callMethod(env, atomOf(connection), classes::NetConnection::call, {text(env, kCreateStream), responder});
}

// this.call(this, name, null, args...): a command for the server.
template<class... Rest> void serverCommand(script::Env env, NetStreamObject* self, const script::Literal& name, Rest... args)
{
    // Going through the call method rather than straight to invoke lets a subclass see or change
    // these commands. As an example, seek(2.5) arrives as call(this, "seek", null, 2500).
    script::callMethod(env, self, classes::NetStream::call, {self->atom(), text(env, name), kNullObjectAtom, args...});
}

// The stream's time in milliseconds, as pause and its relatives send it.
Atom timeMilliseconds(script::Env env, NetStreamObject* self)
{
    // Read through the time property, in seconds, and scaled: 12.5 gives 12500.
    return script::toAtom(env, script::toNumber(env, script::getProperty(env, self->atom(), classes::NetStream::names::time)) * 1000);
}

// An undefined answer becomes NaN here, whereas uintOf turns it into 0.
double numberOf(script::Env env, Atom answer) { return script::toNumber(env, answer); }
// Follows the script conversion to uint, so a value beyond 32 bits wraps instead of being clamped:
// 4294967297 reads as 1.
uint32_t uintOf(script::Env env, Atom answer) { return script::toUint32(env, answer); }

// RangeError 2006 for an object index below 0 or above 2^53.
void checkObjectIndex(script::Env env, double index)
{
    // Both ends are allowed: 0 and 2^53 pass. Up to that limit a double holds each whole number
    // exactly.
    if (index < 0 || index > kMaxObjectIndex)
        env.toplevel()->throwRangeError(kIndexOutOfBounds);
}

void updateObjects(script::Env env, NetGroupObject* self, CommandSlot command, bool add, double start, double end)
{
    // Both indices are checked before the command goes out, so a bad end index leaves nothing half
    // done.
    checkObjectIndex(env, start);
    checkObjectIndex(env, end);
    // The flag comes before the range: adding objects 0 to 9 sends the command with true, 0, 9.
    Group::invoke(env, self, command, script::toAtom(env, add), script::toAtom(env, start), script::toAtom(env, end));
}

} // namespace

// Declared outside the unnamed namespace, so code elsewhere can run a stream command with the same
// number lookup and dispatch as the methods here.
Atom invokeStreamCommand(script::Env env, OxmObject* stream, StreamCommandSlot command, Atom argument)
{
    return Stream::invoke(env, stream, command, argument);
}

Atom invokeStreamCommand(script::Env env, OxmObject* stream, StreamCommandSlot command, Atom argument, Atom second)
{
    return Stream::invoke(env, stream, command, argument, second);
}

// ---- NetConnection ----

void NetConnectionBodies::instanceInit(script::Env env, NetConnectionObject* self) { eb::constructBase(env, self, {}); }

void NetConnectionBodies::close(script::Env env, NetConnectionObject* self) { Connection::invoke(env, self, ConnectionSlots::get_kClose); }

void NetConnectionBodies::call(script::Env env, NetConnectionObject* self, String* command, ResponderObject* responder, ArrayObject* rest)
{
    // The command name and responder end up before the caller's arguments, in that order; without
    // a responder its place holds null, so the later arguments keep their positions.
    Connection::invokeWithRest(env, self, ConnectionSlots::get_kCall, rest, script::toAtom(env, command), atomOf(responder));
}

void NetConnectionBodies::addHeader(script::Env env, NetConnectionObject* self, String* operation, bool mustUnderstand, Atom param)
{
    // This method has a fixed argument list and hence no rest array to extend, so it builds the
    // array that invokeWithArgsArray takes.
    Atom args = script::newArray(env, {script::toAtom(env, operation), script::toAtom(env, mustUnderstand), param});
    Connection::invokeArray(env, self, ConnectionSlots::get_kAddHeader, args);
}

void NetConnectionBodies::set_httpIdleTimeout(script::Env env, NetConnectionObject* self, double value)
{
    // Checked before the value is passed on, so a negative timeout leaves the current setting as
    // it was. Zero is accepted.
    if (value < 0)
        env.toplevel()->throwRangeError(kIndexOutOfBounds);
    script::callMethod(env, self, classes::NetConnection::_SetHTTPIdleTimeout, {script::toAtom(env, value)});
}

// ---- NetStream ----

void NetStreamBodies::instanceInit(script::Env env, NetStreamObject* self, NetConnectionObject* connection, String* peerID)
{
    eb::constructBase(env, self, {});
    // The connection and peer ID are handed over after the base construction and before a server
    // stream is requested, so the object is set up by the time the request names its handlers.
    script::callMethod(env, self, classes::NetStream::ctor, {atomOf(connection), script::toAtom(env, peerID)});
    String* toServer = StreamSlots::get_CONNECT_TO_VRN(Stream::cls(env));
    // Compared as script values, because two String objects with the same text need not be the
    // same pointer. For a peer ID other than this constant no createStream request is sent.
    if (script::equals(env, script::toAtom(env, peerID), script::toAtom(env, toServer)))
        askForStream(env, self, connection);
}

void NetStreamBodies::attach(script::Env env, NetStreamObject* self, NetConnectionObject* connection)
{
    // The stream is passed as an explicit argument as well as being the object invoked on. Unlike
    // the constructor, attach then requests a server stream whatever kind of peer the stream was
    // made for.
    Stream::invoke(env, self, StreamSlots::get_kAttach, self->atom(), atomOf(connection));
    askForStream(env, self, connection);
}

void NetStreamBodies::close(script::Env env, NetStreamObject* self) { Stream::invoke(env, self, StreamSlots::get_kClose); }

void NetStreamBodies::send(script::Env env, NetStreamObject* self, String* handlerName, ArrayObject* rest)
{
    // The handler name goes first: send("onText", 1, 2) hands over ["onText", 1, 2].
    Stream::invokeWithRest(env, self, StreamSlots::get_kSend, rest, script::toAtom(env, handlerName));
}

void NetStreamBodies::call(script::Env env, NetStreamObject* self, NetStreamObject* stream, String* command, ResponderObject* responder,
                           ArrayObject* rest)
{
    // The target stream is a separate argument and need not be this object; a null one is passed
    // as script null. The server commands below reach this method with the stream itself as
    // target.
    Stream::invokeWithRest(env, self, StreamSlots::get_kCall, rest, atomOf(stream), script::toAtom(env, command), atomOf(responder));
}

double NetStreamBodies::get_bufferTime(script::Env env, NetStreamObject* self)
{
    // This and the getters that follow keep no copy of their values: each read runs a command and
    // converts its answer to the declared type.
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBufferTime));
}
void NetStreamBodies::set_bufferTime(script::Env env, NetStreamObject* self, double value)
{
    // The value is passed on without a range check here, and the command's answer is dropped; the
    // other buffer setters do the same.
    Stream::invoke(env, self, StreamSlots::get_kSetBufferTime, script::toAtom(env, value));
}
double NetStreamBodies::get_maxPauseBufferTime(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetMaxPauseBufferTime));
}
void NetStreamBodies::set_maxPauseBufferTime(script::Env env, NetStreamObject* self, double value)
{
    Stream::invoke(env, self, StreamSlots::get_kSetMaxPauseBufferTime, script::toAtom(env, value));
}
double NetStreamBodies::get_backBufferTime(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBackBufferTime));
}
void NetStreamBodies::set_backBufferTime(script::Env env, NetStreamObject* self, double value)
{
    Stream::invoke(env, self, StreamSlots::get_kSetBackBufferTime, script::toAtom(env, value));
}
double NetStreamBodies::get_bufferTimeMax(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBufferTimeMax));
}
void NetStreamBodies::set_bufferTimeMax(script::Env env, NetStreamObject* self, double value)
{
    Stream::invoke(env, self, StreamSlots::get_kSetBufferTimeMax, script::toAtom(env, value));
}
double NetStreamBodies::get_backBufferLength(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBackBufferLength));
}
double NetStreamBodies::get_time(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetTime));
}
double NetStreamBodies::get_currentFPS(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetCurrentFps));
}
double NetStreamBodies::get_bufferLength(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBufferLength));
}
double NetStreamBodies::get_liveDelay(script::Env env, NetStreamObject* self)
{
    return numberOf(env, Stream::invoke(env, self, StreamSlots::get_kGetLiveDelay));
}
uint32_t NetStreamBodies::get_bytesLoaded(script::Env env, NetStreamObject* self)
{
    // The byte, frame and codec counters are declared unsigned, so they use uintOf and not
    // numberOf.
    return uintOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBytesLoaded));
}
uint32_t NetStreamBodies::get_bytesTotal(script::Env env, NetStreamObject* self)
{
    return uintOf(env, Stream::invoke(env, self, StreamSlots::get_kGetBytesTotal));
}
uint32_t NetStreamBodies::get_decodedFrames(script::Env env, NetStreamObject* self)
{
    // The property and the command have different names: decodedFrames is answered by the
    // total-frames command.
    return uintOf(env, Stream::invoke(env, self, StreamSlots::get_kGetTotalFrames));
}
uint32_t NetStreamBodies::get_videoCodec(script::Env env, NetStreamObject* self)
{
    return uintOf(env, Stream::invoke(env, self, StreamSlots::get_kGetVideoCodecID));
}
uint32_t NetStreamBodies::get_audioCodec(script::Env env, NetStreamObject* self)
{
    return uintOf(env, Stream::invoke(env, self, StreamSlots::get_kGetAudioCodecID));
}
bool NetStreamBodies::get_inBufferSeek(script::Env env, NetStreamObject* self)
{
    return script::toBoolean(env, Stream::invoke(env, self, StreamSlots::get_kGetInBufferSeek));
}
void NetStreamBodies::set_inBufferSeek(script::Env env, NetStreamObject* self, bool value)
{
    Stream::invoke(env, self, StreamSlots::get_kSetInBufferSeek, script::toAtom(env, value));
}

void NetStreamBodies::step(script::Env env, NetStreamObject* self, int32_t frames)
{
    // Uses the argument layout of a server command, stream, name, null and value, but under its
    // own number and directly through invoke. An override of call therefore does not see it. For
    // step(-1) the values are this, "step", null, -1.
    Stream::invoke(env, self, StreamSlots::get_kStep, self->atom(), text(env, kStep), kNullObjectAtom, script::toAtom(env, frames));
}

void NetStreamBodies::publish(script::Env env, NetStreamObject* self, String* name, String* type)
{
    // A null or empty type is left out altogether and not sent as an empty argument: publish("a",
    // "") sends just the name, while publish("a", "live") sends both.
    if (type && type->length() > 0)
        serverCommand(env, self, kPublish, script::toAtom(env, name), script::toAtom(env, type));
    else
        serverCommand(env, self, kPublish, script::toAtom(env, name));
}

void NetStreamBodies::seek(script::Env env, NetStreamObject* self, double offset)
{
    // Script gives seconds and the command carries milliseconds, fractions included: 1.5 becomes
    // 1500.
    serverCommand(env, self, kSeek, script::toAtom(env, offset * 1000));
}

// Pause, resume and togglePause share one command and differ in its flag: true, false or
// undefined. The current time goes with each, so the position at the moment of the call is sent
// along.
void NetStreamBodies::pause(script::Env env, NetStreamObject* self) { serverCommand(env, self, kPause, kTrueAtom, timeMilliseconds(env, self)); }

void NetStreamBodies::resume(script::Env env, NetStreamObject* self)
{
    serverCommand(env, self, kPause, kFalseAtom, timeMilliseconds(env, self));
}

void NetStreamBodies::togglePause(script::Env env, NetStreamObject* self)
{
    // Undefined states neither direction, which leaves it to the receiver of the command to work
    // out the new state.
    serverCommand(env, self, kPause, kUndefinedAtom, timeMilliseconds(env, self));
}

void NetStreamBodies::receiveAudio(script::Env env, NetStreamObject* self, bool flag)
{
    serverCommand(env, self, kReceiveAudio, script::toAtom(env, flag));
}

void NetStreamBodies::receiveVideo(script::Env env, NetStreamObject* self, bool flag)
{
    serverCommand(env, self, kReceiveVideo, script::toAtom(env, flag));
}

// The server knows one video command: the rate goes as receiveVideo's argument.
void NetStreamBodies::receiveVideoFPS(script::Env env, NetStreamObject* self, double fps)
{
    // The same command thus carries a boolean from receiveVideo and a number from here; a receiver
    // has to tell them apart by type.
    serverCommand(env, self, kReceiveVideo, script::toAtom(env, fps));
}

// The default accepts whichever peer connects; a subclass overrides it to choose.
bool NetStreamBodies::onPeerConnect(script::Env, NetStreamObject*, NetStreamObject*) { return true; }

void NetStreamBodies::onStatus(script::Env env, NetStreamObject* self, Atom info)
{
    ClassClosure* eventClass = static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(classes::NetStatusEvent::id);
    // The two false values make the event neither bubble nor cancelable. The literal for its type
    // is also the level value in the play-complete object below, so changing it would alter both.
    Atom event = script::construct(env, eventClass->atom(), {text(env, kStatus), kFalseAtom, kFalseAtom, info});
    // Called by name on the object, so a dispatchEvent defined by a subclass is the one that runs.
    script::callProperty(env, self->atom(), kDispatchEvent, {event});
}

Atom NetStreamBodies::static_createOnPlayStatusCompleteObject(script::Env env, NetStreamClass*)
{
    // The list alternates names and values, giving {level: "status", code:
    // "NetStream.Play.Complete"}.
    return script::newObject(env, {text(env, kLevel), text(env, kStatus), text(env, kCode), text(env, kPlayComplete)});
}

// ---- NetGroup ----

void NetGroupBodies::instanceInit(script::Env env, NetGroupObject* self, NetConnectionObject* connection, String* groupspec)
{
    eb::constructBase(env, self, {});
    // Runs after the base construction; a null connection is passed on as script null and not
    // rejected here.
    script::callMethod(env, self, classes::NetGroup::ctor, {atomOf(connection), script::toAtom(env, groupspec)});
}

void NetGroupBodies::close(script::Env env, NetGroupObject* self) { Group::invoke(env, self, GroupSlots::get_kClose); }

String* NetGroupBodies::post(script::Env env, NetGroupObject* self, Atom message)
{
    // The message goes over as the atom it came in, without conversion, and the command's answer
    // is returned as the string.
    return script::coerceString(env, Group::invoke(env, self, GroupSlots::get_kPost, message));
}

String* NetGroupBodies::sendToNearest(script::Env env, NetGroupObject* self, Atom message, String* groupAddress)
{
    // The two trailing nulls fill arguments that this method does not offer, so the command gets
    // four values after its number.
    return script::coerceString(env, Group::invoke(env, self, GroupSlots::get_kSendToNearest, message, script::toAtom(env, groupAddress),
                                                   kNullObjectAtom, kNullObjectAtom));
}

String* NetGroupBodies::sendToNeighbor(script::Env env, NetGroupObject* self, Atom message, String* sendMode)
{
    return script::coerceString(env, Group::invoke(env, self, GroupSlots::get_kSendToNeighbor, message, script::toAtom(env, sendMode)));
}

String* NetGroupBodies::sendToAllNeighbors(script::Env env, NetGroupObject* self, Atom message)
{
    constinit static script::Literal kAllNeighbors {"allNeighbors"};
    // Shares the command of sendToNeighbor, with a fixed mode in place of the caller's.
    return script::coerceString(env, Group::invoke(env, self, GroupSlots::get_kSendToNeighbor, message, text(env, kAllNeighbors)));
}

String* NetGroupBodies::get_receiveMode(script::Env env, NetGroupObject* self)
{
    return script::coerceString(env, Group::invoke(env, self, GroupSlots::get_kGetReceiveMode));
}

void NetGroupBodies::set_receiveMode(script::Env env, NetGroupObject* self, String* mode)
{
    Group::invoke(env, self, GroupSlots::get_kSetReceiveMode, script::toAtom(env, mode));
}

String* NetGroupBodies::get_replicationStrategy(script::Env env, NetGroupObject* self)
{
    return script::coerceString(env, Group::invoke(env, self, GroupSlots::get_kGetReplicationStrategy));
}

void NetGroupBodies::set_replicationStrategy(script::Env env, NetGroupObject* self, String* strategy)
{
    Group::invoke(env, self, GroupSlots::get_kSetReplicationStrategy, script::toAtom(env, strategy));
}

double NetGroupBodies::get_estimatedMemberCount(script::Env env, NetGroupObject* self)
{
    return numberOf(env, Group::invoke(env, self, GroupSlots::get_kGetEstimatedMemberCount));
}

double NetGroupBodies::get_neighborCount(script::Env env, NetGroupObject* self)
{
    return numberOf(env, Group::invoke(env, self, GroupSlots::get_kGetNeighborCount));
}

void NetGroupBodies::addHaveObjects(script::Env env, NetGroupObject* self, double startIndex, double endIndex)
{
    // The have and want lists each have one command for both directions; true adds the range and
    // false removes it. The index checks in updateObjects apply to all four methods.
    updateObjects(env, self, GroupSlots::get_kUpdateHaveBlocks, true, startIndex, endIndex);
}

void NetGroupBodies::removeHaveObjects(script::Env env, NetGroupObject* self, double startIndex, double endIndex)
{
    updateObjects(env, self, GroupSlots::get_kUpdateHaveBlocks, false, startIndex, endIndex);
}

void NetGroupBodies::addWantObjects(script::Env env, NetGroupObject* self, double startIndex, double endIndex)
{
    // Differs from addHaveObjects in the command alone, so a mix-up of the two slot readers would
    // compile and silently change the wrong list.
    updateObjects(env, self, GroupSlots::get_kUpdateWantBlocks, true, startIndex, endIndex);
}

void NetGroupBodies::removeWantObjects(script::Env env, NetGroupObject* self, double startIndex, double endIndex)
{
    updateObjects(env, self, GroupSlots::get_kUpdateWantBlocks, false, startIndex, endIndex);
}

void NetGroupBodies::writeRequestedObject(script::Env env, NetGroupObject* self, int32_t requestID, Atom object)
{
    // The request number ties the object to the request it answers; denyRequestedObject below
    // sends the number alone.
    Group::invoke(env, self, GroupSlots::get_kWriteRequestedBlock, script::toAtom(env, requestID), object);
}

void NetGroupBodies::denyRequestedObject(script::Env env, NetGroupObject* self, int32_t requestID)
{
    Group::invoke(env, self, GroupSlots::get_kDenyRequestedBlock, script::toAtom(env, requestID));
}

bool NetGroupBodies::addNeighbor(script::Env env, NetGroupObject* self, String* peerID)
{
    // The answer goes through script truth conversion, so an undefined or null answer reads as
    // false.
    return script::toBoolean(env, Group::invoke(env, self, GroupSlots::get_kAddNeighbor, script::toAtom(env, peerID)));
}

bool NetGroupBodies::addMemberHint(script::Env env, NetGroupObject* self, String* peerID)
{
    return script::toBoolean(env, Group::invoke(env, self, GroupSlots::get_kAddMemberHint, script::toAtom(env, peerID)));
}

// ---- LocalConnection: stores what it is given, does nothing else ----

void LocalConnectionBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The store is null while the base is constructed; reading or setting a stub property in that
    // time throws the null-reference error.
    LocalConnectionSlots::set_stubProperties(self, kNullObjectAtom);
    eb::constructBase(env, self, {});
    // Has to come before the client is set, since setStubProperty throws while there is no store.
    script::callMethod(env, self, classes::LocalConnection::initStubProperties);
    script::callMethod(env, self, classes::LocalConnection::setStubProperty, {text(env, kClient), kNullObjectAtom});
}

void LocalConnectionBodies::initStubProperties(script::Env env, OxmObject* self)
{
    // Puts a fresh, empty object in place, so calling it again drops whatever was stored before,
    // the client included.
    LocalConnectionSlots::set_stubProperties(self, script::newObject(env));
}

void LocalConnectionBodies::setStubProperty(script::Env env, OxmObject* self, String* name, Atom value)
{
    Atom store = LocalConnectionSlots::get_stubProperties(self);
    // Covers an undefined store as well as null, and raises the same error as getStubProperty
    // does.
    if (isNullOrUndefinedAtom(store))
        env.toplevel()->throwTypeError(kNullReference);
    env.toplevel()->setPublicProperty(store, name, value);
}

Atom LocalConnectionBodies::getStubProperty(script::Env env, OxmObject* self, String* name)
{
    Atom store = LocalConnectionSlots::get_stubProperties(self);
    if (isNullOrUndefinedAtom(store))
        env.toplevel()->throwTypeError(kNullReference);
    return env.toplevel()->getPublicProperty(store, name);
}

Atom LocalConnectionBodies::get_client(script::Env env, OxmObject* self)
{
    Atom value = script::callMethod(env, self, classes::LocalConnection::getStubProperty, {text(env, kClient)});
    // A client that was never stored reads as undefined and is reported as null, the same as one
    // set to null.
    return value == kUndefinedAtom ? kNullObjectAtom : value;
}

void LocalConnectionBodies::set_client(script::Env env, OxmObject* self, Atom client)
{
    // Goes through the method and not the slot, so a subclass that overrides setStubProperty also
    // handles the client.
    script::callMethod(env, self, classes::LocalConnection::setStubProperty, {text(env, kClient), client});
}

void LocalConnectionBodies::connect(script::Env, OxmObject*, String*) { }
void LocalConnectionBodies::close(script::Env, OxmObject*) { }
void LocalConnectionBodies::send(script::Env, OxmObject*, String*, String*, ArrayObject*) { }
void LocalConnectionBodies::allowDomain(script::Env, OxmObject*, ArrayObject*) { }
void LocalConnectionBodies::allowInsecureDomain(script::Env, OxmObject*, ArrayObject*) { }
String* LocalConnectionBodies::get_domain(script::Env, OxmObject*) { return nullptr; }
bool LocalConnectionBodies::get_isPerUser(script::Env, OxmObject*) { return false; }
// The value is dropped, so the getter keeps answering false after a set to true.
void LocalConnectionBodies::set_isPerUser(script::Env, OxmObject*, bool) { }
// Lets a script that tests for support before connecting find out that there is none.
bool LocalConnectionBodies::static_get_isSupported(script::Env, ClassClosure*) { return false; }

} // namespace qorex::scriptblocks::player
