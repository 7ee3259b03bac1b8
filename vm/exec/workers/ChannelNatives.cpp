/*
 * Checks the caller's role and the channel's state, then converts between script values and
 * message items around Channel::send and Channel::receive. Conversion happens outside those calls,
 * so the channel's monitor is not held by them while values are encoded or rebuilt. After a
 * failure the state is read again to tell a closed channel from an interrupted wait.
 */
#include "vm/exec/workers/ChannelNatives.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/Isolate.h"

namespace qorex {

namespace {

bool isAlive(const Isolate& caller)
{
    if (caller.isPrimordial())
        return true;
    // Relies on the numeric order of IsolateState: values above Running count as no longer alive.
    return !caller.isInterrupted() && int32_t(caller.state()) <= int32_t(IsolateState::Running);
}

// Returns normally for a worker that is not alive, so callers need their own return after it.
void throwClosedIfAlive(OxmCore* core, const Isolate& caller)
{
    if (isAlive(caller))
        core->errors().throwErrorV(BuiltinClassId::IOError, kChannelClosedError);
}

} // namespace

bool sendMessage(OxmCore* core, Channel& channel, Isolate& caller, Atom value, int32_t queueLimit, Toplevel* toplevel)
{
    TelemetrySpan span(core->telemetry(), ".player.message.send");
    if (caller.id() != channel.senderId())
        core->errors().throwErrorV(BuiltinClassId::ArgumentError, kNotSender);
    if (channel.state() != ChannelState::Open) {
        throwClosedIfAlive(core, caller);
        return false;
    }
    MessageItem item = makeMessageItem(core, value, caller.aggregate().objectCodec(), toplevel);
    if (channel.send(std::move(item), queueLimit, &caller.waitState()))
        return true;
    // Still Open here means the wait was interrupted, which gives false without an error.
    if (channel.state() != ChannelState::Open)
        throwClosedIfAlive(core, caller);
    return false;
}

Atom receiveMessage(OxmCore* core, Channel& channel, Isolate& caller, bool block, Toplevel* toplevel)
{
    TelemetrySpan span(core->telemetry(), ".player.message.receive");
    if (caller.id() != channel.receiverId())
        core->errors().throwErrorV(BuiltinClassId::ArgumentError, kNotReceiver);
    // Closing passes, as messages are still queued then.
    if (channel.state() == ChannelState::Closed) {
        throwClosedIfAlive(core, caller);
        return kUndefinedAtom;
    }
    MessageItem item;
    if (!channel.receive(block, &caller.waitState(), item)) {
        // A receive that does not block returns undefined even if the channel closed since the
        // first check.
        if (block && channel.state() == ChannelState::Closed)
            throwClosedIfAlive(core, caller);
        return kUndefinedAtom;
    }
    return item.materialize(core, caller.aggregate().objectCodec(), toplevel);
}

} // namespace qorex
