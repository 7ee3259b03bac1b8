/*
 * Packs a provider's report into a message, then unpacks it in run() as a call on the player of
 * the target stream.
 */
#include "player/core/streams/StreamMessages.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/streams/URLStream.h"

namespace coreplayer {

StreamMessage* StreamMessage::data(int32_t streamId, const uint8_t* bytes, size_t length)
{
    auto* message = new StreamMessage(streamId, Kind::Data);
    // The bytes are copied, so the message does not depend on the caller's buffer by the time it
    // runs.
    message->m_bytes.assign(bytes, bytes + length);
    return message;
}

StreamMessage* StreamMessage::progress(int32_t streamId, int64_t loaded, int64_t total)
{
    auto* message = new StreamMessage(streamId, Kind::Progress);
    message->m_loaded = loaded;
    message->m_total = total;
    return message;
}

void StreamMessage::run(ASyncObject* target)
{
    // The registry answers the object registered under the stream's id.
    auto& stream = static_cast<URLStream&>(*target);
    CorePlayer& player = *stream.player();
    // Stored before the report, so the player's handler sees the new status. The default of -1
    // means none was given and leaves the stream's earlier status alone.
    if (m_status >= 0)
        stream.httpStatus = m_status;
    switch (m_kind) {
    case Kind::Open:
        player.onStreamOpen(stream);
        break;
    case Kind::Data:
        player.onStreamData(stream, m_bytes.data(), m_bytes.size());
        break;
    case Kind::Progress:
        player.onStreamProgress(stream, m_loaded, m_total);
        break;
    case Kind::Complete:
        player.onStreamComplete(stream);
        break;
    case Kind::Failed:
        player.onStreamFailed(stream);
        break;
    }
}

} // namespace coreplayer
