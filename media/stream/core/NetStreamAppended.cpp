// A stream fed by the script's appendBytes: the reader's tags go where a
// server's would, its seek points to the client's onSeekPoint; a seek
// waits for the script to append again from a place of its choice.

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/NetStreamProgressive.h"

#include "media/stream/core/LegacyStreamStatus.h"
#include "media/stream/decode/MediaComponent.h"

#include "base/Saturating.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

namespace media::stream {

using legacy::ScriptAtom;

void NetStreamCore::setDataGeneration(bool on)
{
    m_dataGeneration = on;
    m_playState.appendedBytes = on;
    if (on) {
        // The bytes the script appends replace a progressive source.
        if (m_progressive)
            m_progressive->stop();
        m_appended.restart();
        startLocalPlayback(false);
    } else if (m_localPlayback && !m_playState.progressive) {
        stopLocalPlayback();
    }
}

void NetStreamCore::appendBytes(const uint8_t* bytes, size_t length)
{
    if (!m_dataGeneration || m_appendsAwaitReset)
        return;
    m_playback.clearEndOfInput();
    m_appended.feed(bytes, length);
}

void NetStreamCore::appendBytesAction(AppendAction action)
{
    if (!m_dataGeneration)
        return;
    if (action == AppendAction::EndSequence) {
        m_appended.endSequence();
        return;
    }
    m_appendsAwaitReset = false;
    m_appended.reset(action == AppendAction::ResetBegin, base::saturatingToUInt32(time() * 1000.0));
}

void NetStreamCore::seekAppended(double ms)
{
    if (ms >= 0) {
        const uint32_t target = base::saturatingToUInt32(ms);
        stopFeeder();
        m_playback.flush(false, false);
        {
            std::lock_guard hold(m_direct.lock());
            m_direct.clear();
        }
        if (MediaComponent* component = m_playing.setUp().component())
            component->resetOutput(int32_t(target));
        // The script's reset that follows lands the next tag at the
        // target; the container stays chosen.
        {
            std::lock_guard hold(m_timeLock);
            m_time = target / 1000.0;
        }
        m_playState.streamTime = target / 1000.0;
        m_playState.requestClockResync(target);
        m_playState.seeking = true;
        m_playState.seekTarget = target;
    }
    m_appendsAwaitReset = true;
    m_pendingSeekNotices.push_back(ms / 1000.0);
}

void NetStreamCore::postSeekNotices()
{
    std::vector<double> notices;
    notices.swap(m_pendingSeekNotices);
    for (double seconds : notices) {
        StreamStatus status;
        status.code = "NetStream.Seek.Notify";
        legacy::ScriptObjectRoot info(LegacyStreamStatus::makeInfo(m_heap, status));
        info->setMemberByName("seekPoint", m_heap.number(seconds));
        m_dispatchingStatus = true;
        deliverStatus(ScriptAtom::object(info.get()));
        m_dispatchingStatus = false;
    }
}

void NetStreamCore::receiveAppendedTag(std::unique_ptr<KmxTag> tag) { deliverTag(std::move(tag)); }

void NetStreamCore::seekPoint(double seconds, uint64_t position)
{
    const ScriptAtom args[] = {m_heap.number(seconds), m_heap.number(double(position))};
    callClientHandler("onSeekPoint", args);
}

void NetStreamCore::endOfAppendedInput() { endOfDeliveredTags(); }

}
