/*
 * Turns the body of a received chunk into a small struct or a few out-parameters, reading from a
 * moving pointer towards a fixed end and copying no payload. The pointers left in the results
 * point into the caller's bytes, so those must outlive them. An acknowledgement takes two steps:
 * decodeAckChunk reads the leading fields and leaves the tail in rest, then
 * forEachAcknowledgedRange walks that tail as a bitmap or as ranges. A decoder that returns false
 * may already have written part of its output.
 */
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

namespace {

constexpr uint64_t kUnlimitedUnits = 0x400000;

// Reads a VLU at *at; false when it runs past 'end'.
bool readVlu(const uint8_t*& at, const uint8_t* end, uint64_t* out)
{
    const int n = vluDecode(at, out, end);
    if (n <= 0)
        return false;
    at += n;
    return true;
}

bool readVlu32(const uint8_t*& at, const uint8_t* end, uint32_t* out)
{
    const int n = vluDecode32(at, out, end);
    if (n <= 0)
        return false;
    at += n;
    return true;
}

// a + b into *out; false when it passes 64 bits.
bool add(uint64_t a, uint64_t b, uint64_t* out)
{
    if (a > UINT64_MAX - b)
        return false;
    *out = a + b;
    return true;
}

}

// The limit keeps the product within 32 bits: 0x3FFFFF units give 0xFFFFFC00, while 0x400000 would
// wrap to 0 and read as a full buffer.
uint32_t rtmfpBufferAvailable(uint64_t units) { return units >= kUnlimitedUnits ? 0xFFFFFFFFu : uint32_t(units * 1024); }

bool decodeAckChunk(uint8_t type, const uint8_t* value, size_t length, RtmfpAckChunk* out)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    uint64_t units = 0;
    if (!value || !readVlu32(at, end, &out->flowId) || !readVlu(at, end, &units) || !readVlu(at, end, &out->cumulative))
        return false;
    out->ranges = type == 0x51;
    out->bufferAvailable = rtmfpBufferAvailable(units);
    out->rest = at;
    out->restLength = size_t(end - at);
    return true;
}

bool forEachAcknowledgedRange(const RtmfpAckChunk& ack, bool (*range)(uint64_t, uint64_t, void*), void* user)
{
    // A sequence number past 64 bits refuses the chunk: no range is taken
    // past it.
    uint64_t at = 0;
    if (!ack.ranges) {
        // Bit n of byte k: cumulative + 2 + 8k + n; adjacent bits join.
        uint64_t runStart = 0;
        bool inRun = false;
        for (size_t k = 0; k < ack.restLength; ++k)
            for (int n = 0; n < 8; ++n) {
                const bool set = ack.rest[k] & (1u << n);
                if (!set && inRun) {
                    inRun = false;
                    if (!range(runStart, at - 1, user))
                        return true;
                }
                if (!set)
                    continue;
                // With cumulative 10 and a first byte of 0x05, bits 0 and 2 give 12 and 14,
                // reported as the runs (12, 12) and (14, 14). 11 has no bit, since it is the
                // number that stopped the cumulative one.
                if (!add(ack.cumulative, 2 + 8 * uint64_t(k) + uint64_t(n), &at))
                    return false;
                if (!inRun) {
                    runStart = at;
                    inRun = true;
                }
                // Now one past the run. After UINT64_MAX this wraps to 0, and at - 1 still gives
                // the right last number.
                ++at;
            }
        if (inRun)
            range(runStart, at - 1, user);
        return true;
    }
    const uint8_t* next = ack.rest;
    const uint8_t* end = ack.rest + ack.restLength;
    uint64_t previousEnd = ack.cumulative;
    while (next < end) {
        uint64_t holes = 0;
        uint64_t received = 0;
        uint64_t first = 0;
        uint64_t last = 0;
        // Both counts are stored one less than they mean: after 10, holes 0 and received 2 say
        // that 11 is missing and 12 to 14 arrived.
        if (!readVlu(next, end, &holes) || !readVlu(next, end, &received) || !add(previousEnd, holes, &first) || !add(first, 2, &first) ||
            !add(first, received, &last))
            return false;
        if (!range(first, last, user))
            return true;
        previousEnd = last;
    }
    return true;
}

bool decodeFlowException(const uint8_t* value, size_t length, uint32_t* flowId, uint32_t* code)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    return value && readVlu32(at, end, flowId) && readVlu32(at, end, code);
}

bool decodeLeadingFlowId(const uint8_t* value, size_t length, uint32_t* flowId)
{
    const uint8_t* at = value;
    return value && readVlu32(at, value + length, flowId);
}

bool decodeUserData(const uint8_t* value, size_t length, bool next, RtmfpUserDataHeader* out)
{
    if (!value || length < 1)
        return false;
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    out->flags = *at++;
    // A 'next' chunk leaves flowId, sequence and forwardOffset as they stand in out.
    if (!next && (!readVlu32(at, end, &out->flowId) || !readVlu(at, end, &out->sequence) || !readVlu(at, end, &out->forwardOffset) ||
                  out->forwardOffset > out->sequence))
        return false;
    out->options = at;
    if (out->flags & kDataOptions) {
        for (;;) {
            uint32_t optionLength = 0;
            const int n = vluDecodeLength(at, &optionLength, end);
            if (n <= 0)
                return false;
            at += n + optionLength;
            if (optionLength == 0)
                break;
        }
    }
    // The closing zero length counts as part of the options; without the flag the length is 0.
    out->optionsLength = size_t(at - out->options);
    out->data = at;
    out->dataLength = size_t(end - at);
    return true;
}
