/*
 * Routes the numbered calls of a legacy stream object into the stream core's single entry point,
 * rewriting some of them on the way. Construction and the named commands become core calls with a
 * new id and argument list, and ids not handled here pass through unchanged. After construction
 * over a server connection, a createStream request goes out with a responder that remembers the
 * stream; its reply comes back through the same call method and gives the core its id.
 */
#include "net/script/connections/LegacyNetStreamClass.h"

#include "legacy/natives/SystemObjects.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/NetConnectionSession.h"
#include "net/script/connections/SessionStreamLink.h"

#include <iterator>
#include <vector>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using legacy::SystemObjects;
using media::stream::NetStreamCore;

namespace {

// The member of a createStream responder that names its stream.
constexpr const char* kResponderStream = "__netStream";

} // namespace

media::stream::StreamConnectionLink* LegacyNetStreamClass::linkOf(ScriptObject* connection)
{
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(connection);
    return session ? &session->streamLink() : nullptr;
}

std::unique_ptr<NetStreamCore> LegacyNetStreamClass::makeCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection,
    legacy::NativeCall& call)
{
    if (call.bridged)
        return static_cast<StreamBinder*>(call.bridged)->bindCore(heap, connection);
    return NetStreamHost::makeCore(heap, connection, call);
}

void LegacyNetStreamClass::dispatch(legacy::NativeCall& call, int32_t id, std::span<const ScriptAtom> args)
{
    // The movie is carried over, but the bridged object is not, so a binder is seen on calls that
    // reach invoke directly at the end of call.
    legacy::NativeCall forwarded {call.heap, call.thisObject, id, args, call.result};
    forwarded.movie = call.movie;
    NetStreamCore::invoke(forwarded, *this);
}

void LegacyNetStreamClass::call(legacy::NativeCall& call)
{
    if (call.id == int32_t(SystemObjects::kNetStreamConstruct)) {
        // Calling the constructor as a plain function, without new, does nothing.
        if (call.isConstruct)
            construct(call);
        return;
    }
    if (call.id == kCreateStreamResult) {
        // thisObject is the responder; the core takes the id as its stream's.
        ScriptObject* responder = call.thisObject;
        const ScriptAtom stream = responder ? responder->getMember(kResponderStream) : ScriptAtom();
        const ScriptAtom args[] = {stream, call.arg(0)};
        dispatch(call, NetStreamCore::kStreamIdAssigned, args);
        return;
    }
    // The command's position in the name table is its distance from the play id; ids below or
    // beyond the table fall through to the core.
    const int32_t command = call.id - int32_t(SystemObjects::kNetStreamPlay);
    if (command >= 0 && command < int32_t(std::size(SystemObjects::kNetStreamCommands))) {
        if (!call.thisObject)
            return;
        // The layout is stream, command name, null where a responder would go, then the caller's
        // arguments: a seek given 5 becomes stream, name, null, 5.
        std::vector<ScriptAtom> args {ScriptAtom::object(call.thisObject), call.heap.string(SystemObjects::kNetStreamCommands[command]),
            ScriptAtom::null()};
        args.insert(args.end(), call.args.begin(), call.args.end());
        dispatch(call, NetStreamCore::kCall, args);
        return;
    }
    NetStreamCore::invoke(call, *this);
}

void LegacyNetStreamClass::construct(legacy::NativeCall& call)
{
    ScriptObject* stream = call.thisObject;
    if (!stream)
        return;
    const ScriptAtom args[] = {ScriptAtom::object(stream), call.arg(0), call.arg(1)};
    dispatch(call, NetStreamCore::kConstructLegacy, args);
    call.result = ScriptAtom::object(stream);
    NetStreamCore* core = NetStreamCore::of(stream);
    // No stream is requested when the core has no connection, is connected to null or publishes
    // directly.
    if (core && core->connection() && !core->connection()->connectedToNull() && !core->directPublisher())
        askForStream(call, stream);
}

// connection.call("createStream", responder): the reply's number is the
// stream's id.
void LegacyNetStreamClass::askForStream(legacy::NativeCall& call, ScriptObject* stream)
{
    NetConnectionSession* session = LegacyNetConnectionClass::sessionOf(call.arg(0).objectValue());
    if (!session)
        return;
    ScriptObject* responder = call.heap.makeObject();
    // The responder is reachable from nowhere else yet, and the allocations that follow could
    // otherwise let it be collected.
    legacy::ScriptObjectRoot hold(responder);
    // The reply arrives with the responder as its object, so this member is how the stream is
    // found again.
    responder->setMemberByName(kResponderStream, ScriptAtom::object(stream), legacy::ScriptVariable::kDontEnum);
    responder->setMemberByName("onResult", ScriptAtom::object(call.heap.makeNativeFunction(this, kCreateStreamResult)),
        legacy::ScriptVariable::kDontEnum);
    const ScriptAtom args[] = {call.heap.string("createStream"), ScriptAtom::object(responder)};
    session->sendCall(args);
}

} // namespace coreplayer
