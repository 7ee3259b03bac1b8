#pragma once
// The chunks an open session reads itself, decoded in place: the data
// acknowledgements (0x50 bitmap, 0x51 ranges) with the acknowledged
// sequence numbers they name, the flow exception report, the buffer probe
// and the header of a user data chunk. A field that runs past the chunk
// fails it. VLU flow ids and codes read as 32 bits (larger values as all
// ones).

#include <cstddef>
#include <cstdint>

// The flags byte of a user data chunk: where the fragment lies in its
// message, abandoned, final, and options following.
enum RtmfpUserDataFlag : uint8_t {
    kDataWhole = 0x00,
    kDataBegin = 0x10,
    kDataEnd = 0x20,
    kDataMiddle = 0x30,
    kDataPositionMask = 0x30,
    kDataAbandoned = 0x02,
    kDataFinal = 0x01,
    kDataOptions = 0x80,
};

struct RtmfpAckChunk {
    bool ranges = false;
    uint32_t flowId = 0;
    // In bytes; 0xFFFFFFFF for unlimited.
    uint32_t bufferAvailable = 0;
    uint64_t cumulative = 0;
    const uint8_t* rest = nullptr;
    size_t restLength = 0;
};

struct RtmfpUserDataHeader {
    uint8_t flags = 0;
    uint32_t flowId = 0;
    uint64_t sequence = 0;
    uint64_t forwardOffset = 0;
    const uint8_t* options = nullptr;
    size_t optionsLength = 0;
    const uint8_t* data = nullptr;
    size_t dataLength = 0;
};

// Units of 1024 bytes; 0x400000 and above mean unlimited.
uint32_t rtmfpBufferAvailable(uint64_t units);

bool decodeAckChunk(uint8_t type, const uint8_t* value, size_t length, RtmfpAckChunk* out);
// Calls 'range' (first, last) for each run of acknowledged sequence numbers
// past the cumulative one, in order, until it returns false; false for a
// malformed rest or a number past 64 bits, which refuse the chunk (the runs
// before were reported, the caller takes none of them).
bool forEachAcknowledgedRange(const RtmfpAckChunk& ack, bool (*range)(uint64_t first, uint64_t last, void* user), void* user);
bool decodeFlowException(const uint8_t* value, size_t length, uint32_t* flowId, uint32_t* code);
// The flow id a buffer probe, an acknowledgement or a report begins with.
bool decodeLeadingFlowId(const uint8_t* value, size_t length, uint32_t* flowId);
// The flags byte (0x80: options follow, ended by a zero length), the flow
// id, the sequence number and the forward offset (not above it), the
// options and the data. For 0x11 ('next') only the flags, the options and
// the data are on the wire.
bool decodeUserData(const uint8_t* value, size_t length, bool next, RtmfpUserDataHeader* out);
