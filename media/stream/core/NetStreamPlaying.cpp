// A stream that plays tags the player itself delivers (the script's
// appended bytes, a progressive download): the playing stream's host, its
// notices as the stream's statuses, and the frame service's step with the
// stream's clock.

#include "media/stream/core/LegacyStreamStatus.h"
#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/VideoDecoderHost.h"

namespace media::stream {

using legacy::ScriptAtom;

void NetStreamCore::startLocalPlayback(bool progressive)
{
    m_localPlayback = true;
    m_playState.progressive = progressive;
    m_playState.streamTime = 0;
    m_clock.stop();
    m_playing.restart();
}

void NetStreamCore::stopLocalPlayback()
{
    m_localPlayback = false;
    m_clock.stop();
    m_playing.restart();
}

void NetStreamCore::deliverTag(std::unique_ptr<KmxTag> tag)
{
    if (!tag)
        return;
    m_playback.clearEndOfInput();
    if (tag->kind() == kAmf0Data || tag->kind() == kAmf3Data)
        receiveDataMessage(std::move(tag));
    else
        m_playback.receiveTag(std::move(tag), true);
}

void NetStreamCore::endOfDeliveredTags() { markEndOfInput(); }

void NetStreamCore::runStreamClock(uint32_t now)
{
    bool runs;
    {
        std::lock_guard hold(m_playback.lock());
        const bool filling = m_playback.bufferTime() != 0 && m_playback.buffering() && !m_playback.endOfInput();
        runs = m_playing.setUp().component() && m_playState.lastFrameShown != StreamPlayState::kNone && !m_playState.paused
            && !filling && !m_playState.clockResyncPending;
    }
    if (runs && !m_clock.running())
        m_clock.restart(now, m_playState.streamTimeMs());
    else if (!runs && m_clock.running())
        m_clock.stop();
    if (m_clock.running())
        m_playState.streamTime = double(m_clock.videoOnlyClock(now)) / 1000.0;
}

void NetStreamCore::stepPlaying()
{
    if (!m_localPlayback)
        return;
    const uint32_t now = playerTime();
    runStreamClock(now);
    m_playing.frameStep(now);
    // The first picture starts the clock at the time it was shown.
    if (!m_clock.running())
        runStreamClock(now);
}

void NetStreamCore::dispatchDataTag(std::unique_ptr<KmxTag> tag) { pollDataMessage(std::move(tag)); }

MediaComponent* NetStreamCore::makeDecoderHost()
{
    return new VideoDecoderHost(this, AudioMediaComponent::make, VideoDecoderHost::Threading::Inline);
}

void NetStreamCore::runPasses(MediaComponent* component)
{
    auto* host = static_cast<VideoDecoderHost*>(component);
    host->runAudioPass();
    host->runVideoPass();
}

void NetStreamCore::postStatus(const std::string& code)
{
    StreamStatus status;
    status.code = code;
    dispatchStatus(status);
}

bool NetStreamCore::dispatchStatus(const StreamStatus& status)
{
    if (LegacyStreamStatus::stopsDecoding(status.code))
        releaseBufferedMetadata();
    legacy::ScriptObjectRoot info(m_heap.makeObject());
    info->setStringMemberByName("code", status.code);
    info->setStringMemberByName("level", status.level);
    if (status.description)
        info->setStringMemberByName("description", *status.description);
    if (status.details)
        info->setStringMemberByName("details", *status.details);
    m_dispatchingStatus = true;
    const bool handled = deliverStatus(ScriptAtom::object(info.get()));
    m_dispatchingStatus = false;
    return handled;
}

}
