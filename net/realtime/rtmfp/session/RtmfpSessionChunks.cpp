#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

namespace {

constexpr uint64_t kUnlimitedUnits = 0x400000;
constexpr uint8_t kOptionsFollow = 0x80;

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

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}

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
    const uint8_t* at = ack.rest;
    const uint8_t* end = ack.rest + ack.restLength;
    if (!ack.ranges) {
        // Bit n of byte k: cumulative + 2 + 8k + n; adjacent bits join.
        uint64_t runStart = 0;
        bool inRun = false;
        const uint64_t base = saturatingAdd(ack.cumulative, 2);
        for (size_t k = 0; k < ack.restLength; ++k)
            for (int n = 0; n < 8; ++n) {
                const uint64_t number = saturatingAdd(base, 8 * uint64_t(k) + uint64_t(n));
                const bool set = ack.rest[k] & (1u << n);
                if (set && !inRun) {
                    runStart = number;
                    inRun = true;
                } else if (!set && inRun) {
                    inRun = false;
                    if (!range(runStart, number - 1, user))
                        return true;
                }
            }
        if (inRun)
            range(runStart, saturatingAdd(base, 8 * uint64_t(ack.restLength)) - 1, user);
        return true;
    }
    uint64_t previousEnd = ack.cumulative;
    while (at < end) {
        uint64_t holes = 0;
        uint64_t received = 0;
        if (!readVlu(at, end, &holes) || !readVlu(at, end, &received))
            return false;
        const uint64_t first = saturatingAdd(saturatingAdd(previousEnd, holes), 2);
        const uint64_t last = saturatingAdd(first, received);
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
    if (!next && (!readVlu32(at, end, &out->flowId) || !readVlu(at, end, &out->sequence) || !readVlu(at, end, &out->forwardOffset) ||
                  out->forwardOffset > out->sequence))
        return false;
    out->options = at;
    if (out->flags & kOptionsFollow) {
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
    out->optionsLength = size_t(at - out->options);
    out->data = at;
    out->dataLength = size_t(end - at);
    return true;
}
