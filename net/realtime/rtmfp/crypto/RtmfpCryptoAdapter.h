#pragma once
// The library's cryptography profile: the object through which the endpoint
// and its sessions do everything cryptographic. It holds this end's
// certificate (a static Diffie-Hellman key in group 2, or a list of
// ephemeral groups), its fingerprint discriminator (whose hexadecimal form
// is the peer ID), the random source and the settings, and its table of
// operations keeps the order below: slots 0 and 1 are the destructors,
// slots 2 to 31 the operations in declaration order.
//
// Peers are not authenticated: every peer of the profile signs with the one
// byte 0x58 and accepts every certificate and signature, and so does this
// adapter.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/crypto/RtmfpCertificate.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/crypto/RtmfpSessionCrypto.h"

#include <cstddef>
#include <cstdint>

class RtmfpRandom;
class RtmfpRandomSource;
class RtmfpUInt256;

// The two settings of the profile, with their defaults. The preferred group
// decides among the ephemeral groups both ends support (group 2 only when
// the far end offers nothing stronger); static mode is group 2 whatever it
// says, as the profile's peers speak it. The default session key protects
// the startup packets of every session and every peer must use the same.
constexpr int32_t kRtmfpDefaultPreferredGroup = 14;
constexpr char kRtmfpDefaultSessionKey[] = "Kvell Trading 71";

struct RtmfpCryptoSettings {
    RtmfpCryptoSettings();
    // False (the key unchanged) unless the text is exactly 16 bytes.
    bool setDefaultSessionKey(const char* text);

    int32_t preferredGroup = kRtmfpDefaultPreferredGroup;
    // Ephemeral private keys twice the table's length.
    bool largePrivateKeys = false;
    RtmfpProtectionModes modes;
    uint8_t defaultSessionKey[kSessionKeyBytes];
};

enum RtmfpCryptoMode : int { kRtmfpStaticKeys = 0, kRtmfpEphemeralKeys = 1 };

class RtmfpCryptoAdapter : public RtmfpObject {
public:
    // Mode 1 ephemeral, anything else static. The random source is adopted;
    // without one the system's random device serves. Settings do not change
    // afterwards.
    RtmfpCryptoAdapter(int mode, const char* hostname, RtmfpRandomSource* source, const RtmfpCryptoSettings& settings = RtmfpCryptoSettings());
    ~RtmfpCryptoAdapter() override;

    // Key agreement and packet protection. Sessions and components are
    // handed over with one reference; on failure nothing is.
    virtual bool makeInitiatorKeyingComponent(const RtmfpCertificate* far, RtmfpSessionCrypto** session, RtmfpBuffer** component);
    virtual bool answerInitiatorKeyingComponent(const RtmfpCertificate* far, const uint8_t* component, size_t length,
                                                RtmfpSessionCrypto** session, RtmfpBuffer** answer);
    virtual bool completeKeyAgreement(const RtmfpCertificate* far, const uint8_t* component, size_t length, RtmfpSessionCrypto* session);
    // At most 32 bytes copied and their count returned; 32 without a buffer.
    virtual size_t copyNearNonce(const RtmfpSessionCrypto* session, uint8_t* out, size_t capacity) const;
    virtual size_t copyFarNonce(const RtmfpSessionCrypto* session, uint8_t* out, size_t capacity) const;

    // Certificates and signatures.
    virtual RtmfpCertificate* parseCertificate(const uint8_t* bytes, size_t length);
    virtual void releaseCertificate(RtmfpCertificate* certificate);
    virtual RtmfpBuffer* copyOwnCertificate() const;
    virtual bool sign(const uint8_t* bytes, size_t length, RtmfpBuffer* signature);
    virtual bool verify(const RtmfpCertificate* certificate, const uint8_t* bytes, size_t length, const uint8_t* signature,
                        size_t signatureLength);
    virtual bool acceptsCertificate(const RtmfpCertificate* certificate);

    // Packets; a null session means the default one.
    virtual RtmfpSessionCrypto* defaultSessionCrypto();
    virtual void releaseSessionCrypto(RtmfpSessionCrypto* session);
    virtual bool encrypt(RtmfpSessionCrypto* session, uint8_t* plaintext, size_t length, uint8_t* out, size_t* outLength);
    virtual bool decrypt(RtmfpSessionCrypto* session, const uint8_t* in, size_t length, uint8_t* out, size_t* outLength);

    virtual size_t fingerprintLength() const;
    // Bytes over the shorter length, then the shorter first; -1 for none.
    virtual int compareOwnCertificate(const RtmfpCertificate* certificate) const;
    virtual RtmfpCertificate* parseCertificateBuffer(const RtmfpBuffer* bytes);
    virtual bool certificatesEqual(const RtmfpCertificate* a, const RtmfpCertificate* b) const;
    virtual bool randomBytes(void* out, size_t length);
    virtual size_t digestLength() const;
    virtual bool digest(const void* bytes, size_t length, uint8_t out[32]) const;
    virtual bool hmac(const void* key, size_t keyLength, const void* bytes, size_t length, uint8_t out[32]) const;

    // Discriminators; an encoding is a new buffer (none for no
    // discriminator, which still succeeds).
    virtual bool encodeDiscriminator(const RtmfpEndpointDiscriminator* discriminator, RtmfpBuffer** out) const;
    virtual bool fingerprintDiscriminator(const RtmfpCertificate* certificate, RtmfpBuffer** out) const;
    virtual bool ownCertificateSatisfies(const uint8_t* discriminator, size_t length) const;
    virtual bool certificateSatisfies(const RtmfpCertificate* certificate, const uint8_t* discriminator, size_t length) const;
    // SHA-256 as a ring position; the own one is that of the own
    // fingerprint discriminator's encoding.
    virtual bool digestIdentifier(const void* bytes, size_t length, RtmfpUInt256* out) const;
    virtual bool ownIdentifier(RtmfpUInt256* out) const;
    virtual RtmfpSessionCrypto* newSessionCrypto();

    // False when construction could not make the own certificate.
    bool isValid() const { return m_ownCertificate.bytes().length() != 0; }
    const RtmfpCertificate& ownCertificate() const { return m_ownCertificate; }
    RtmfpEndpointDiscriminator& ownDiscriminator() { return m_ownDiscriminator; }
    // The own fingerprint in hexadecimal.
    const char* peerId() { return m_ownDiscriminator.peerId(); }
    const RtmfpCryptoSettings& settings() const { return m_settings; }

private:
    bool makeStaticCertificate(RtmfpBuffer& out);
    bool makeEphemeralCertificate(RtmfpBuffer& out);
    RtmfpDiffieHellman* staticSide() const;
    RtmfpDiffieHellman* freshSide(int32_t group);
    bool appendPublicKey(uint64_t type, int32_t group, RtmfpDiffieHellman* side, RtmfpBuffer& out);
    bool appendRandomness(RtmfpBuffer& out);
    static size_t copyNonce(const uint8_t* nonce, uint8_t* out, size_t capacity);

    RtmfpBuffer m_staticPrivateKey;
    RtmfpBuffer m_ownCertificateBytes;
    RtmfpRandom* m_random = nullptr;
    RtmfpSessionCrypto* m_defaultSession = nullptr;
    RtmfpEndpointDiscriminator m_ownDiscriminator;
    RtmfpCertificate m_ownCertificate;
    RtmfpCryptoSettings m_settings;
};
