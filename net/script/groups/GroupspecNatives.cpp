/*
 * Backs the group specifier's script natives: it hashes a byte array, draws random bytes, and
 * reads the content version from the calling code's security context. Both string natives fill a
 * fixed stack buffer, raise a script error when the function filling it fails, and pass the bytes
 * to one shared hexadecimal encoder. The random bytes come through a free function that picks
 * between the seeded sequence and the secure source.
 */
#include "net/script/groups/GroupspecNatives.h"

#include "net/address/Digest.h"
#include "platform/security/SecureRandomSource.h"
#include "platform/utilities/PlatformRandomBytes.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <array>
#include <string>

namespace qorex {

namespace {

// Two lower-case hexadecimal digits per byte, interned.
String* internedHex(OxmCore* core, const uint8_t* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The high four bits go first, so the byte 0x3f becomes "3f".
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return CoreStrings::of(core).internStringLatin1(text.data(), int32_t(text.size()));
}

} // namespace

bool fillGroupspecRandom(uint8_t* buffer, size_t length)
{
    if (platform::platformRandomSeeded())
        return platform::PlatformGenerateRandomBytes(buffer, length) == 1;
    std::unique_ptr<SecureRandomSource> source = SecureRandomSource::create();
    // A source that could not be created counts as a failure, just like a fill that does not end
    // in Done.
    return source && source->fill(buffer, length) == SecureRandomSource::FillResult::Done;
}

String* GroupspecClass::calcSHA256Digest(OxmObject* bytes)
{
    if (!bytes)
        toplevel()->throwTypeError(kNullReference);
    // The binding has coerced the argument to ByteArray.
    const ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(bytes)->array()->buffer();
    std::array<uint8_t, 32> digest {};
    if (!qnet::computeSHA256(buffer.getData(), buffer.getLength(), digest.data()))
        toplevel()->throwError(coreplayer::kOperationFailed);
    return internedHex(core(), digest.data(), digest.size());
}

String* GroupspecClass::GetCryptoRandomString(uint32_t length)
{
    // This must come before the fill, because the array below has room for 32 bytes and no more; a
    // length of exactly 32 still passes.
    if (length > kMaxGroupspecRandomBytes)
        return nullptr;
    std::array<uint8_t, kMaxGroupspecRandomBytes> random {};
    if (!fillGroupspecRandom(random.data(), length))
        toplevel()->throwError(coreplayer::kOperationFailed);
    // Only the bytes asked for are encoded: a length of 16 gives 32 digits, and the zeroed rest of
    // the array stays out.
    return internedHex(core(), random.data(), length);
}

int32_t GroupspecObject::get_qvxVersion()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    return coreplayer::callerOf(top).context->contentVersion();
}

} // namespace qorex
