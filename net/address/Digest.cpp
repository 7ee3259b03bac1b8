#include "net/address/Digest.h"

#include "net/realtime/crypto/Sha256.h"

namespace qnet {

bool computeSHA256(const void* bytes, size_t length, uint8_t* digest)
{
    return realtime::sha256(bytes, length, digest);
}

} // namespace qnet
