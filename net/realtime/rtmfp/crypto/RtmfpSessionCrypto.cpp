/*
 * Negotiates packet protection, derives the session keys and then encrypts and decrypts packets.
 * Negotiation settles the modes and creates the HMAC and window objects, so it must come before
 * key derivation, which keys only the HMAC objects that exist. Derivation also needs the key
 * agreement and both components, and releases all three once it succeeds. Each packet is a run of
 * AES-CBC blocks that opens with an optional sequence number and, when no HMAC is used, a
 * checksum; an HMAC follows the ciphertext instead.
 */
#include "net/realtime/rtmfp/crypto/RtmfpSessionCrypto.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/crypto/RtmfpAes.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpKeyingComponent.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kChecksumBytes = 2;
// A sequence number is read from the first 14 bytes of the first block.
constexpr size_t kSequenceField = 14;
constexpr uint64_t kWindowSpan = 32;

void wipe(void* bytes, size_t length)
{
    // Volatile stores stay in place even when the memory is not read again.
    volatile auto* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        p[i] = 0;
}

template <class T> void drop(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

// Made on first need.
template <class T> void make(T*& object)
{
    if (!object)
        object = new T;
}

// The first buffer is the HMAC key and the second the message; key derivation depends on that
// order.
bool hmacOver(const RtmfpBuffer& key, const RtmfpBuffer& data, uint8_t out[kSha256DigestBytes])
{
    return hmacSha256(key.data(), key.length(), data.data(), data.length(), out);
}

}

RtmfpSessionCrypto::RtmfpSessionCrypto(const RtmfpProtectionModes& modes)
    : m_hmacSendMode(modes.hmacSendMode), m_hmacSendLength(modes.hmacSendLength), m_hmacReceiveMode(modes.hmacReceiveMode),
      m_sequenceSendMode(modes.sequenceSendMode), m_sequenceReceiveMode(modes.sequenceReceiveMode)
{
    // Send mode 2 means no HMAC, so its length becomes 0; any other mode with no length given gets
    // 10 bytes. Later code takes a nonzero send length as the sign that an HMAC is wanted.
    if (m_hmacSendMode == 2)
        m_hmacSendLength = 0;
    else if (m_hmacSendLength == 0)
        m_hmacSendLength = 10;
}

RtmfpSessionCrypto::~RtmfpSessionCrypto()
{
    drop(m_encrypt);
    drop(m_decrypt);
    drop(m_sendHmac);
    drop(m_receiveHmac);
    drop(m_window);
    dropAgreement();
    wipe(m_nearNonce, sizeof m_nearNonce);
    wipe(m_farNonce, sizeof m_farNonce);
}

void RtmfpSessionCrypto::dropAgreement()
{
    drop(m_keyAgreement);
    drop(m_ownComponent);
    drop(m_farComponent);
}

// Uses one key for both directions, unlike deriveKeys(), which makes a separate key for each.
bool RtmfpSessionCrypto::setKey(const uint8_t key[kSessionKeyBytes])
{
    if (!key)
        return false;
    make(m_encrypt);
    make(m_decrypt);
    return m_encrypt->setKey(key, RtmfpAes::kKey128, false) && m_decrypt->setKey(key, RtmfpAes::kKey128, true);
}

// Takes over the caller's reference without adding one, and releases it when replaced, when
// derivation succeeds or on destruction.
void RtmfpSessionCrypto::setKeyAgreement(RtmfpDiffieHellman* side, int32_t group)
{
    drop(m_keyAgreement);
    m_keyAgreement = side;
    m_group = group;
}

bool RtmfpSessionCrypto::setOwnComponent(const RtmfpBuffer& component)
{
    drop(m_ownComponent);
    m_ownComponent = new RtmfpBuffer;
    return m_ownComponent->append(&component);
}

bool RtmfpSessionCrypto::setFarComponent(const uint8_t* bytes, size_t length)
{
    drop(m_farComponent);
    m_farComponent = new RtmfpBuffer;
    return (bytes || !length) && m_farComponent->append(bytes, length);
}

bool RtmfpSessionCrypto::appendNegotiations(RtmfpBuffer* out) const
{
    return ::appendNegotiations(m_hmacSendMode, m_hmacReceiveMode, m_hmacSendLength, m_sequenceSendMode, m_sequenceReceiveMode, out);
}

// Run by the responder on the initiator's parsed component. It rewrites the modes to their settled
// values, so appendNegotiations() called afterwards writes the answer. For example, with both own
// HMAC modes 0 and length 10, an initiator sending flags 0x03 and length 10 gets an HMAC from this
// side but none is expected back, so the answer is flags 0x04, length 10.
bool RtmfpSessionCrypto::answerNegotiations(const RtmfpKeyingComponent& initiator)
{
    const uint8_t f = initiator.hmacFlags;
    const bool offers = f & (kNegotiateWhenAsked | kNegotiateAlways);
    if (m_hmacReceiveMode == 2 && (initiator.hmacLength == 0 || !offers))
        return false;
    uint32_t receiveLength = initiator.hmacLength;
    // An initiator that sends only when asked will not send if this side does not ask, so no HMAC
    // may be expected from it.
    if (!(f & kNegotiateAlways) && m_hmacReceiveMode == 0)
        receiveLength = 0;
    if (m_hmacSendLength == 0) {
        m_hmacSendMode = 2;
    } else if ((f & kNegotiateAsk) || m_hmacSendMode == 1) {
        m_hmacSendMode = 1;
        make(m_sendHmac);
    } else {
        m_hmacSendLength = 0;
        m_hmacSendMode = 2;
    }
    m_hmacReceiveLength = receiveLength;
    if (receiveLength) {
        m_hmacReceiveMode = 2;
        make(m_receiveHmac);
    }

    const uint8_t s = initiator.sequenceFlags;
    if (m_sequenceReceiveMode == 2 && !(s & (kNegotiateWhenAsked | kNegotiateAlways)))
        return false;
    // The window exists only when sequence numbers will arrive, and decrypt() takes its presence
    // as the sign to read one.
    if ((s & kNegotiateAlways) || ((s & kNegotiateWhenAsked) && m_sequenceReceiveMode != 0)) {
        m_sequenceReceiveMode = 2;
        make(m_window);
    } else {
        m_sequenceReceiveMode = 0;
    }
    m_sequenceSendMode = m_sequenceSendMode == 1 || (m_sequenceSendMode == 0 && (s & kNegotiateAsk)) ? 1 : 2;
    return true;
}

// The initiator's counterpart of answerNegotiations(). The responder has already decided, so its
// HMAC length is taken as it stands.
bool RtmfpSessionCrypto::applyAnswer(const RtmfpKeyingComponent& responder)
{
    const uint8_t f = responder.hmacFlags;
    if (m_hmacReceiveMode == 2 && responder.hmacLength == 0)
        return false;
    if (m_hmacSendLength != 0) {
        if ((f & kNegotiateAsk) || m_hmacSendMode == 1) {
            m_hmacSendMode = 1;
            make(m_sendHmac);
        } else {
            m_hmacSendLength = 0;
            m_hmacSendMode = 2;
        }
    }
    m_hmacReceiveLength = responder.hmacLength;
    if (m_hmacReceiveLength) {
        m_hmacReceiveMode = 2;
        make(m_receiveHmac);
    }

    const uint8_t s = responder.sequenceFlags;
    // Fails when this side requires sequence numbers the responder will not always send, or when
    // the responder asks for numbers this side refuses to send.
    if ((m_sequenceReceiveMode == 2 && !(s & kNegotiateAlways)) || ((s & kNegotiateAsk) && m_sequenceSendMode == 2))
        return false;
    if (s & kNegotiateAlways) {
        m_sequenceReceiveMode = 2;
        make(m_window);
    }
    m_sequenceSendMode = (s & kNegotiateAsk) || m_sequenceSendMode == 1 ? 1 : 2;
    return true;
}

bool RtmfpSessionCrypto::deriveKeys(const uint8_t* farKey, size_t length)
{
    if (!m_keyAgreement || !m_ownComponent || !m_farComponent || !farKey || !length)
        return false;
    if (!m_keyAgreement->computeSharedSecret(farKey, length))
        return false;
    size_t secretLength = 0;
    const uint8_t* secretBytes = m_keyAgreement->sharedSecret(&secretLength);
    if (!secretBytes)
        return false;
    RtmfpBuffer secret;
    if (!secret.append(secretBytes, secretLength))
        return false;

    uint8_t x[kSha256DigestBytes], y[kSha256DigestBytes], encryption[kSha256DigestBytes], decryption[kSha256DigestBytes], key[kSha256DigestBytes];
    // Each component keys an HMAC over the other, and the shared secret turns the two results into
    // one key per direction. The far side holds the components swapped, so its x is this side's y
    // and its encryption key is this side's decryption key. Swapping arguments here would break
    // that symmetry.
    bool ok = hmacOver(*m_farComponent, *m_ownComponent, x) && hmacOver(*m_ownComponent, *m_farComponent, y) &&
              hmacSha256(secret.data(), secret.length(), x, sizeof x, encryption) &&
              hmacSha256(secret.data(), secret.length(), y, sizeof y, decryption);
    if (ok) {
        make(m_encrypt);
        make(m_decrypt);
        // AES takes 128 bits, the first 16 of the 32 derived bytes.
        ok = m_encrypt->setKey(encryption, RtmfpAes::kKey128, false) && m_decrypt->setKey(decryption, RtmfpAes::kKey128, true);
    }
    // The HMAC keys are derived from the full cipher keys, so this must run before those are
    // wiped.
    if (ok && m_sendHmac)
        ok = hmacSha256(secret.data(), secret.length(), encryption, sizeof encryption, key) && m_sendHmac->setKey(key, sizeof key);
    if (ok && m_receiveHmac)
        ok = hmacSha256(secret.data(), secret.length(), decryption, sizeof decryption, key) && m_receiveHmac->setKey(key, sizeof key);
    // The nonces mirror each other too: this side's near nonce equals the far side's far nonce.
    ok = ok && hmacOver(secret, *m_ownComponent, m_nearNonce) && hmacOver(secret, *m_farComponent, m_farNonce);
    for (uint8_t* b : { x, y, encryption, decryption, key })
        wipe(b, kSha256DigestBytes);
    wipe(secret.data(), secret.length());
    if (!ok) {
        // Without the cipher objects encrypt() and decrypt() refuse to run, so a half-keyed
        // session cannot carry data.
        drop(m_encrypt);
        drop(m_decrypt);
        return false;
    }
    dropAgreement();
    return true;
}

// Writes fill into the caller's buffer, so plaintext needs room for up to 15 bytes past n, and out
// needs the padded size plus the HMAC. With sequence number 5, no HMAC and n = 20, the header is 1
// + 2 = 3 bytes, the fill 9 and the output 32. The length counts only when the call returns true.
bool RtmfpSessionCrypto::encrypt(uint8_t* plaintext, size_t n, uint8_t* out, size_t* outLength)
{
    if (!m_encrypt || (!plaintext && n) || !out || !outLength)
        return false;
    uint8_t first[kBlock] = {};
    size_t header = 0;
    // The number is used up even if a later step fails, so it is not given to another packet.
    if (m_sequenceSendMode == 1)
        header += size_t(vluEncode(m_nextSequence++, first));
    const size_t checksumAt = header;
    if (m_hmacSendLength == 0)
        header += kChecksumBytes;
    const size_t fill = (kBlock - (header + n) % kBlock) % kBlock;
    if (fill)
        std::memset(plaintext + n, 0xff, fill);
    if (m_hmacSendLength == 0) {
        // The checksum covers the fill as well, because the receiver checks it before anyone could
        // tell fill from data.
        const uint16_t sum = internetChecksum(plaintext, n + fill);
        first[checksumAt] = uint8_t(sum >> 8);
        first[checksumAt + 1] = uint8_t(sum);
    }
    const size_t total = header + n + fill;
    uint8_t chain[kBlock] = {};
    if (total) {
        // The first block joins the header to the start of the plaintext, 13 bytes in the example
        // above. The chain value then carries CBC on into the remaining blocks, read straight from
        // the caller's buffer.
        std::memcpy(first + header, plaintext, kBlock - header);
        if (!m_encrypt->cbcEncrypt(chain, first, 1, out) ||
            !m_encrypt->cbcEncrypt(chain, plaintext + (kBlock - header), (total - kBlock) / kBlock, out + kBlock))
            return false;
    }
    *outLength = total;
    if (m_hmacSendLength) {
        uint8_t code[kSha256DigestBytes];
        if (!m_sendHmac || !m_sendHmac->restart() || !m_sendHmac->update(out, total) || !m_sendHmac->final(code))
            return false;
        // The HMAC covers the ciphertext and is cut to the negotiated length, which must not
        // exceed the 32-byte digest.
        std::memcpy(out + total, code, m_hmacSendLength);
        *outLength += m_hmacSendLength;
    }
    return true;
}

// Reverses encrypt(), but leaves the fill in the result: the 32-byte packet of that example gives
// 29 bytes, the last 9 of them 0xff. Output is written before the checksum is tested, so out and
// its length mean something only after true.
bool RtmfpSessionCrypto::decrypt(const uint8_t* in, size_t length, uint8_t* out, size_t* outLength)
{
    const size_t k = m_hmacReceiveLength;
    if (!m_decrypt || !in || !out || !outLength || length < k + kBlock || (length - k) % kBlock)
        return false;
    size_t m = length;
    if (k) {
        // The HMAC is checked before anything is decrypted, so an altered packet reaches neither
        // the cipher nor the window.
        uint8_t code[kSha256DigestBytes];
        if (!m_receiveHmac || !m_receiveHmac->restart() || !m_receiveHmac->update(in, m - k) || !m_receiveHmac->final(code))
            return false;
        if (std::memcmp(code, in + m - k, k) != 0)
            return false;
        m -= k;
    }
    uint8_t first[kBlock], chain[kBlock] = {};
    if (!m_decrypt->cbcDecrypt(chain, in, 1, first))
        return false;
    size_t header = 0;
    uint64_t sequence = 0;
    if (m_window) {
        // Reading stops at 14 bytes so that a 2-byte checksum after the number still fits in the
        // 16-byte block. A number already seen is dropped before the rest is decrypted.
        const int used = vluDecode(first, &sequence, first + kSequenceField);
        if (!used || m_window->contains(sequence))
            return false;
        header = size_t(used);
    }
    uint16_t stored = 0;
    if (!k) {
        stored = uint16_t(first[header] << 8 | first[header + 1]);
        header += kChecksumBytes;
    }
    std::memcpy(out, first + header, kBlock - header);
    if (!m_decrypt->cbcDecrypt(chain, in + kBlock, (m - kBlock) / kBlock, out + (kBlock - header)))
        return false;
    if (!k && internetChecksum(out, m - header) != stored)
        return false;
    if (m_window) {
        // Numbers are recorded only after every check has passed, so a damaged packet cannot block
        // the genuine one. Once there are gaps, those more than the window span behind are closed
        // to keep the set small: after 0 to 10, number 50 calls addRange(0, 18), so a late 15 is
        // refused while 30 is still accepted.
        m_window->add(sequence);
        if (m_window->rangeCount() > 1 && sequence > kWindowSpan)
            m_window->addRange(0, sequence - kWindowSpan);
    }
    *outLength = m - header;
    return true;
}
