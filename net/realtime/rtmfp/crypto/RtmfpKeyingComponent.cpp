/*
 * Turns a received keying option list into a plain struct, and writes the two negotiation options
 * from a side's modes. Parsing starts from a reset struct and hands group and HMAC options to
 * helpers that check them before storing. The resulting public key is a view into the input, so
 * those bytes must outlive the struct.
 */
#include "net/realtime/rtmfp/crypto/RtmfpKeyingComponent.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/crypto/RtmfpDhGroups.h"

namespace {

bool readGroup(const RtmfpOption& option, RtmfpKeyingComponent* out, bool withKey)
{
    // The group starts at -1, so any other value means a group option was already seen, whether
    // ephemeral or static.
    if (out->group != -1)
        return false;
    uint64_t id = 0;
    const int used = vluDecode(option.value, &id, option.value + option.length);
    // Clamping keeps a huge ID from turning negative in the signed cast.
    const RtmfpDhGroup* group = used ? findDhGroup(int64_t(id > INT32_MAX ? INT32_MAX : id)) : nullptr;
    if (!group)
        return false;
    out->group = group->id;
    out->staticReference = !withKey;
    // An ephemeral option with no bytes after the group ID still succeeds and leaves the key null,
    // so callers must check for it.
    if (withKey && option.length > size_t(used)) {
        out->publicKey = option.value + used;
        out->publicKeyLength = option.length - size_t(used);
    }
    return true;
}

bool readHmac(const RtmfpOption& option, RtmfpKeyingComponent* out)
{
    if (!option.length)
        return false;
    uint32_t length = 0;
    if (!vluDecode32(option.value + 1, &length, option.value + option.length))
        return false;
    const uint8_t flags = option.value[0];
    const bool sends = flags & (kNegotiateWhenAsked | kNegotiateAlways);
    // A sender must name a length from 4 to 32, and a side that does not send must name 0. Flags
    // 0x04 with length 10 pass; flags 0x01 with length 10 fail.
    if (sends ? length < kHmacLengthMin || length > kHmacLengthMax : length != 0)
        return false;
    out->hmacFlags = flags;
    out->hmacLength = length;
    return true;
}

}

// An empty list succeeds with group still -1. After a failure the struct may be partly filled and
// should not be used.
bool parseKeyingComponent(const uint8_t* bytes, size_t length, RtmfpKeyingComponent* out)
{
    if (!out || (!bytes && length))
        return false;
    *out = RtmfpKeyingComponent {};
    const uint8_t* end = bytes + length;
    for (const uint8_t* p = bytes; p < end;) {
        RtmfpOption option;
        const size_t used = readOption(p, end, &option);
        if (!used)
            return false;
        p += used;
        if (option.marker)
            continue;
        bool ok = true;
        switch (option.type) {
        case kKeyingEphemeralKey:
            ok = readGroup(option, out, true);
            break;
        case kKeyingStaticKeyReference:
            ok = readGroup(option, out, false);
            break;
        case kKeyingHmacNegotiation:
            ok = readHmac(option, out);
            break;
        case kKeyingSequenceNegotiation:
            ok = option.length != 0;
            if (ok)
                out->sequenceFlags = option.value[0];
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Receive modes 1 and 2 ask the far end to send; send mode 1 always sends, 0 waits to be asked,
// and others offer nothing. Send 0 with receive 2 gives 0x02 | 0x01 = 0x03.
uint8_t negotiationFlags(int sendMode, int receiveMode)
{
    uint8_t flags = 0;
    if (receiveMode == 1 || receiveMode == 2)
        flags |= kNegotiateAsk;
    if (sendMode == 1)
        flags |= kNegotiateAlways;
    else if (sendMode == 0)
        flags |= kNegotiateWhenAsked;
    return flags;
}

bool appendNegotiations(int hmacSendMode, int hmacReceiveMode, uint32_t hmacSendLength, int sequenceSendMode, int sequenceReceiveMode,
                        RtmfpBuffer* out)
{
    // Seven bits keep the length in a single byte, which is enough for the permitted maximum of
    // 32.
    const uint8_t hmac[2] = { negotiationFlags(hmacSendMode, hmacReceiveMode), uint8_t(hmacSendLength & 0x7f) };
    const uint8_t sequence = negotiationFlags(sequenceSendMode, sequenceReceiveMode);
    return appendOption(kKeyingHmacNegotiation, hmac, 2, out) && appendOption(kKeyingSequenceNegotiation, &sequence, 1, out);
}
