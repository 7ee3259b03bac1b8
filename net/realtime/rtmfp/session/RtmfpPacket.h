#pragma once
// The one packet state of an instance, shared by reception and sending. On
// the wire a datagram is 4 bytes of scrambled session id (the id XOR the
// next two 32-bit words, little-endian) and the encrypted packet; the plain
// packet is a flags byte, a 16-bit timestamp (flag 0x08) and its echo (flag
// 0x04), both big-endian, then chunks of a type byte, a 16-bit big-endian
// length and the value. An arriving packet is decrypted into the plaintext
// from its start; an outgoing one is written from byte 8 on, so that the
// header fits in front.

#include <cstddef>
#include <cstdint>

class RtmfpCryptoAdapter;
class RtmfpSessionCrypto;

class RtmfpPacket {
public:
    static constexpr size_t kPlaintextBytes = 8192;
    static constexpr size_t kCiphertextBytes = 8188;
    static constexpr size_t kChunksAt = 8;
    static constexpr uint32_t kStartupLimit = 5000;
    // The largest payload whose sealed form (header, checksum or sequence
    // number, fill and HMAC) still fits the ciphertext area.
    static constexpr uint32_t kMaxPayload = 8124;

    enum Flags : uint32_t {
        kFlagTimestamp = 0x08,
        kFlagTimestampEcho = 0x04,
        kFlagTimeCriticalReverse = 0x40,
        kFlagTimeCritical = 0x80,
        kModeInitiator = 0x01,
        kModeResponder = 0x02,
        kModeMask = 0x03,
        kModeStartup = 0x03,
    };

    // W0 ^ W1 ^ W2 of the first 12 bytes, missing bytes read as zero.
    static uint32_t sessionIdOf(const uint8_t* datagram, size_t length);
    // Writes bytes 0..3 so that sessionIdOf gives 'id' (length at least 4;
    // bytes past it read as zero).
    static void scrambleSessionId(uint8_t* datagram, size_t length, uint32_t id);

    // Reception: the plaintext the decryption writes into.
    uint8_t* plaintext() { return m_plaintext; }
    // Reads the header of 'length' decrypted bytes; false (drop) when a
    // flagged field is missing or nothing was decrypted.
    bool readHeader(size_t length);
    uint32_t flags() const { return m_flags; }
    uint32_t mode() const { return m_flags & kModeMask; }
    uint32_t receivedTimestamp() const { return m_receivedTimestamp; }
    uint32_t timestampEcho() const { return m_timestampEcho; }
    const uint8_t* payload() const { return m_payload; }
    uint32_t payloadLength() const { return m_payloadLength; }
    // The next chunk's value, or null: when fewer than 3 bytes remain (type
    // 0 reported) or when its length runs past the packet (its type and
    // length reported, and the reading ends).
    const uint8_t* nextChunk(uint8_t* type, uint32_t* length);
    // Sets the read cursor back to the first chunk.
    void rewind() { m_chunkStart = 0; }

    // Composition.
    void beginPacket(uint32_t limit, bool startup);
    bool composing() const { return m_composing; }
    bool startChunk(uint32_t type);
    bool appendToChunk(const void* bytes, size_t n);
    bool appendVluToChunk(uint64_t value);
    bool appendRaw(const void* bytes, size_t n);
    uint32_t chunkPayloadLength() const { return m_payloadLength - m_chunkStart - 3; }
    void discardChunk() { m_payloadLength = m_chunkStart; }
    uint32_t payloadLimit() const { return m_payloadLimit; }
    // Set by the sending session before finishing.
    void setFlags(uint32_t flags) { m_flags = flags; }
    void setTimestampEcho(uint32_t echo) { m_timestampEcho = echo & 0xffff; }
    // Puts the header in front (the timestamp is nowMs / 4), seals with the
    // key (null: the adapter's default) and scrambles the id.
    bool finishPacket(RtmfpCryptoAdapter* crypto, RtmfpSessionCrypto* key, uint32_t sessionId, int32_t nowMs);
    const uint8_t* datagram() const { return m_datagram; }
    size_t datagramLength() const { return m_datagramLength; }

private:
    bool append(const void* bytes, size_t n);

    uint32_t m_flags = 0;
    uint32_t m_receivedTimestamp = 0;
    uint32_t m_timestampEcho = 0;
    uint8_t* m_payload = m_plaintext + kChunksAt;
    uint32_t m_payloadLength = 0;
    uint32_t m_payloadLimit = 0;
    uint32_t m_chunkStart = 0;
    bool m_composing = false;
    size_t m_datagramLength = 0;
    uint8_t m_plaintext[kPlaintextBytes] {};
    // The scrambled id, the ciphertext area and the 8 bytes a short
    // datagram's id is scrambled over.
    uint8_t m_datagram[4 + kCiphertextBytes + 8] {};
};
