#pragma once
// The protection of one session's packets: AES-128-CBC with a zero IV each
// packet, a first block that starts with the session sequence number (when
// sent) and a checksum (without HMAC), 0xff fill to whole blocks and a
// truncated HMAC-SHA256 after the ciphertext (when negotiated). Before keys
// are derived it also holds the key agreement: the Diffie-Hellman side,
// both keying components and the negotiated modes.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

class RtmfpAes;
class RtmfpBuffer;
class RtmfpDiffieHellman;
class RtmfpHmacSha256;
class RtmfpRangeSet;
struct RtmfpKeyingComponent;

// Send modes: 0 send when asked, 1 always, 2 never. Receive modes: 0 do
// not ask, 1 ask, 2 require.
struct RtmfpProtectionModes {
    int hmacSendMode = 0;
    uint32_t hmacSendLength = 10;
    int hmacReceiveMode = 0;
    int sequenceSendMode = 0;
    int sequenceReceiveMode = 0;
};

constexpr size_t kSessionNonceBytes = 32;
constexpr size_t kSessionKeyBytes = 16;
// Room the caller leaves after a plaintext for the fill, and after the
// ciphertext for an HMAC.
constexpr size_t kEncryptFillRoom = 15;
constexpr size_t kEncryptHmacRoom = 32;

class RtmfpSessionCrypto : public RtmfpObject {
public:
    // No keys, no HMAC, no sequence numbers.
    RtmfpSessionCrypto() = default;
    // The adapter's modes; a send length of 0 becomes 10 unless the send
    // mode is 2, which makes it 0.
    explicit RtmfpSessionCrypto(const RtmfpProtectionModes& modes);
    ~RtmfpSessionCrypto() override;

    // The same 16-byte key both ways (the startup packets' protection).
    bool setKey(const uint8_t key[kSessionKeyBytes]);

    // Key agreement, before keys exist. The Diffie-Hellman side is adopted.
    void setKeyAgreement(RtmfpDiffieHellman* side, int32_t group);
    RtmfpDiffieHellman* keyAgreement() const { return m_keyAgreement; }
    int32_t group() const { return m_group; }
    bool setOwnComponent(const RtmfpBuffer& component);
    bool setFarComponent(const uint8_t* bytes, size_t length);
    const RtmfpBuffer* ownComponent() const { return m_ownComponent; }
    // Writes 0x1a and 0x1e from the current modes.
    bool appendNegotiations(RtmfpBuffer* out) const;
    // The responder's decision on the initiator's offers; false when it
    // cannot be met.
    bool answerNegotiations(const RtmfpKeyingComponent& initiator);
    // The initiator's reading of the responder's answer.
    bool applyAnswer(const RtmfpKeyingComponent& responder);
    // Shared secret from the far key, then the AES keys, the HMAC keys and
    // the nonces; drops the key agreement and both components.
    bool deriveKeys(const uint8_t* farKey, size_t length);

    // The plaintext needs kEncryptFillRoom bytes after it (the fill is
    // written there); 'out' (not overlapping it) takes up to
    // n + 2 + 10 + 15 + HMAC length bytes. False only for a session
    // without keys.
    bool encrypt(uint8_t* plaintext, size_t n, uint8_t* out, size_t* outLength);
    // 'out' (not overlapping the input) takes up to 'length' bytes; false
    // when the packet is refused.
    bool decrypt(const uint8_t* in, size_t length, uint8_t* out, size_t* outLength);

    const uint8_t* nearNonce() const { return m_nearNonce; }
    const uint8_t* farNonce() const { return m_farNonce; }
    bool hasKeys() const { return m_encrypt && m_decrypt; }
    int hmacSendMode() const { return m_hmacSendMode; }
    uint32_t hmacSendLength() const { return m_hmacSendLength; }
    int hmacReceiveMode() const { return m_hmacReceiveMode; }
    uint32_t hmacReceiveLength() const { return m_hmacReceiveLength; }
    int sequenceSendMode() const { return m_sequenceSendMode; }
    int sequenceReceiveMode() const { return m_sequenceReceiveMode; }
    uint64_t nextSequence() const { return m_nextSequence; }
    const RtmfpRangeSet* window() const { return m_window; }

private:
    void dropAgreement();

    RtmfpAes* m_encrypt = nullptr;
    RtmfpAes* m_decrypt = nullptr;
    RtmfpDiffieHellman* m_keyAgreement = nullptr;
    int32_t m_group = -1;
    RtmfpHmacSha256* m_sendHmac = nullptr;
    int m_hmacSendMode = 2;
    uint32_t m_hmacSendLength = 0;
    RtmfpHmacSha256* m_receiveHmac = nullptr;
    int m_hmacReceiveMode = 0;
    uint32_t m_hmacReceiveLength = 0;
    int m_sequenceSendMode = 2;
    uint64_t m_nextSequence = 0;
    int m_sequenceReceiveMode = 0;
    RtmfpRangeSet* m_window = nullptr;
    RtmfpBuffer* m_ownComponent = nullptr;
    RtmfpBuffer* m_farComponent = nullptr;
    uint8_t m_nearNonce[kSessionNonceBytes] {};
    uint8_t m_farNonce[kSessionNonceBytes] {};
};
