/*
 * Hashes a block's written bytes with Nettle's SHA-1 in one pass to get its identifier.
 */
#include "tools/declgen/BlockDigest.h"

#include <nettle/sha1.h>

namespace qorex::declgen {

// Otherwise the id would hold a cut digest.
static_assert(SHA1_DIGEST_SIZE == kCompiledBlockIdLength);

tvx::CompiledBlockId blockDigest(std::span<const uint8_t> bytes)
{
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, bytes.size(), bytes.data());
    tvx::CompiledBlockId id {};
    sha1_digest(&ctx, id.size(), id.data());
    return id;
}

} // namespace qorex::declgen
