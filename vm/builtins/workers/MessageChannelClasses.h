#pragma once
// The native class of MessageChannel: a script object over one shared
// Channel. Each Toplevel keeps one wrapper per channel. Only the
// channel's sending worker may send and only its receiving worker receive
// (a channel passed on to a third worker is neither there); sends and
// receives wait interruptibly for the worker attached on the calling thread.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class Channel;
class Isolate;
class String;
class Toplevel;

class MessageChannelClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class MessageChannelObject final : public OxmObject {
public:
    using OxmObject::OxmObject;

    // ArgumentError 3736 unless the caller is the sender; IOError 3738 when
    // the channel is closed. 'queueLimit' as Channel::send.
    void send(Atom arg, int32_t queueLimit);
    // ArgumentError 3737 unless the caller is the receiver; IOError 3738
    // when the channel is closed. Undefined when nothing was taken.
    Atom receive(bool blockUntilReceived);
    bool get_messageAvailable();
    // "open", "closing" or "closed".
    String* get_state();
    void close();

    // Keeps 'channel' and registers this object as the Toplevel's wrapper of it.
    void bind(Channel* channel);
    Channel* channel() const { return m_channel.get(); }

    // The Toplevel's MessageChannel object of 'channel', made and bound on first use.
    static MessageChannelObject* wrapperFor(Toplevel* toplevel, Channel* channel);

private:
    // The calling worker; 'notEndpointError' (ArgumentError) when there is none.
    Isolate& callingEndpoint(int32_t notEndpointError);

    KKgc::FixedHeapRef<Channel> m_channel;
};

// MessageChannelState holds its texts as constants.
class MessageChannelStateClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
