#pragma once
// What the reading half of the engine tells its connection, and the byte
// functions both halves run on. The connection passes every event but
// UserControl on to the writing half (RtmpProtocolEngine::handleEvent) and
// closes when that answers false; the reader stops by itself on a false
// answer too.

#include "net/realtime/rtmp/RtmpForward.h"

#include <cstddef>
#include <cstdint>

namespace qnet {

enum class RtmpEvent : uint8_t {
    AcknowledgementDue = 1,   // message: a new 4-byte tag with the sequence number, handed over
    Acknowledgement = 2,      // message: the peer's Acknowledgement, borrowed
    OldVersion = 3,           // the peer's version is 2 or lower
    UserControl = 5,          // message: borrowed; the connection's own business
    Version = 6,              // value: the peer's version byte
    S1Complete = 7,           // block: S1; value: the time it took to arrive
    S2Complete = 8,           // block: S2
    PeerBandwidth = 9,        // message: the Set Peer Bandwidth, borrowed
    WindowAckSize = 10,       // value: the peer's window
};

struct RtmpEventArgument {
    KmxTag* message = nullptr;
    const uint8_t* block = nullptr;
    uint32_t value = 0;
};

class RtmpEventSink {
public:
    virtual bool onRtmpEvent(RtmpEvent event, const RtmpEventArgument& argument) = 0;

protected:
    ~RtmpEventSink() = default;
};

// The reading half's input: at most 'n' bytes into 'destination'; the count
// read (0 when nothing is buffered), with 'more' set while bytes remain.
class RtmpByteInput {
public:
    virtual size_t read(uint8_t* destination, size_t n, bool& more) = 0;

protected:
    ~RtmpByteInput() = default;
};

// The writing half's output: accepts up to 'n' bytes; the count accepted.
class RtmpByteOutput {
public:
    virtual size_t write(const uint8_t* bytes, size_t n) = 0;

protected:
    ~RtmpByteOutput() = default;
};

} // namespace qnet
