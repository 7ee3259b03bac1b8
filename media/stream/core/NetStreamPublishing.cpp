// A stream that publishes to a server: the publish clock its media and
// data messages are stamped with, the way out for the encoded messages of
// its camera and microphone (the publish queue while a buffer time is set,
// else the stream's own audio and video channels; a direct publisher's go
// to the peers that play it), and the device links it holds. The
// microphone's packets come on its capture thread: they wait in a locked
// list for the stream's next service.

#include "media/stream/core/NetStreamCore.h"

#include "media/stream/core/StreamConnectionLink.h"
#include "net/realtime/rtmp/RtmpMessageQueue.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"

namespace media::stream {

void NetStreamCore::PublishHost::wakeWriter()
{
    if (core.m_connection)
        if (qnet::RtmpQueueConnection* queues = core.m_connection->queueConnection())
            queues->wakeWriter();
}

void NetStreamCore::startPublishing(bool named)
{
    m_mode = named ? Mode::Publishing : Mode::Idle;
    m_publishStart = playerTime();
    m_publishQueue.reset();
    // The stream's time counts from here.
    std::lock_guard hold(m_timeLock);
    m_startOffset = clockSeconds();
    m_time = 0;
}

uint32_t NetStreamCore::publishTimeAt(uint32_t playerMs) const
{
    const uint32_t start = m_publishStart.load();
    return playerMs > start ? playerMs - start : 0;
}

uint32_t NetStreamCore::publishClock() const { return publishing() ? publishTimeAt(playerTime()) : 0; }

uint32_t NetStreamCore::publishWireTime(uint32_t publishMs) const
{
    // The writer takes its own start off every timestamp, on the
    // transport's clock: the publish clock is added to that start.
    qnet::RtmpProtocolEngine* writer = m_connection ? m_connection->writer() : nullptr;
    return writer ? writer->timestampBase() + publishMs : publishMs;
}

void NetStreamCore::publishMedia(std::unique_ptr<KmxTag> message)
{
    if (!message || !publishing() || !m_connection || m_connection->connectedToNull())
        return;
    const uint8_t kind = message->kind();
    if (kind != KmxTag::kAudio && kind != KmxTag::kVideo)
        return;
    const int channel = kind == KmxTag::kAudio ? kAudioChannel : kVideoChannel;
    if (groupRouted()) {
        // Into the group, on the publish clock.
        sendToGroup(kind, std::span<const uint8_t>(message->data(), message->dataSize()), publishTimeAt(message->timestamp()));
        return;
    }
    if (m_directPublisher) {
        // To the peers that play it, on the stream's clock: the player's,
        // as its data messages are (a device stamps its messages with it).
        sendPublished(channel, kind, std::span<const uint8_t>(message->data(), message->dataSize()), message->timestamp());
        return;
    }
    message->setTimestamp(publishWireTime(publishTimeAt(message->timestamp())));
    message->setStreamId(m_streamId);
    sendCommandMessage(std::move(message), channel, true);
}

void NetStreamCore::sendCommandMessage(std::unique_ptr<KmxTag> message, int channel, bool reliable)
{
    if (!message || channel < 0 || channel >= kChannelCount)
        return;
    if (reliable && m_publishQueue.isActive() && (channel == kAudioChannel || channel == kVideoChannel)) {
        // Counted as the channels count theirs: when queued.
        countSentBytes(message->kind(), message->dataSize());
        m_publishQueue.push(std::move(message));
        return;
    }
    if (qnet::RtmpMessageQueue* queue = m_channels[size_t(channel)].get())
        queue->queueRtmpMessage(message.release());
}

void NetStreamCore::queueDeviceMedia(std::unique_ptr<KmxTag> message)
{
    if (!message)
        return;
    std::lock_guard hold(m_deviceMediaLock);
    m_deviceMedia.pushBack(std::move(message));
}

void NetStreamCore::publishDeviceMedia()
{
    TagList arrived;
    {
        std::lock_guard hold(m_deviceMediaLock);
        while (std::unique_ptr<KmxTag> message = m_deviceMedia.popFront())
            arrived.pushBack(std::move(message));
    }
    while (std::unique_ptr<KmxTag> message = arrived.popFront())
        publishMedia(std::move(message));
}

void NetStreamCore::setMicrophoneLink(std::unique_ptr<StreamDeviceLink> link)
{
    m_microphoneLink.reset();
    m_microphoneLink = std::move(link);
}

void NetStreamCore::setCameraLink(std::unique_ptr<StreamDeviceLink> link)
{
    // The old link goes first: its camera lets go of this stream.
    m_cameraLink.reset();
    m_cameraLink = std::move(link);
}

void NetStreamCore::attachCamera(StreamDevices* devices, legacy::ScriptObject* camera, std::optional<int32_t> snapshotMilliseconds)
{
    const StreamDevices::Attach made = camera && devices ? devices->attach(StreamDevices::kCamera, *this, camera) : StreamDevices::Attach::NoDevice;
    if (made == StreamDevices::Attach::Same)
        return;
    m_snapshotRequested = false;
    m_snapshotMilliseconds = 0;
    if (made == StreamDevices::Attach::NoDevice) {
        setCameraLink(nullptr);
        return;
    }
    if (snapshotMilliseconds) {
        m_snapshotMilliseconds = *snapshotMilliseconds;
        m_snapshotRequested = !(scriptBound() && *snapshotMilliseconds == -1);
    }
}

void NetStreamCore::attachMicrophone(StreamDevices* devices, legacy::ScriptObject* microphone)
{
    const bool had = m_microphoneLink != nullptr;
    const StreamDevices::Attach made
        = microphone && devices ? devices->attach(StreamDevices::kMicrophone, *this, microphone) : StreamDevices::Attach::NoDevice;
    if (made == StreamDevices::Attach::Same || !had)
        return;
    if (made == StreamDevices::Attach::NoDevice)
        setMicrophoneLink(nullptr);
    // The old microphone's sound ends: an empty audio message after the
    // packets it queued (it goes out while the stream publishes), and the
    // stream's time is brought up to the player's clock.
    if (m_connection && !m_connection->connectedToNull()) {
        auto end = std::make_unique<KmxTag>(0);
        end->setKind(KmxTag::kAudio);
        end->setDataSize(0);
        end->setTimestamp(playerTime());
        queueDeviceMedia(std::move(end));
        updateTime(false);
    }
}

StreamDeviceLink* NetStreamCore::forgetCameraLink(StreamDeviceLink* link)
{
    if (m_cameraLink.get() != link)
        return nullptr;
    return m_cameraLink.release();
}

} // namespace media::stream
