#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"

#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/engine/StreamRelayFlows.h"
#include "net/realtime/rtmfp/engine/StreamServerBinding.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

#include <algorithm>

namespace {

// Each handle of the set as it was, held while it is told (a listener may
// close handles or change the set).
template <class Tell>
void eachHandleHeld(const std::set<RtmfpGroupHandle*>& set, Tell tell)
{
    std::vector<RtmfpGroupHandle*> handles(set.begin(), set.end());
    for (RtmfpGroupHandle* handle : handles)
        handle->retain();
    for (RtmfpGroupHandle* handle : handles) {
        tell(handle);
        handle->release();
    }
}

} // namespace

RtmfpGroupStreams::~RtmfpGroupStreams() { clear(); }

RtmfpGroupStreams::Tracked* RtmfpGroupStreams::find(const MulticastSwarm* stream) const
{
    auto it = m_streams.find(const_cast<MulticastSwarm*>(stream));
    return it == m_streams.end() ? nullptr : const_cast<Tracked*>(&it->second);
}

bool RtmfpGroupStreams::tracked(const MulticastSwarm* stream) const { return find(stream) != nullptr; }

const std::set<RtmfpGroupHandle*>* RtmfpGroupStreams::handleSet(const MulticastSwarm* stream) const
{
    Tracked* t = find(stream);
    return t ? &t->handles : nullptr;
}

StreamIpMulticastStats* RtmfpGroupStreams::ipMulticastStats(const MulticastSwarm* stream) const
{
    Tracked* t = find(stream);
    return t ? t->stats.get() : nullptr;
}

bool RtmfpGroupStreams::streamPublished(MulticastSwarm* stream)
{
    if (!(m_group->flags() & RtmfpGroup::kMulticast) || m_group->closed() || !stream || stream->streamName().empty())
        return false;
    if (find(stream))
        return true;
    const GroupBytes name = stream->streamName();
    auto named = m_byName.find(name);
    const bool newName = named == m_byName.end();
    if (newName)
        named = m_byName.emplace(name, std::set<MulticastSwarm*> {}).first;
    named->second.insert(stream);
    stream->retain();
    Tracked& t = m_streams[stream];
    t.stats = std::make_unique<StreamIpMulticastStats>(m_group->core()->instance()->now());
    // The record is the stream's context: its address stays while tracked.
    stream->setStreamContext(&t);
    if (newName)
        m_group->streamNameNotice(name, true);
    return true;
}

std::vector<GroupBytes> RtmfpGroupStreams::names() const
{
    std::vector<GroupBytes> out;
    for (const auto& entry : m_byName)
        out.push_back(entry.first);
    return out;
}

void RtmfpGroupStreams::streamMessage(MulticastSwarm* stream, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count)
{
    Tracked* tracked = find(stream);
    if (!tracked || m_group->closed())
        return;
    if (StreamServerBinding* b = binding(stream))
        b->delivered(length, first, count);
    stream->retain();
    // Waiting handles that take this stream move into its set.
    std::vector<RtmfpGroupHandle*> waiting = m_waiting;
    for (RtmfpGroupHandle* handle : waiting) {
        Tracked* t = find(stream);
        if (t && handle->attach(stream)) {
            removeWaiting(handle);
            t->handles.insert(handle);
        }
    }
    if (Tracked* t = find(stream))
        eachHandleHeld(t->handles, [&](RtmfpGroupHandle* handle) { handle->deliverStream(stream, bytes, length, first, count); });
    stream->release();
}

void RtmfpGroupStreams::streamStatus(MulticastSwarm* stream, int lost, int delivered)
{
    Tracked* tracked = find(stream);
    if (!tracked || m_group->closed())
        return;
    eachHandleHeld(tracked->handles, [&](RtmfpGroupHandle* handle) { handle->reportStreamStatus(stream, lost, delivered); });
}

void RtmfpGroupStreams::streamGone(MulticastSwarm* stream)
{
    auto it = m_streams.find(stream);
    if (it == m_streams.end())
        return;
    unbind(stream);
    const GroupBytes name = stream->streamName();
    auto named = m_byName.find(name);
    if (named != m_byName.end())
        named->second.erase(stream);
    // Every handle attached to it waits again.
    std::vector<RtmfpGroupHandle*> handles = m_group->handles();
    for (RtmfpGroupHandle* handle : handles) {
        if (handle->attachedStream() != stream)
            continue;
        handle->detachStream();
        if (handle->isOpen() && !m_group->closed())
            addWaiting(handle);
    }
    stream->setStreamContext(nullptr);
    m_streams.erase(it);
    const bool lastOfName = named != m_byName.end() && named->second.empty();
    if (lastOfName)
        m_byName.erase(named);
    if (lastOfName && !m_group->closed())
        m_group->streamNameNotice(name, false);
    stream->release();
}

void RtmfpGroupStreams::addWaiting(RtmfpGroupHandle* handle)
{
    if (std::find(m_waiting.begin(), m_waiting.end(), handle) == m_waiting.end())
        m_waiting.push_back(handle);
}

void RtmfpGroupStreams::removeWaiting(RtmfpGroupHandle* handle) { m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), handle), m_waiting.end()); }

void RtmfpGroupStreams::removeFromHandleSet(RtmfpGroupHandle* handle, const MulticastSwarm* stream)
{
    if (Tracked* t = find(stream))
        t->handles.erase(handle);
}

void RtmfpGroupStreams::clear()
{
    m_waiting.clear();
    m_byName.clear();
    std::map<MulticastSwarm*, Tracked> streams;
    streams.swap(m_streams);
    std::map<const MulticastSwarm*, StreamServerBinding*> bindings;
    bindings.swap(m_bindings);
    for (auto& [stream, binding] : bindings) {
        auto tracked = streams.find(const_cast<MulticastSwarm*>(stream));
        binding->close(tracked == streams.end() ? nullptr : tracked->second.stats.get());
        binding->release();
    }
    for (auto& [stream, tracked] : streams) {
        stream->setStreamContext(nullptr);
        stream->release();
    }
}

StreamServerBinding* RtmfpGroupStreams::attach(MulticastSwarm* stream, StreamServerBinding* binding)
{
    if (this->binding(stream) || m_group->closed()) {
        binding->release();
        return nullptr;
    }
    m_bindings[stream] = binding;
    stream->setServerFallback(StreamServerBinding::kServerFallback);
    return binding;
}

StreamServerBinding* RtmfpGroupStreams::bind(MulticastSwarm* stream, StreamRelayReplies* replies)
{
    if (!stream || !replies)
        return nullptr;
    return attach(stream, new StreamServerBinding(stream, replies));
}

StreamServerBinding* RtmfpGroupStreams::bindRelay(MulticastSwarm* stream, RtmfpRecvFlow* relay)
{
    if (!stream || !relay)
        return nullptr;
    auto flows = std::make_unique<StreamRelayFlows>(relay);
    StreamRelayFlows* held = flows.get();
    StreamServerBinding* binding = attach(stream, new StreamServerBinding(stream, std::move(flows)));
    if (binding) {
        held->setOwner(binding);
        relay->setDeliveryMode(RtmfpRecvFlow::kWhenComplete);
    }
    return binding;
}

StreamServerBinding* RtmfpGroupStreams::binding(const MulticastSwarm* stream) const
{
    auto it = m_bindings.find(stream);
    return it == m_bindings.end() ? nullptr : it->second;
}

void RtmfpGroupStreams::unbind(const MulticastSwarm* stream)
{
    auto it = m_bindings.find(stream);
    if (it == m_bindings.end())
        return;
    StreamServerBinding* binding = it->second;
    m_bindings.erase(it);
    binding->close(ipMulticastStats(stream));
    binding->release();
}

void RtmfpGroupStreams::unbind(const StreamServerBinding* binding)
{
    if (binding && this->binding(binding->stream()) == binding)
        unbind(binding->stream());
}

bool RtmfpGroupStreams::streamControlValue(const MulticastSwarm* stream, uint64_t index)
{
    StreamServerBinding* b = binding(stream);
    return b && b->requestFragment(index);
}
