#include "vm/builtins/workers/MessageChannelClasses.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptFactories.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/ChannelNatives.h"
#include "vm/exec/workers/Isolate.h"

namespace qorex {

MessageChannelObject* MessageChannelObject::wrapperFor(Toplevel* toplevel, Channel* channel)
{
    if (OxmObject* known = toplevel->findNativeWrapper(channel))
        return static_cast<MessageChannelObject*>(known);
    ClassClosure* channels = toplevel->getBuiltinClass(BuiltinClassId::MessageChannel);
    auto* object = static_cast<MessageChannelObject*>(script::createInstance<MessageChannelObject>(channels));
    object->bind(channel);
    return object;
}

void MessageChannelObject::bind(Channel* channel)
{
    m_channel = channel;
    toplevel()->registerNativeWrapper(channel, this);
}

Isolate& MessageChannelObject::callingEndpoint(int32_t notEndpointError)
{
    // Every object the library makes is bound and has a calling worker.
    Isolate* caller = Isolate::current();
    if (!m_channel || !caller)
        CoreErrors::of(core()).throwErrorV(BuiltinClassId::ArgumentError, notEndpointError);
    return *caller;
}

void MessageChannelObject::send(Atom arg, int32_t queueLimit)
{
    Isolate& caller = callingEndpoint(kNotSender);
    (void)sendMessage(core(), *m_channel, caller, arg, queueLimit, toplevel());
}

Atom MessageChannelObject::receive(bool blockUntilReceived)
{
    Isolate& caller = callingEndpoint(kNotReceiver);
    return receiveMessage(core(), *m_channel, caller, blockUntilReceived, toplevel());
}

bool MessageChannelObject::get_messageAvailable() { return m_channel && m_channel->messageAvailable(); }

String* MessageChannelObject::get_state()
{
    ChannelState state = m_channel ? m_channel->state() : ChannelState::Closed;
    const char* text = state == ChannelState::Open ? "open" : state == ChannelState::Closing ? "closing" : "closed";
    return CoreStrings::of(core()).internConstantString(text);
}

void MessageChannelObject::close()
{
    if (m_channel)
        m_channel->close();
}

} // namespace qorex
