// A stream fed by the script's appendBytes: the reader's tags go where a
// server's would, its seek points to the client's onSeekPoint.

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/NetStreamProgressive.h"

#include "base/Saturating.h"
#include "legacy/objects/ScriptHeap.h"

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
    if (!m_dataGeneration)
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
    m_appended.reset(action == AppendAction::ResetBegin, base::saturatingToUInt32(time() * 1000.0));
}

void NetStreamCore::receiveAppendedTag(std::unique_ptr<KmxTag> tag) { deliverTag(std::move(tag)); }

void NetStreamCore::seekPoint(double seconds, uint64_t position)
{
    const ScriptAtom args[] = {m_heap.number(seconds), m_heap.number(double(position))};
    callClientHandler("onSeekPoint", args);
}

void NetStreamCore::endOfAppendedInput() { endOfDeliveredTags(); }

}
