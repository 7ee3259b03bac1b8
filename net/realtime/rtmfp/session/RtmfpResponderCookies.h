#pragma once
// The responder's cookies: stateless proof that an initiator receives at
// its address. A cookie is the SHA-256 of (time bucket - age as a 32-bit
// little-endian word, the address bytes, the port as a 32-bit little-endian
// word, the secret) followed by the instance's 32-byte tag; a bucket lasts
// 75 seconds and the current and the previous bucket's cookies are valid.

#include <cstddef>
#include <cstdint>

class RtmfpCryptoAdapter;
class RtmfpSocketAddress;

class RtmfpResponderCookies {
public:
    static constexpr size_t kSecretBytes = 64;
    static constexpr size_t kTagBytes = 32;
    static constexpr size_t kCookieBytes = 32 + kTagBytes;
    static constexpr uint32_t kBucketSeconds = 75;

    enum Check : int { kValid, kStale, kForeign };

    // Draws the secret, then the tag; false when the source fails.
    bool init(RtmfpCryptoAdapter* crypto);
    // The cookie of 'secondsTick' minus 'age' buckets.
    bool make(uint32_t secondsTick, uint32_t age, const RtmfpSocketAddress& address, uint8_t out[kCookieBytes]) const;
    // Valid at age 0 or 1; stale when it has the cookie length and our tag;
    // foreign otherwise.
    Check check(const uint8_t* echo, size_t length, uint32_t secondsTick, const RtmfpSocketAddress& address) const;
    const uint8_t* tag() const { return m_tag; }
    // The instance's secret, which also signs the address checks.
    const uint8_t* secret() const { return m_secret; }

private:
    RtmfpCryptoAdapter* m_crypto = nullptr;
    uint8_t m_secret[kSecretBytes] {};
    uint8_t m_tag[kTagBytes] {};
};
