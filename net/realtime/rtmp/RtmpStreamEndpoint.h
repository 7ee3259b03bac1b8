#pragma once
// What the transport's dispatch asks of a stream that plays or publishes
// over the connection: the stream core's entry points for incoming media,
// for the server's User Control events and for its byte counts. The stream
// core implements it; the connection reaches one only through its owner's
// stream list (RtmpConnectionOwner::withStream), on the reader thread.
//
// Messages handed over belong to the stream from then on.

#include "net/realtime/rtmp/RtmpForward.h"

#include <cstdint>

namespace qnet {

class RtmpStreamEndpoint {
public:
    // Being closed: Stream Begin leaves it alone.
    virtual bool closing() const = 0;
    // The tag queue has a buffer time (buffered mode).
    virtual bool bufferedMode() const = 0;
    virtual void countReceivedBytes(uint8_t kind, uint32_t bytes) = 0;

    // Buffered mode: a media or data message into the tag queue, waking its reader.
    virtual void receiveTag(KmxTag* message) = 0;
    // Direct mode: audio to the sound path, video and data to the direct path.
    virtual void routeAudio(KmxTag* message) = 0;
    virtual void enterDirectMode(KmxTag* message) = 0;
    // Any other kind: the stream's message queue of 'track' (KmxTag track index).
    virtual void queueIncoming(int track, KmxTag* message) = 0;

    // User Control events.
    virtual void restartInput(bool flush) = 0;
    virtual void markEndOfInput() = 0;
    virtual void setRecorded(bool recorded) = 0;
    // A recorded stream without a buffer time (or in zero-buffer state)
    // takes the engine's recorded-stream buffer time.
    virtual void useRecordedBufferTime() = 0;
    virtual void bufferEvent(uint16_t eventType) = 0;
    // Cuts the queued input at 'time'; with 'endOfSequence' an end of
    // sequence follows and the time is kept as the queue's truncate time.
    virtual void truncateAt(uint32_t time, bool endOfSequence) = 0;
    virtual void endRetainedPause() = 0;
    virtual void resetSwitchPoint() = 0;

protected:
    ~RtmpStreamEndpoint() = default;
};

} // namespace qnet
