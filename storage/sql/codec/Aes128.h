#pragma once
// AES-128 block encryption (FIPS-197), table-driven: the key expansion into
// 44 big-endian words and the encryption of one 16-byte block. Only the
// forward cipher: the page codec runs it in counter mode and as a CBC-MAC.

#include <cstdint>

namespace storage::sql {

inline constexpr int kAesRoundKeyWords = 44;

// The FIPS-197 key expansion of a 16-byte key.
void aesExpandKey128(const uint8_t key[16], uint32_t roundKeys[kAesRoundKeyWords]);

// One block; 'in' and 'out' may be the same bytes.
void aesEncryptBlock(const uint32_t roundKeys[kAesRoundKeyWords], const uint8_t in[16], uint8_t out[16]);

}  // namespace storage::sql
