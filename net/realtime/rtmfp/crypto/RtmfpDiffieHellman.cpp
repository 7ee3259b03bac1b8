/*
 * Holds one side of a Diffie-Hellman exchange and computes its results on demand. The flag bits
 * record which inputs are set and which results match them; each successful setter clears the
 * result bits, so a stale key is not returned. The public key is generator^private mod prime,
 * cached after the first request, and the shared secret is peer^private mod prime. Prime and
 * private key must be set before either result; the generator matters only for the public key.
 * Returned pointers refer to the member buffers, so a later change of key can invalidate them.
 */
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"

#include "net/realtime/rtmfp/RtmfpRandomSource.h"
#include "net/realtime/rtmfp/crypto/RtmfpBigInt.h"

#include <initializer_list>

namespace {

bool assign(RtmfpBuffer& buffer, const uint8_t* bytes, size_t length)
{
    return buffer.setLength(0) && buffer.append(bytes, length);
}

// Writes a number into a buffer sized to its own length.
bool writeInto(RtmfpBuffer& buffer, const RtmfpBigInt& value)
{
    size_t needed = 0;
    // The call without a destination only reports the size, which sets the buffer length for the
    // real write below. A result with a zero top byte thus takes 127 bytes in a 1024-bit group,
    // not 128.
    bigIntWriteBytes(value, nullptr, &needed);
    if (needed == 0 || needed > UINT32_MAX || !buffer.setLength(0) || !buffer.setLength(uint32_t(needed)))
        return false;
    size_t length = needed;
    return bigIntWriteBytes(value, buffer.data(), &length) == kBigIntOk && buffer.length() == needed;
}

// At least 16 one bits and 16 zero bits among the significant bits.
bool balanced(const uint8_t* bytes, size_t length)
{
    // Leading zero bytes, and the zero bits above the first one bit, are padding and must not
    // count. For 00 01 ff the result is 9 ones and 0 zeros, so it fails. A pass needs at least 32
    // significant bits.
    size_t i = 0;
    while (i < length && bytes[i] == 0)
        ++i;
    int ones = 0, zeros = 0;
    bool significant = false;
    for (; i < length && (ones < 16 || zeros < 16); ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool one = bytes[i] >> bit & 1;
            significant = significant || one;
            if (!significant)
                continue;
            if (one)
                ++ones;
            else
                ++zeros;
        }
    return ones >= 16 && zeros >= 16;
}

}

RtmfpDiffieHellman::~RtmfpDiffieHellman()
{
    for (RtmfpBuffer* secret : { &m_privateKey, &m_sharedSecret }) {
        // The volatile pointer keeps the compiler from dropping stores to memory that is about to
        // be freed.
        volatile uint8_t* p = secret->data();
        for (uint32_t i = 0; p && i < secret->length(); ++i)
            p[i] = 0;
    }
}

bool RtmfpDiffieHellman::setGenerator(int32_t generator)
{
    if (generator < 2)
        return false;
    m_generator = generator;
    m_flags = uint8_t((m_flags | kGenerator) & ~(kPublicKey | kSharedSecret));
    return true;
}

bool RtmfpDiffieHellman::setPrime(const uint8_t* bytes, size_t length)
{
    if (!length || !bytes)
        return false;
    // The bit goes down before the copy and comes back only after it, so a failed copy leaves the
    // prime unset rather than half replaced.
    m_flags = uint8_t(m_flags & ~(kPublicKey | kSharedSecret | kPrime));
    if (!assign(m_prime, bytes, length))
        return false;
    m_flags |= kPrime;
    return true;
}

bool RtmfpDiffieHellman::setPrivateKey(const uint8_t* bytes, size_t length)
{
    if (!length || !bytes)
        return false;
    m_flags = uint8_t(m_flags & ~(kPublicKey | kSharedSecret | kPrivateKey));
    if (!assign(m_privateKey, bytes, length))
        return false;
    m_flags |= kPrivateKey;
    return true;
}

bool RtmfpDiffieHellman::generatePrivateKey(size_t length, RtmfpRandomSource* source)
{
    if (!length || !source || length > UINT32_MAX)
        return false;
    m_flags = uint8_t(m_flags & ~(kPublicKey | kSharedSecret | kPrivateKey));
    if (!m_privateKey.setLength(uint32_t(length)))
        return false;
    if (source->fill(m_privateKey.data(), length))
        m_flags |= kPrivateKey;
    return m_flags & kPrivateKey;
}

const uint8_t* RtmfpDiffieHellman::publicKey(size_t* length)
{
    if ((m_flags & (kGenerator | kPrime | kPrivateKey)) != (kGenerator | kPrime | kPrivateKey))
        return nullptr;
    if (!(m_flags & kPublicKey)) {
        RtmfpScopedBigInt x, p, g, y;
        // A nonzero status means failure, so the chain stops at the first step that fails and the
        // public key stays uncached.
        if (bigIntReadBytes(x.n, m_privateKey.data(), m_privateKey.length()) || bigIntReadBytes(p.n, m_prime.data(), m_prime.length()) ||
            bigIntSetInt(g.n, m_generator) || bigIntModularPower(y.n, g.n, x.n, p.n))
            return nullptr;
        if (!writeInto(m_publicKey, y.n))
            return nullptr;
        m_flags |= kPublicKey;
    }
    if (length)
        *length = m_publicKey.length();
    return m_publicKey.data();
}

bool RtmfpDiffieHellman::computeSharedSecret(const uint8_t* peerKey, size_t length)
{
    if ((m_flags & (kPrime | kPrivateKey)) != (kPrime | kPrivateKey) || !peerKey || length == 0)
        return false;
    // From here on, a refused peer key leaves no earlier secret readable.
    m_flags = uint8_t(m_flags & ~kSharedSecret);
    RtmfpScopedBigInt y, p, pMinusOne, one, x, s;
    if (bigIntReadBytes(y.n, peerKey, length) || bigIntReadBytes(p.n, m_prime.data(), m_prime.length()) || bigIntSetInt(one.n, 1) ||
        bigIntSubtract(pMinusOne.n, p.n, one.n))
        return false;
    // 0, 1 and P-1 are refused because their powers can only be 0, 1 or P-1, which would make the
    // secret predictable. With a prime of 23, this test lets 2 to 21 through.
    if (bigIntCompare(y.n, one.n) <= 0 || bigIntCompare(y.n, pMinusOne.n) >= 0)
        return false;
    if (!balanced(peerKey, length))
        return false;
    if (bigIntReadBytes(x.n, m_privateKey.data(), m_privateKey.length()) || bigIntModularPower(s.n, y.n, x.n, p.n))
        return false;
    if (writeInto(m_sharedSecret, s.n))
        m_flags |= kSharedSecret;
    return m_flags & kSharedSecret;
}

const uint8_t* RtmfpDiffieHellman::sharedSecret(size_t* length) const
{
    if (!(m_flags & kSharedSecret))
        return nullptr;
    if (length)
        *length = m_sharedSecret.length();
    return m_sharedSecret.data();
}
