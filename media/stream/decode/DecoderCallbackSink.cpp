/*
 * Relays decoder callbacks to the stream's listener, doing nothing further while no listener is
 * set. Two callbacks also touch the host: a detached output empties its frame queue, and an output
 * report updates its stored words.
 */
#include "media/stream/decode/DecoderCallbackSink.h"

#include "media/stream/decode/VideoDecoderHost.h"

namespace media::stream {

void DecoderCallbackSink::setDisplayMode(int32_t value)
{
    // The atomic pointer is read once into a local, so a concurrent setForward cannot turn it null
    // between the test and the call.
    if (MediaEventSink* target = forward())
        target->setDisplayMode(value);
}

void DecoderCallbackSink::drained(int32_t kind)
{
    // A decoder drained by a codec change is no end of the stream.
    if (MediaEventSink* target = forward(); target && m_host.endOfStreamSet())
        target->drained(kind);
}

void DecoderCallbackSink::sizeChanged(int32_t width, int32_t height)
{
    if (MediaEventSink* target = forward())
        target->sizeChanged(width, height);
}

void DecoderCallbackSink::event(int32_t kind)
{
    if (MediaEventSink* target = forward())
        target->event(kind);
}

void DecoderCallbackSink::outputDetached()
{
    // Runs before the listener is told, and also when there is none.
    m_host.clearFrameQueue();
    if (MediaEventSink* target = forward())
        target->outputDetached();
}

void DecoderCallbackSink::requestRender()
{
    if (MediaEventSink* target = forward())
        target->requestRender();
}

void DecoderCallbackSink::replayHistory()
{
    if (MediaEventSink* target = forward())
        target->replayHistory();
}

void DecoderCallbackSink::setResyncEnabled(bool enabled)
{
    if (MediaEventSink* target = forward())
        target->setResyncEnabled(enabled);
}

void DecoderCallbackSink::outputReport(int32_t first, int32_t second)
{
    // The words are merged even without a listener. Stored {1, 3} and a report of (0, 5) give {1,
    // 5}, and the listener receives that merged pair.
    int32_t* words = m_host.m_output.reportWords;
    if (first != 0)
        words[0] = first;
    if (second != 0)
        words[1] = second;
    if (MediaEventSink* target = forward())
        target->outputReport(words[0], words[1]);
}

}
