/*
 * Splits handshake chunk values into fields by moving a cursor from the start towards the end, and
 * builds two of those values. Counted fields go through readCounted, and the last field takes
 * whatever bytes are left. The views point into the caller's value, so that memory must outlive
 * them. A decoder may have filled some outputs before it fails, so they count only after a true
 * result; the encoders undo a partial write instead.
 */
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

namespace {

// A VLU length and that many bytes, within [*at, end).
bool readCounted(const uint8_t** at, const uint8_t* end, RtmfpBytesView* out)
{
    // A missing length fails, while a length of 0 is a valid empty field. The cursor moves only on
    // success.
    if (*at >= end)
        return false;
    uint32_t length = 0;
    // No further bounds check follows, so this relies on vluDecodeLength, which is given the end,
    // to refuse a length that runs past it.
    const int used = vluDecodeLength(*at, &length, end);
    if (!used)
        return false;
    out->bytes = *at + used;
    out->length = length;
    *at = out->bytes + length;
    return true;
}

// The last field has no length of its own; with the cursor at the end the view is empty, which is
// not an error.
RtmfpBytesView rest(const uint8_t* at, const uint8_t* end) { return { at, size_t(end - at) }; }

// Big-endian, so 00 00 01 02 reads as 258. The caller must have checked that 4 bytes are there.
uint32_t readWord(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }

// One address entry (the flags byte decides between 7 and 19 bytes).
int readDestination(const uint8_t* at, const uint8_t* end, RtmfpSocketAddress* out) { return at < end ? out->decode(at, end) : 0; }

}

bool decodeIHello(const uint8_t* value, size_t length, RtmfpIHello* out)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    if (!value || !readCounted(&at, end, &out->discriminator))
        return false;
    out->tag = rest(at, end);
    return true;
}

bool decodeRHello(const uint8_t* value, size_t length, RtmfpRHello* out)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    if (!value || !readCounted(&at, end, &out->tag) || !readCounted(&at, end, &out->cookie))
        return false;
    out->certificate = rest(at, end);
    return true;
}

bool decodeIIKeying(const uint8_t* value, size_t length, RtmfpIIKeying* out)
{
    if (!value || length < 4)
        return false;
    out->initiatorSessionId = readWord(value);
    const uint8_t* at = value + 4;
    const uint8_t* end = value + length;
    // The tests run left to right and each field starts where the one before ended, so their order
    // is the wire order.
    if (out->initiatorSessionId == 0 || !readCounted(&at, end, &out->cookie) || !readCounted(&at, end, &out->certificate) ||
        !readCounted(&at, end, &out->keyComponent))
        return false;
    out->signature = rest(at, end);
    return true;
}

bool decodeRedirect(const uint8_t* value, size_t length, RtmfpBytesView* tag, RtmfpList* destinations)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    if (!value || !destinations || !readCounted(&at, end, tag))
        return false;
    // Addresses gather in a local list first, so a bad entry halfway through leaves the caller's
    // list untouched.
    RtmfpList found;
    while (at < end) {
        auto* address = new RtmfpSocketAddress;
        const int used = readDestination(at, end, address);
        if (used)
            found.append(address);
        // Gives up the creator's reference on both paths: after a good entry the list keeps the
        // address, after a bad one it is freed here.
        address->release();
        if (!used)
            return false;
        at += used;
    }
    return destinations->appendAll(found);
}

bool decodeForwardedIHello(const uint8_t* value, size_t length, RtmfpIHello* out, RtmfpSocketAddress* replyAddress)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    if (!value || !replyAddress || !readCounted(&at, end, &out->discriminator))
        return false;
    // Exactly one address sits between the discriminator and the tag. A value that ends after the
    // discriminator gives 0 here and fails.
    const int used = readDestination(at, end, replyAddress);
    if (!used)
        return false;
    out->tag = rest(at + used, end);
    return true;
}

bool decodeRIKeying(const uint8_t* value, size_t length, RtmfpRIKeying* out)
{
    if (!value || length < 4)
        return false;
    out->responderSessionId = readWord(value);
    const uint8_t* at = value + 4;
    const uint8_t* end = value + length;
    if (!readCounted(&at, end, &out->keyComponent))
        return false;
    out->signature = rest(at, end);
    // The cursor now stands at the signature. A 4-byte session id, a 1-byte length and a 64-byte
    // key component make this 69.
    out->signedLength = size_t(at - value);
    return true;
}

bool decodeCookieChange(const uint8_t* value, size_t length, RtmfpCookieChange* out)
{
    const uint8_t* at = value;
    const uint8_t* end = value + length;
    if (!value || !readCounted(&at, end, &out->oldCookie))
        return false;
    out->newCookie = rest(at, end);
    return true;
}

bool encodeRHello(const uint8_t* tag, size_t tagLength, const uint8_t* cookie, size_t cookieLength, const RtmfpBuffer& certificate,
                  RtmfpBuffer* out)
{
    // Remembers the length on entry so that a failed append can cut the buffer back, keeping what
    // the caller had already written to it.
    const uint32_t mark = out->length();
    // The certificate goes last and without a length, as decodeRHello takes the rest of the value
    // for it.
    if (appendVlu(tagLength, out) && out->append(tag, tagLength) && appendVlu(cookieLength, out) && out->append(cookie, cookieLength) &&
        out->append(&certificate))
        return true;
    out->setLength(mark);
    return false;
}

bool encodeCookieChange(const uint8_t* oldCookie, size_t oldLength, const uint8_t* newCookie, size_t newLength, RtmfpBuffer* out)
{
    // The same rollback as in encodeRHello. The new cookie needs no length because it runs to the
    // end.
    const uint32_t mark = out->length();
    if (appendVlu(oldLength, out) && out->append(oldCookie, oldLength) && out->append(newCookie, newLength))
        return true;
    out->setLength(mark);
    return false;
}
