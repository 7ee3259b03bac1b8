#pragma once
// One side of a finite-field Diffie-Hellman agreement: generator, prime and
// private key in, the public key and, from the far side's key, the shared
// secret out (big-endian, no leading zero bytes). The far key must lie in
// 2..P-2 and have at least 16 one bits and 16 zero bits among its
// significant bits.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

class RtmfpRandomSource;

class RtmfpDiffieHellman : public RtmfpObject {
public:
    // Wipes the private key and the shared secret.
    ~RtmfpDiffieHellman() override;

    bool setGenerator(int32_t generator);
    bool setPrime(const uint8_t* bytes, size_t length);
    bool setPrivateKey(const uint8_t* bytes, size_t length);
    bool generatePrivateKey(size_t length, RtmfpRandomSource* source);
    // Null until generator, prime and private key are set (or when it cannot
    // be computed).
    const uint8_t* publicKey(size_t* length);
    bool computeSharedSecret(const uint8_t* peerKey, size_t length);
    const uint8_t* sharedSecret(size_t* length) const;

private:
    enum Flags : uint8_t { kGenerator = 1, kPrime = 2, kPrivateKey = 4, kPublicKey = 8, kSharedSecret = 16 };

    int32_t m_generator = 0;
    RtmfpBuffer m_prime;
    RtmfpBuffer m_privateKey;
    RtmfpBuffer m_publicKey;
    RtmfpBuffer m_sharedSecret;
    uint8_t m_flags = 0;
};
