#pragma once
// The Diffie-Hellman groups of the key agreement: 2 (1024 bits), 5 (1536)
// and 14 (2048), generator 2, with the length of an ephemeral private key
// in each (doubled by the adapter's large-private-key flag). The static
// key is always 16 bytes in group 2.

#include <cstddef>
#include <cstdint>

struct RtmfpDhGroup {
    int32_t id;
    int32_t generator;
    const uint8_t* prime;
    size_t primeLength;
    size_t privateKeyLength;
};

constexpr int32_t kDhGroup1024 = 2;
constexpr int32_t kDhGroup1536 = 5;
constexpr int32_t kDhGroup2048 = 14;
constexpr size_t kStaticPrivateKeyBytes = 16;

// Null for an ID the table does not hold.
const RtmfpDhGroup* findDhGroup(int64_t id);
