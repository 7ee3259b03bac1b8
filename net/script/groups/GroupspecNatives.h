#pragma once
// The natives of zolvo.net::GroupSpecifier: the digest and the random
// strings of its class, and the content version its instances read. The
// specifier's options live in its script slots.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

#include <cstddef>
#include <cstdint>

namespace qorex {

class String;

class GroupspecClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // The SHA-256 of every byte of the ByteArray 'bytes' (its position is not read), as
    // 64 lower-case hexadecimal digits, interned. TypeError 1009 for null.
    String* calcSHA256Digest(OxmObject* bytes);
    // 'length' random bytes as 2 x length lower-case hexadecimal digits,
    // interned; null for a length above 32. Error 3699 (operation failed)
    // when the random source fails.
    String* GetCryptoRandomString(uint32_t length);
};

class GroupspecObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    // The content version of the running code's security context;
    // SecurityError 2000 when no movie code runs.
    int32_t get_qvxVersion();
};

// The longest random string GetCryptoRandomString makes, in bytes.
constexpr uint32_t kMaxGroupspecRandomBytes = 32;

// Fills 'length' bytes for a group's random string: the secure random
// source, or the platform's seeded sequence while a fixed seed is set, so a
// deterministic run repeats. False when the source fails.
bool fillGroupspecRandom(uint8_t* buffer, size_t length);

} // namespace qorex
