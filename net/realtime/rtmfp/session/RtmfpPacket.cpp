/*
 * Reads and builds packets in one shared state, so reception and composition cannot overlap. An
 * arriving packet goes through readHeader() and then nextChunk() until it gives null. An outgoing
 * one starts with beginPacket(), gathers chunks and ends in finishPacket(), which adds the header,
 * encrypts and scrambles the session id. The append calls refuse to work outside composition.
 */
#include "net/realtime/rtmfp/session/RtmfpPacket.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"

#include <cstring>

uint32_t RtmfpPacket::sessionIdOf(const uint8_t* datagram, size_t length)
{
    uint32_t id = 0;
    for (size_t k = 0; k < 12 && k < length; ++k)
        id ^= uint32_t(datagram[k]) << (8 * (k % 4));
    return id;
}

// Must run after encryption, as it mixes in bytes 4 to 11 of the finished datagram. For an id byte
// 0x12 with 0x30 and 0x05 in those words it writes 0x27, and 0x27 ^ 0x30 ^ 0x05 gives 0x12 again.
void RtmfpPacket::scrambleSessionId(uint8_t* datagram, size_t length, uint32_t id)
{
    for (size_t k = 0; k < 4; ++k) {
        uint8_t b = uint8_t(id >> (8 * k));
        if (4 + k < length)
            b ^= datagram[4 + k];
        if (8 + k < length)
            b ^= datagram[8 + k];
        datagram[k] = b;
    }
}

// With both timestamp flags and 20 bytes, the stamps lie at 1 and 3 and the payload is the 15
// bytes from 5. A stamp whose flag is absent keeps its earlier value, so callers must look at
// flags() first.
bool RtmfpPacket::readHeader(size_t length)
{
    if (length == 0 || length > kPlaintextBytes)
        return false;
    size_t at = 1;
    m_flags = m_plaintext[0];
    m_composing = false;
    if (m_flags & kFlagTimestamp) {
        if (length < at + 2)
            return false;
        m_receivedTimestamp = uint32_t(m_plaintext[at] << 8 | m_plaintext[at + 1]);
        at += 2;
    }
    if (m_flags & kFlagTimestampEcho) {
        if (length < at + 2)
            return false;
        m_timestampEcho = uint32_t(m_plaintext[at] << 8 | m_plaintext[at + 1]);
        at += 2;
    }
    m_payload = m_plaintext + at;
    m_payloadLength = uint32_t(length - at);
    m_chunkStart = 0;
    return true;
}

const uint8_t* RtmfpPacket::nextChunk(uint8_t* type, uint32_t* length)
{
    *type = 0;
    *length = 0;
    if (m_chunkStart > m_payloadLength || m_payloadLength - m_chunkStart < 3)
        return nullptr;
    const uint8_t* at = m_payload + m_chunkStart;
    *type = at[0];
    *length = uint32_t(at[1] << 8 | at[2]);
    // A chunk of length 0 is valid and gives a non-null pointer, so callers must test the pointer
    // and not the length.
    const uint32_t end = m_chunkStart + 3 + *length;
    m_chunkStart = end;
    if (end > m_payloadLength) {
        m_chunkStart = m_payloadLength;
        return nullptr;
    }
    return at + 3;
}

void RtmfpPacket::beginPacket(uint32_t limit, bool startup)
{
    m_flags = startup ? kFlagTimestamp | kModeStartup : kFlagTimestamp;
    // Reception moves m_payload, so it is set back here; the 8 bytes in front hold the header of
    // at most 5.
    m_payload = m_plaintext + kChunksAt;
    m_payloadLength = 0;
    m_chunkStart = 0;
    m_composing = true;
    m_payloadLimit = startup ? kStartupLimit : limit < kMaxPayload ? limit : kMaxPayload;
}

bool RtmfpPacket::append(const void* bytes, size_t n)
{
    if (!m_composing || n > m_payloadLimit - m_payloadLength || (n && !bytes))
        return false;
    if (n)
        std::memcpy(m_payload + m_payloadLength, bytes, n);
    m_payloadLength += uint32_t(n);
    return true;
}

bool RtmfpPacket::startChunk(uint32_t type)
{
    if (type >= 256 || !m_composing || m_payloadLimit - m_payloadLength < 3)
        return false;
    m_chunkStart = m_payloadLength;
    const uint8_t header[3] = { uint8_t(type), 0, 0 };
    return append(header, 3);
}

// The length field is rewritten after each append, so the chunk is well formed at any moment; 300
// bytes give 1 and 44. After discardChunk() this refuses until startChunk() has written a new
// header.
bool RtmfpPacket::appendToChunk(const void* bytes, size_t n)
{
    if (!m_composing || m_payloadLength - m_chunkStart < 3 || !append(bytes, n))
        return false;
    const uint32_t length = chunkPayloadLength();
    m_payload[m_chunkStart + 1] = uint8_t(length >> 8);
    m_payload[m_chunkStart + 2] = uint8_t(length);
    return true;
}

bool RtmfpPacket::appendVluToChunk(uint64_t value)
{
    uint8_t bytes[kVluMaxBytes];
    return appendToChunk(bytes, size_t(vluEncode(value, bytes)));
}

bool RtmfpPacket::appendRaw(const void* bytes, size_t n) { return append(bytes, n); }

bool RtmfpPacket::finishPacket(RtmfpCryptoAdapter* crypto, RtmfpSessionCrypto* key, uint32_t sessionId, int32_t nowMs)
{
    if (!m_composing || !crypto)
        return false;
    m_composing = false;
    // The header is written backwards, echo first and flags last, so that it ends right at the
    // payload.
    uint8_t* start = m_payload;
    if (m_flags & kFlagTimestampEcho) {
        start -= 2;
        start[0] = uint8_t(m_timestampEcho >> 8);
        start[1] = uint8_t(m_timestampEcho);
    }
    if (m_flags & kFlagTimestamp) {
        const uint32_t ticks = uint32_t(nowMs) / 4;
        start -= 2;
        start[0] = uint8_t(ticks >> 8);
        start[1] = uint8_t(ticks);
    }
    *--start = uint8_t(m_flags);
    const size_t plainLength = size_t(m_payload + m_payloadLength - start);
    size_t sealed = 0;
    if (!crypto->encrypt(key, start, plainLength, m_datagram + 4, &sealed) || sealed > kCiphertextBytes)
        return false;
    m_datagramLength = sealed + 4;
    // The scrambling covers 12 bytes; zeros past a short datagram match the receiver, which reads
    // missing bytes as zero.
    if (m_datagramLength <= 11)
        std::memset(m_datagram + m_datagramLength, 0, 8);
    scrambleSessionId(m_datagram, 12, sessionId);
    return true;
}
