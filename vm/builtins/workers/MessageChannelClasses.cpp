/*
 * Connects a shared Channel with its script wrapper.
 */
#include "vm/builtins/workers/MessageChannelClasses.h"

#include "vm/exec/workers/Channel.h"

namespace qorex {

OxmObject* MessageChannelClass::channelFor(Channel* channel) { return wrapperOf<MessageChannelObject>(toplevel(), this, channel); }

void MessageChannelObject::bind(Channel* channel)
{
    // Set before registering, so the registered wrapper already has its channel.
    setChannel(channel);
    toplevel()->registerNativeWrapper(channel, this);
}

} // namespace qorex
