/*
 * Builds this end's certificate once, then uses it in a key agreement of three steps: the
 * initiator makes a component, the other end answers it and derives its keys, and the initiator
 * completes the agreement with that answer. Whether m_staticPrivateKey holds bytes decides, when a
 * component is made or answered, between the one static key and a fresh key pair per session.
 * Sessions and buffers made for a caller are new objects that the caller releases, while the
 * default session is kept here until the destructor.
 */
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpRandom.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/crypto/RtmfpDhGroups.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpKeyingComponent.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kSignature = 0x58;

// A VLU group ID followed by the given bytes, as one option.
bool appendGroupOption(uint64_t type, int32_t group, const uint8_t* bytes, size_t length, RtmfpBuffer& out)
{
    RtmfpBuffer value;
    return appendVlu(uint64_t(group), &value) && value.append(bytes, length) && appendOption(type, value.data(), value.length(), &out);
}

// Returns a new buffer that the caller must release, or null with nothing left over when the
// append fails.
RtmfpBuffer* copyOf(const RtmfpBuffer& bytes)
{
    auto* copy = new RtmfpBuffer;
    if (!copy->append(&bytes)) {
        copy->release();
        return nullptr;
    }
    return copy;
}

}

// Copies exactly the 16 key bytes; the terminating NUL of the default text is left out, so the
// field is not a C string.
RtmfpCryptoSettings::RtmfpCryptoSettings() { std::memcpy(defaultSessionKey, kRtmfpDefaultSessionKey, kSessionKeyBytes); }

bool RtmfpCryptoSettings::setDefaultSessionKey(const char* text)
{
    if (!text || std::strlen(text) != kSessionKeyBytes)
        return false;
    std::memcpy(defaultSessionKey, text, kSessionKeyBytes);
    return true;
}

// A constructor has no result to report failure with, so a failed step leaves m_ownCertificate
// empty. That makes isValid() false, which both methods that create a key agreement test first.
// The discriminator comes last because it is taken from the parsed certificate.
RtmfpCryptoAdapter::RtmfpCryptoAdapter(int mode, const char* hostname, RtmfpRandomSource* source, const RtmfpCryptoSettings& settings)
    : m_random(source ? new RtmfpRandom(source) : new RtmfpRandom), m_settings(settings)
{
    RtmfpBuffer certificate;
    bool ok = mode == kRtmfpEphemeralKeys ? makeEphemeralCertificate(certificate) : makeStaticCertificate(certificate);
    if (ok && hostname)
        ok = appendOption(kCertHostname, reinterpret_cast<const uint8_t*>(hostname), std::strlen(hostname), &certificate);
    if (ok && m_ownCertificateBytes.append(&certificate) && m_ownCertificate.parse(certificate.data(), certificate.length()))
        m_ownDiscriminator.setFromCertificate(&m_ownCertificate);
}

RtmfpCryptoAdapter::~RtmfpCryptoAdapter()
{
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // about to be freed. It has to happen here, before the member buffer is destroyed.
    volatile uint8_t* key = m_staticPrivateKey.data();
    for (uint32_t i = 0; key && i < m_staticPrivateKey.length(); ++i)
        key[i] = 0;
    if (m_defaultSession)
        m_defaultSession->release();
    m_random->release();
}

bool RtmfpCryptoAdapter::appendRandomness(RtmfpBuffer& out)
{
    uint8_t bytes[kExtraRandomnessBytes];
    return m_random->fill(bytes, sizeof bytes) && appendOption(kCertExtraRandomness, bytes, sizeof bytes, &out);
}

// Lists the groups without any key, since freshSide makes the keys per session. The random bytes
// make certificates with the same groups and hostname differ, and with them the fingerprint and
// peer ID.
bool RtmfpCryptoAdapter::makeEphemeralCertificate(RtmfpBuffer& out)
{
    if (!appendOption(kCertAcceptsAncillary, nullptr, 0, &out) || !appendRandomness(out))
        return false;
    for (int32_t group : { kDhGroup1024, kDhGroup1536, kDhGroup2048 })
        if (!appendGroupOption(kCertEphemeralGroup, group, nullptr, 0, out))
            return false;
    return true;
}

bool RtmfpCryptoAdapter::makeStaticCertificate(RtmfpBuffer& out)
{
    // The length of this buffer tells static from ephemeral mode later on, so a failed fill sets
    // it back to zero rather than leaving a key that was never completed.
    if (!m_staticPrivateKey.setLength(kStaticPrivateKeyBytes) || !m_random->fill(m_staticPrivateKey.data(), kStaticPrivateKeyBytes)) {
        m_staticPrivateKey.setLength(0);
        return false;
    }
    RtmfpDiffieHellman* side = staticSide();
    // The side is needed only for its public key here and is released at once; staticSide()
    // rebuilds it from the stored private key for each session.
    const bool ok = side && appendPublicKey(kCertStaticKey, kDhGroup1024, side, out);
    if (side)
        side->release();
    return ok;
}

// Gives a new object on every call but with the same private key, so its public key matches the
// one in the own certificate. The caller owns the reference.
RtmfpDiffieHellman* RtmfpCryptoAdapter::staticSide() const
{
    const RtmfpDhGroup* group = findDhGroup(kDhGroup1024);
    auto* side = new RtmfpDiffieHellman;
    if (!side->setGenerator(group->generator) || !side->setPrime(group->prime, group->primeLength) ||
        !side->setPrivateKey(m_staticPrivateKey.data(), m_staticPrivateKey.length())) {
        side->release();
        return nullptr;
    }
    return side;
}

RtmfpDiffieHellman* RtmfpCryptoAdapter::freshSide(int32_t id)
{
    const RtmfpDhGroup* group = findDhGroup(id);
    if (!group)
        return nullptr;
    // The buffer below holds 96 bytes, so the table's private key length may be at most 48 for the
    // doubled setting to fit. A group added to the table has to keep to that or the buffer must
    // grow.
    const size_t length = group->privateKeyLength * (m_settings.largePrivateKeys ? 2 : 1);
    uint8_t key[2 * 48];
    auto* side = new RtmfpDiffieHellman;
    const bool ok = m_random->fill(key, length) && side->setGenerator(group->generator) && side->setPrime(group->prime, group->primeLength) &&
                    side->setPrivateKey(key, length);
    // The stack copy is wiped on success and on failure alike, hence before the test of the
    // result.
    volatile uint8_t* wipe = key;
    for (size_t i = 0; i < sizeof key; ++i)
        wipe[i] = 0;
    if (!ok) {
        side->release();
        return nullptr;
    }
    return side;
}

bool RtmfpCryptoAdapter::appendPublicKey(uint64_t type, int32_t group, RtmfpDiffieHellman* side, RtmfpBuffer& out)
{
    size_t length = 0;
    const uint8_t* key = side->publicKey(&length);
    return key && appendGroupOption(type, group, key, length, out);
}

bool RtmfpCryptoAdapter::makeInitiatorKeyingComponent(const RtmfpCertificate* far, RtmfpSessionCrypto** session, RtmfpBuffer** component)
{
    if (!session || !component)
        return false;
    *session = nullptr;
    *component = nullptr;
    if (!far || !isValid())
        return false;
    auto* crypto = new RtmfpSessionCrypto(m_settings.modes);
    RtmfpBuffer bytes;
    RtmfpDiffieHellman* side = nullptr;
    int32_t group = -1;
    bool ok;
    if (m_staticPrivateKey.length()) {
        group = kDhGroup1024;
        // Static mode sends only a reference to the group, as the far end takes the key itself
        // from this end's certificate. That reference is the same for every session, so the random
        // bytes are what makes each component different.
        ok = far->supportsGroup(group) && appendGroupOption(kKeyingStaticKeyReference, group, nullptr, 0, bytes) && appendRandomness(bytes) &&
             (side = staticSide()) != nullptr;
    } else {
        // With 14 preferred and a far certificate that has only a static key for group 2, groups
        // 14 and 5 both fail and 2 is chosen. With no common group the result is -1 and no side is
        // made.
        group = RtmfpCertificate::chooseGroup(&m_ownCertificate, far, m_settings.preferredGroup);
        ok = group != -1 && (side = freshSide(group)) != nullptr && appendPublicKey(kKeyingEphemeralKey, group, side, bytes);
    }
    // Done even when an earlier step failed: the side is not released separately below, so the
    // session must take it over before it is released itself.
    if (side)
        crypto->setKeyAgreement(side, group);
    // The negotiation options must be in the bytes before the session records them as its own
    // component, so that both ends work on what is really sent. The copy for the caller is the
    // last step, so any failure leaves *component null.
    ok = ok && crypto->appendNegotiations(&bytes) && crypto->setOwnComponent(bytes) && (*component = copyOf(bytes)) != nullptr;
    if (!ok) {
        crypto->release();
        return false;
    }
    *session = crypto;
    return true;
}

bool RtmfpCryptoAdapter::answerInitiatorKeyingComponent(const RtmfpCertificate* far, const uint8_t* component, size_t length,
                                                        RtmfpSessionCrypto** session, RtmfpBuffer** answer)
{
    if (!session || !answer)
        return false;
    *session = nullptr;
    *answer = nullptr;
    if (!far || !isValid())
        return false;
    RtmfpKeyingComponent offer;
    if (!parseKeyingComponent(component, length, &offer))
        return false;
    const int32_t group = offer.group;
    const bool farStatic = far->flags() & RtmfpCertificate::kHasStaticKeys;
    // Both certificates must support the offered group, and the far key must come from somewhere:
    // from the offer or from a static key in the far certificate. A static end therefore accepts
    // offers in group 2 only.
    if (group == -1 || !m_ownCertificate.supportsGroup(group) || !far->supportsGroup(group) || (!offer.publicKey && !farStatic))
        return false;
    auto* crypto = new RtmfpSessionCrypto(m_settings.modes);
    RtmfpBuffer bytes;
    const uint8_t* farKey = offer.publicKey;
    size_t farKeyLength = offer.publicKeyLength;
    // A far end with static keys is held to the key in its certificate; a key sent in the
    // component is then ignored.
    if (farStatic)
        farKey = far->staticKey(group, &farKeyLength);
    RtmfpDiffieHellman* side = nullptr;
    // The offer is answered before the negotiations are appended, so the answer can reflect what
    // was offered. Here they precede the key or random bytes, while the initiator puts them after.
    bool ok = crypto->setFarComponent(component, length) && crypto->answerNegotiations(offer) && crypto->appendNegotiations(&bytes) && farKey;
    if (ok && m_staticPrivateKey.length())
        ok = (side = staticSide()) != nullptr && appendRandomness(bytes);
    else if (ok)
        ok = (side = freshSide(group)) != nullptr && appendPublicKey(kKeyingEphemeralKey, group, side, bytes);
    if (side)
        crypto->setKeyAgreement(side, group);
    // Key derivation waits until the session has the key pair, the far component and the own one.
    // The caller gets a session whose keys are ready, unlike the initiator's, which still needs
    // completeKeyAgreement.
    ok = ok && crypto->setOwnComponent(bytes) && crypto->deriveKeys(farKey, farKeyLength) && (*answer = copyOf(bytes)) != nullptr;
    if (!ok) {
        crypto->release();
        return false;
    }
    *session = crypto;
    return true;
}

// The initiator's last step, on the session that makeInitiatorKeyingComponent returned. The
// session stays the caller's whatever the result; a failure does not release it.
bool RtmfpCryptoAdapter::completeKeyAgreement(const RtmfpCertificate* far, const uint8_t* component, size_t length, RtmfpSessionCrypto* session)
{
    RtmfpKeyingComponent reply;
    if (!far || !session || !parseKeyingComponent(component, length, &reply) || !session->applyAnswer(reply))
        return false;
    const uint8_t* farKey = reply.publicKey;
    size_t farKeyLength = reply.publicKeyLength;
    // The reply of a static end carries no key, so its certificate supplies the one for the group
    // fixed when the session was made. If neither source has a key, farKey is null and the
    // agreement fails.
    if (far->flags() & RtmfpCertificate::kHasStaticKeys)
        farKey = far->staticKey(session->group(), &farKeyLength);
    return farKey && session->setFarComponent(component, length) && session->deriveKeys(farKey, farKeyLength);
}

size_t RtmfpCryptoAdapter::copyNonce(const uint8_t* nonce, uint8_t* out, size_t capacity)
{
    if (!out)
        return kSessionNonceBytes;
    // A smaller buffer gets the leading bytes and no error: a capacity of 20 copies 20 of the 32
    // bytes. Callers that need the whole nonce must compare the count.
    const size_t n = std::min(capacity, kSessionNonceBytes);
    std::memcpy(out, nonce, n);
    return n;
}

size_t RtmfpCryptoAdapter::copyNearNonce(const RtmfpSessionCrypto* session, uint8_t* out, size_t capacity) const
{
    // Without a session the result is 0, even when only the length was asked for.
    return session ? copyNonce(session->nearNonce(), out, capacity) : 0;
}

size_t RtmfpCryptoAdapter::copyFarNonce(const RtmfpSessionCrypto* session, uint8_t* out, size_t capacity) const
{
    return session ? copyNonce(session->farNonce(), out, capacity) : 0;
}

RtmfpCertificate* RtmfpCryptoAdapter::parseCertificate(const uint8_t* bytes, size_t length)
{
    auto* certificate = new RtmfpCertificate;
    if (!certificate->parse(bytes, length)) {
        certificate->release();
        return nullptr;
    }
    return certificate;
}

void RtmfpCryptoAdapter::releaseCertificate(RtmfpCertificate* certificate)
{
    // The own certificate is a member and not a separate heap object, so it must never be released
    // through its count. Passing its address here does nothing.
    if (certificate && certificate != &m_ownCertificate)
        certificate->release();
}

RtmfpBuffer* RtmfpCryptoAdapter::copyOwnCertificate() const { return copyOf(m_ownCertificateBytes); }

bool RtmfpCryptoAdapter::sign(const uint8_t*, size_t, RtmfpBuffer* signature) { return signature && signature->append(&kSignature, 1); }

bool RtmfpCryptoAdapter::verify(const RtmfpCertificate*, const uint8_t*, size_t, const uint8_t*, size_t) { return true; }

bool RtmfpCryptoAdapter::acceptsCertificate(const RtmfpCertificate*) { return true; }

// Made on first use and kept; the pointer is lent without a further reference. It is built without
// the modes from the settings, which apply to negotiated sessions only. If the key cannot be set,
// the member goes back to null, so the next call tries again.
RtmfpSessionCrypto* RtmfpCryptoAdapter::defaultSessionCrypto()
{
    if (!m_defaultSession) {
        m_defaultSession = new RtmfpSessionCrypto;
        if (!m_defaultSession->setKey(m_settings.defaultSessionKey)) {
            m_defaultSession->release();
            m_defaultSession = nullptr;
        }
    }
    return m_defaultSession;
}

void RtmfpCryptoAdapter::releaseSessionCrypto(RtmfpSessionCrypto* session)
{
    // The adapter holds the only reference it has to the default session until its destructor, so
    // a caller may pass any session here without first telling them apart.
    if (session && session != m_defaultSession)
        session->release();
}

bool RtmfpCryptoAdapter::encrypt(RtmfpSessionCrypto* session, uint8_t* plaintext, size_t length, uint8_t* out, size_t* outLength)
{
    RtmfpSessionCrypto* crypto = session ? session : defaultSessionCrypto();
    return crypto && crypto->encrypt(plaintext, length, out, outLength);
}

bool RtmfpCryptoAdapter::decrypt(RtmfpSessionCrypto* session, const uint8_t* in, size_t length, uint8_t* out, size_t* outLength)
{
    RtmfpSessionCrypto* crypto = session ? session : defaultSessionCrypto();
    return crypto && crypto->decrypt(in, length, out, outLength);
}

size_t RtmfpCryptoAdapter::fingerprintLength() const { return kSha256DigestBytes; }

int RtmfpCryptoAdapter::compareOwnCertificate(const RtmfpCertificate* certificate) const
{
    if (!certificate)
        return -1;
    // Compares the whole encodings, including anything after a marker, so certificates with equal
    // fingerprints can still differ here. The result is reduced to -1, 0 or 1.
    const int order = m_ownCertificateBytes.compare(&certificate->bytes());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

RtmfpCertificate* RtmfpCryptoAdapter::parseCertificateBuffer(const RtmfpBuffer* bytes)
{
    return bytes ? parseCertificate(bytes->data(), bytes->length()) : nullptr;
}

bool RtmfpCryptoAdapter::certificatesEqual(const RtmfpCertificate* a, const RtmfpCertificate* b) const
{
    return a && b && a->bytes().equals(&b->bytes());
}

bool RtmfpCryptoAdapter::randomBytes(void* out, size_t length) { return out && m_random->fill(out, length); }

size_t RtmfpCryptoAdapter::digestLength() const { return kSha256DigestBytes; }

bool RtmfpCryptoAdapter::digest(const void* bytes, size_t length, uint8_t out[32]) const { return sha256Digest(bytes, length, out); }

bool RtmfpCryptoAdapter::hmac(const void* key, size_t keyLength, const void* bytes, size_t length, uint8_t out[32]) const
{
    return hmacSha256(key, keyLength, bytes, length, out);
}

bool RtmfpCryptoAdapter::encodeDiscriminator(const RtmfpEndpointDiscriminator* discriminator, RtmfpBuffer** out) const
{
    if (!out)
        return false;
    *out = nullptr;
    // Success with a null *out is a valid result here, so callers must test the pointer as well as
    // the return value.
    if (!discriminator)
        return true;
    auto* bytes = new RtmfpBuffer;
    if (!bytes->setLength(0) || !discriminator->encode(bytes)) {
        bytes->release();
        return false;
    }
    *out = bytes;
    return true;
}

bool RtmfpCryptoAdapter::fingerprintDiscriminator(const RtmfpCertificate* certificate, RtmfpBuffer** out) const
{
    if (!out)
        return false;
    *out = nullptr;
    uint8_t fingerprint[kSha256DigestBytes];
    if (!certificate || !certificate->fingerprint(fingerprint))
        return false;
    auto* bytes = new RtmfpBuffer;
    if (!appendOption(kDiscFingerprint, fingerprint, sizeof fingerprint, bytes)) {
        bytes->release();
        return false;
    }
    *out = bytes;
    return true;
}

bool RtmfpCryptoAdapter::ownCertificateSatisfies(const uint8_t* discriminator, size_t length) const
{
    return certificateSatisfies(&m_ownCertificate, discriminator, length);
}

bool RtmfpCryptoAdapter::certificateSatisfies(const RtmfpCertificate* certificate, const uint8_t* discriminator, size_t length) const
{
    RtmfpEndpointDiscriminator wanted;
    // A discriminator that cannot be parsed counts as not satisfied, the same result as a missing
    // certificate.
    return certificate && wanted.parse(discriminator, length) && wanted.satisfiedBy(certificate);
}

bool RtmfpCryptoAdapter::digestIdentifier(const void* bytes, size_t length, RtmfpUInt256* out) const
{
    uint8_t digest[kSha256DigestBytes];
    if (!out || !sha256Digest(bytes, length, digest))
        return false;
    out->fromBytes(digest);
    return true;
}

// Hashes the encoded option that holds the fingerprint, so the identifier is a hash over a hash
// and differs from the peer ID, which is the fingerprint itself.
bool RtmfpCryptoAdapter::ownIdentifier(RtmfpUInt256* out) const
{
    RtmfpBuffer* encoded = nullptr;
    const bool ok = fingerprintDiscriminator(&m_ownCertificate, &encoded) && digestIdentifier(encoded->data(), encoded->length(), out);
    // The encoding may exist although the digest failed, for instance with a null out, so it is
    // released by its own test and not by the result.
    if (encoded)
        encoded->release();
    return ok;
}

// Starts without a key and without the modes from the settings; the caller owns it.
RtmfpSessionCrypto* RtmfpCryptoAdapter::newSessionCrypto() { return new RtmfpSessionCrypto; }
