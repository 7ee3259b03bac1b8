/*
 * Mixes a byte string into 32 bits, a four-byte round at a time, then a tail of one to three bytes
 * and a final scramble. Null or empty data gives 0.
 */
#include "text/compact/SuperFastHash.h"

namespace coreplayer::text {

namespace {

// Built from single bytes, so alignment and host byte order don't matter: 34 12 reads as 0x1234.
inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}

uint32_t superFastHash(const uint8_t* data, size_t length)
{
    uint32_t hash = uint32_t(length);
    if (!data || length == 0)
        return 0;
    const size_t rest = length & 3;
    for (size_t n = length >> 2; n > 0; --n) {
        hash += get16(data);
        const uint32_t tmp = (get16(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }
    switch (rest) {
    case 3:
        hash += get16(data);
        hash ^= hash << 16;
        // The odd byte is sign-extended: 0x80 enters as 0xFFFFFF80. An unsigned read would change
        // the hash of such data.
        hash ^= uint32_t(int8_t(data[2])) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += get16(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += uint32_t(int8_t(data[0]));
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}

} // namespace coreplayer::text
