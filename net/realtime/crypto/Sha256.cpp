/*
 * Hashes one buffer in a single call through Nettle's init, update and digest steps; 'digest' must
 * have room for 32 bytes.
 */
#include "net/realtime/crypto/Sha256.h"

#include <nettle/sha2.h>

namespace realtime {

bool sha256(const void* bytes, size_t length, uint8_t* digest)
{
    if (!digest || (!bytes && length > 0))
        return false;
    sha256_ctx context;
    sha256_init(&context);
    if (length > 0)
        sha256_update(&context, length, static_cast<const uint8_t*>(bytes));
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    return true;
}

} // namespace realtime
