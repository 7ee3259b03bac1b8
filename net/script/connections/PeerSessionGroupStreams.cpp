// The peer session's group-bound streams: one group handle a stream,
// joined with the stream's specifier, publishing its messages or playing
// a name into it. A message in the group is the stream message's type
// (1 byte), its timestamp (32-bit big-endian) and its payload.

#include "net/script/connections/PeerSessionTransport.h"

#include "media/stream/core/NetStreamCore.h"
#include "net/realtime/rtmfp/engine/NetStreamMulticastInfo.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"

#include <algorithm>

namespace coreplayer {

using media::stream::NetStreamCore;

void PeerSessionTransport::GroupStreamListener::onStreamMessage(RtmfpGroupHandle*, void* cookie, const uint8_t* bytes, size_t length,
    uint64_t, uint32_t)
{
    m_transport.deliverGroupMessage(static_cast<NetStreamCore*>(cookie), bytes, length);
}

void PeerSessionTransport::GroupStreamListener::onStreamAttached(RtmfpGroupHandle*, void* cookie)
{
    m_transport.groupStreamAttached(static_cast<NetStreamCore*>(cookie));
}

namespace {

void applySettings(RtmfpGroupHandle* handle, int index, uint32_t value)
{
    switch (index) {
    case MulticastSettings::kPushNeighborLimit: handle->setMulticastPushNeighborLimit(value); break;
    case MulticastSettings::kWindowDuration: handle->setMulticastWindowDuration(value); break;
    case MulticastSettings::kRelayMarginDuration: handle->setMulticastRelayMarginDuration(value); break;
    case MulticastSettings::kAvailabilityUpdatePeriod: handle->setMulticastAvailabilityUpdatePeriod(value); break;
    case MulticastSettings::kFetchPeriod: handle->setMulticastFetchPeriod(value); break;
    case MulticastSettings::kAvailabilitySendToAll: handle->setMulticastAvailabilitySendToAll(value != 0); break;
    default: break;
    }
}

// The handle's value in the setting's stored unit (whole milliseconds).
uint32_t handleSetting(const RtmfpGroupHandle* handle, int index)
{
    switch (index) {
    case MulticastSettings::kPushNeighborLimit: return handle->multicastPushNeighborLimit;
    case MulticastSettings::kWindowDuration: return handle->multicastWindowDuration;
    case MulticastSettings::kRelayMarginDuration: return handle->multicastRelayMarginDuration;
    case MulticastSettings::kAvailabilityUpdatePeriod: return handle->multicastAvailabilityUpdatePeriod;
    case MulticastSettings::kFetchPeriod: return handle->multicastFetchPeriod;
    default: return handle->multicastAvailabilitySendToAll ? 1 : 0;
    }
}

} // namespace

RtmfpGroupHandle* PeerSessionTransport::groupHandle(NetStreamCore& stream, bool join)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const GroupStream& entry : m_groupStreams)
            if (entry.stream == &stream)
                return entry.handle;
        if (!join || !m_session || !stream.groupBound())
            return nullptr;
    }
    if (!m_groupsReady.load() || !isOpen())
        return nullptr;
    if (!m_groupListener)
        m_groupListener = std::make_unique<GroupStreamListener>(*this);
    const std::string specifier = stream.groupSpecifier();
    const MulticastSettings settings = m_multicast;
    RtmfpGroupHandle* handle = nullptr;
    m_adapter->callOnRtmfpThread([&] {
        if (!m_adapter->engine())
            return;
        handle = m_adapter->engine()->joinGroup(specifier, &stream, m_groupListener.get());
        if (handle)
            for (int index = 0; index < MulticastSettings::kCount; ++index)
                if (settings.given(index))
                    applySettings(handle, index, settings.stored(index));
    });
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    m_groupStreams.push_back(GroupStream {&stream, handle, stream.streamId()});
    return handle;
}

bool PeerSessionTransport::openGroupStream(NetStreamCore& stream)
{
    if (!m_groupsReady.load() || !isOpen())
        return true;
    return groupHandle(stream, true) != nullptr;
}

bool PeerSessionTransport::publishToGroup(NetStreamCore& stream, const std::string& name)
{
    RtmfpGroupHandle* handle = groupHandle(stream, true);
    bool published = false;
    if (handle)
        m_adapter->callOnRtmfpThread([&] { published = handle->publish(name); });
    return published;
}

void PeerSessionTransport::unpublishFromGroup(NetStreamCore& stream)
{
    if (RtmfpGroupHandle* handle = groupHandle(stream, false))
        m_adapter->post([handle] { handle->unpublish(); });
}

int PeerSessionTransport::playFromGroup(NetStreamCore& stream, const std::string& name)
{
    RtmfpGroupHandle* handle = groupHandle(stream, !name.empty());
    bool waits = false;
    if (handle)
        m_adapter->callOnRtmfpThread([&] { waits = handle->play(name.empty() ? nullptr : name.c_str()); });
    return waits ? 0 : 1;
}

bool PeerSessionTransport::sendGroupMessage(NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp)
{
    RtmfpGroupHandle* handle = groupHandle(stream, false);
    if (!handle)
        return false;
    std::vector<uint8_t> body;
    body.reserve(5 + bytes.size());
    body.push_back(kind);
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back(uint8_t(timestamp >> shift));
    body.insert(body.end(), bytes.begin(), bytes.end());
    bool sent = false;
    m_adapter->callOnRtmfpThread([&] { sent = handle->sendStreamData(body.data(), body.size()); });
    return sent;
}

void PeerSessionTransport::setMulticastSetting(NetStreamCore& stream, int index, double value)
{
    m_multicast.set(index, value);
    const uint32_t stored = m_multicast.stored(index);
    if (RtmfpGroupHandle* handle = groupHandle(stream, false))
        m_adapter->post([handle, index, stored] { applySettings(handle, index, stored); });
}

double PeerSessionTransport::multicastSetting(NetStreamCore& stream, int index)
{
    RtmfpGroupHandle* handle = groupHandle(stream, false);
    if (!handle)
        return m_multicast.get(index);
    uint32_t value = 0;
    if (m_adapter->callOnRtmfpThread([&] { value = handleSetting(handle, index); }) != RtmfpCallQueue::Result::Ran)
        return m_multicast.get(index);
    return MulticastSettings::fromStored(index, value);
}

bool PeerSessionTransport::groupStreamInfo(NetStreamCore& stream, NetStreamMulticastInfo& out)
{
    RtmfpGroupHandle* handle = groupHandle(stream, false);
    bool filled = false;
    if (handle)
        m_adapter->callOnRtmfpThread([&] { filled = handle->multicastInfo(out); });
    return filled;
}

void PeerSessionTransport::closeGroupStream(NetStreamCore& stream)
{
    RtmfpGroupHandle* handle = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = std::find_if(m_groupStreams.begin(), m_groupStreams.end(), [&](const GroupStream& entry) { return entry.stream == &stream; });
        if (at == m_groupStreams.end())
            return;
        handle = at->handle;
        m_groupStreams.erase(at);
        std::erase(m_resetGroupStreams, &stream);
    }
    // When the adapter no longer runs its engine has closed the handle.
    m_adapter->callOnRtmfpThread([handle] {
        handle->unpublish();
        handle->close();
        handle->release();
    });
}

void PeerSessionTransport::groupStreamAttached(NetStreamCore* stream)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const auto entry = std::find_if(m_groupStreams.begin(), m_groupStreams.end(), [&](const GroupStream& e) { return e.stream == stream; });
    if (entry == m_groupStreams.end())
        return;
    // Here, before the new stream's first message comes in behind it; the
    // script hears of it on the player's thread.
    stream->resetForMulticastStream();
    if (std::find(m_resetGroupStreams.begin(), m_resetGroupStreams.end(), stream) == m_resetGroupStreams.end())
        m_resetGroupStreams.push_back(stream);
}

void PeerSessionTransport::reportGroupStreamResets()
{
    // One at a time: a script that hears one may close another stream,
    // which leaves this list (closeGroupStream).
    for (;;) {
        NetStreamCore* stream = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_resetGroupStreams.empty())
                return;
            stream = m_resetGroupStreams.front();
            m_resetGroupStreams.erase(m_resetGroupStreams.begin());
        }
        stream->reportMulticastStreamReset();
    }
}

void PeerSessionTransport::deliverGroupMessage(NetStreamCore* stream, const uint8_t* bytes, size_t length)
{
    if (length < 5)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto entry = std::find_if(m_groupStreams.begin(), m_groupStreams.end(), [&](const GroupStream& e) { return e.stream == stream; });
    if (entry == m_groupStreams.end())
        return;
    const uint32_t timestamp = uint32_t(bytes[1]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 8 | bytes[4];
    // The id the entry took on the player's thread: the core's may be
    // written there while this runs on the adapter's.
    injectInto(*stream, entry->streamId, bytes[0], bytes + 5, length - 5, timestamp);
}

} // namespace coreplayer
