/*
 * Forwards to sha256Digest and returns its result, so callers need not include the real-time
 * library.
 */
#include "net/address/Digest.h"

#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"

namespace qnet {

bool computeSHA256(const void* bytes, size_t length, uint8_t* digest)
{
    return sha256Digest(bytes, length, digest);
}

} // namespace qnet
