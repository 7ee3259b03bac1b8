/*
 * Turns a time bucket, an address and a secret into a cookie that can be recomputed rather than
 * stored: make() hashes them and appends the tag, and check() rebuilds the candidates and
 * compares. init() must succeed first, since both depend on its random secret and tag.
 */
#include "net/realtime/rtmfp/session/RtmfpResponderCookies.h"

#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"

#include <cstring>

namespace {

void putWord(uint8_t* out, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out[k] = uint8_t(value >> (8 * k));
}

}

bool RtmfpResponderCookies::init(RtmfpCryptoAdapter* crypto)
{
    m_crypto = crypto;
    return crypto && crypto->randomBytes(m_secret, kSecretBytes) && crypto->randomBytes(m_tag, kTagBytes);
}

bool RtmfpResponderCookies::make(uint32_t secondsTick, uint32_t age, const RtmfpSocketAddress& address, uint8_t out[kCookieBytes]) const
{
    const int addressLength = address.addressLength();
    uint16_t port = 0;
    if (!m_crypto || (addressLength != 4 && addressLength != 16) || !address.getPort(port))
        return false;
    uint8_t input[4 + 16 + 4 + kSecretBytes];
    size_t n = 0;
    // Integer division picks the bucket: at tick 160, 160 / 75 = 2, so age 1 gives word 1, the
    // bucket of a cookie made at tick 100.
    putWord(input, secondsTick / kBucketSeconds - age);
    n += 4;
    std::memcpy(input + n, address.addressBytes(), size_t(addressLength));
    n += size_t(addressLength);
    putWord(input + n, port);
    n += 4;
    std::memcpy(input + n, m_secret, kSecretBytes);
    n += kSecretBytes;
    if (!m_crypto->digest(input, n, out))
        return false;
    std::memcpy(out + 32, m_tag, kTagBytes);
    return true;
}

RtmfpResponderCookies::Check RtmfpResponderCookies::check(const uint8_t* echo, size_t length, uint32_t secondsTick,
                                                          const RtmfpSocketAddress& address) const
{
    if (!echo || length != kCookieBytes || std::memcmp(echo + 32, m_tag, kTagBytes) != 0)
        return kForeign;
    uint8_t cookie[kCookieBytes];
    // Trying two ages lets a cookie outlive its bucket's end, by 75 seconds at most.
    for (uint32_t age = 0; age < 2; ++age)
        if (make(secondsTick, age, address, cookie) && std::memcmp(cookie, echo, kCookieBytes) == 0)
            return kValid;
    return kStale;
}
