#pragma once
// The builtin block's native class of MessageChannel: a plain script
// object over one shared Channel (ChannelHandle). Each Toplevel keeps one
// wrapper per channel. Only the channel's sending worker may send and only
// its receiving worker receive (a channel passed on to a third worker is
// neither there); sends and receives wait interruptibly for the worker
// attached on the calling thread.

#include "vm/builtins/workers/WorkerHandle.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class MessageChannelClass final : public ClassClosure, public ChannelWrappers {
public:
    using ClassClosure::ClassClosure;
    OxmObject* channelFor(Channel* channel) override;
};

class MessageChannelObject final : public OxmObject, public ChannelHandle {
public:
    using OxmObject::OxmObject;

    void send(Atom arg, int32_t queueLimit) { ChannelHandle::send(toplevel(), arg, queueLimit); }
    Atom receive(bool blockUntilReceived) { return ChannelHandle::receive(toplevel(), blockUntilReceived); }
    bool get_messageAvailable() { return messageAvailable(); }
    String* get_state() { return stateText(core()); }
    void close() { ChannelHandle::close(); }

    // Keeps 'channel' and registers this object as the Toplevel's wrapper of it.
    void bind(Channel* channel);
};

// MessageChannelState holds its texts as constants.
class MessageChannelStateClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
