/*
 * Converts flow signatures between objects and bytes, and answers the library's metadata questions
 * by way of those two conversions. The metadata methods decode into a temporary signature, or make
 * one, read or encode it, and release it before returning. Encoded bytes belong to the caller
 * until freeMetadata. The group setting affects decode alone: encode writes the group kinds
 * whatever it says.
 */
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include "gc/heap/LibMem.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint8_t kFlagValue = 0x04;
constexpr uint8_t kFlagSet = 0x01;

} // namespace

bool FlowSignatureCodec::encode(const FlowSignature* signature, uint8_t** bytes, size_t* length)
{
    if (!signature || !bytes || !length)
        return false;
    // Sized for the longest form, a stream signature: two letters, a flags byte and one VLU.
    uint8_t out[3 + kVluMaxBytes];
    size_t n = 0;
    switch (signature->m_kind) {
    case FlowSignature::kStream:
        out[n++] = 'T';
        out[n++] = 'C';
        // With a value and the flag set this byte is 0x05 and the VLU follows; with the flag alone
        // it is 0x01 and the signature ends here.
        out[n++] = uint8_t((signature->m_hasValue ? kFlagValue : 0) | (signature->m_flag ? kFlagSet : 0));
        if (signature->m_hasValue)
            n += size_t(vluEncode(signature->m_value, out + n));
        break;
    case FlowSignature::kGroupControl:
        out[n++] = 'G';
        out[n++] = 'C';
        break;
    case FlowSignature::kRelayReply:
        out[n++] = 'F';
        out[n++] = 'C';
        break;
    case FlowSignature::kRelayFlow:
        out[n++] = 'F';
        out[n++] = 'D';
        break;
    case FlowSignature::kNumbered:
        out[n++] = 'G';
        out[n++] = 'R';
        // The number is written without asking m_hasValue, since this form has no flags byte to
        // say it is absent. A signature given this kind through setKind writes 0.
        n += size_t(vluEncode(signature->m_value, out + n));
        break;
    default:
        return false;
    }
    // Comes from libMemMalloc because freeMetadata gives it back with libMemFree; the two must
    // stay a pair.
    auto* block = static_cast<uint8_t*>(libMemMalloc(n));
    if (!block)
        return false;
    std::memcpy(block, out, n);
    *bytes = block;
    *length = n;
    return true;
}

bool FlowSignatureCodec::decode(const uint8_t* bytes, size_t length, FlowSignature** out)
{
    if (!bytes || !out || length < 2)
        return false;
    const uint8_t* end = bytes + length;
    int32_t kind = FlowSignature::kUnset;
    bool flag = false;
    bool hasValue = false;
    uint32_t value = 0;
    if (bytes[0] == 'T') {
        if (length < 3 || bytes[1] != 'C')
            return false;
        const uint8_t flags = bytes[2];
        kind = FlowSignature::kStream;
        flag = flags & kFlagSet;
        hasValue = flags & kFlagValue;
        if (hasValue && !vluDecode32(bytes + 3, &value, end))
            return false;
    } else if (bytes[0] == 'G') {
        // With groups disabled "GC" falls through to the refusal below, while "GR" is read either
        // way.
        if (bytes[1] == 'C' && m_groupsEnabled)
            kind = FlowSignature::kGroupControl;
        else if (bytes[1] == 'R' && length >= 3 && vluDecode32(bytes + 2, &value, end))
            return makeGr(value, out);
        else
            return false;
    } else if (bytes[0] == 'F' && m_groupsEnabled && (bytes[1] == 'C' || bytes[1] == 'D')) {
        kind = bytes[1] == 'D' ? FlowSignature::kRelayFlow : FlowSignature::kRelayReply;
    } else {
        return false;
    }
    auto* signature = new FlowSignature;
    // The fields are written directly, because setKind refuses kStream and there is no setter for
    // the value or the flag.
    signature->m_kind = kind;
    signature->m_flag = flag;
    signature->m_hasValue = hasValue;
    signature->m_value = value;
    *out = signature;
    return true;
}

void FlowSignatureCodec::releaseSignature(FlowSignature* signature) { rtmfpRelease(signature); }

bool FlowSignatureCodec::grValue(const FlowSignature* signature, uint32_t* out)
{
    if (!signature || signature->m_kind != FlowSignature::kNumbered)
        return false;
    if (out)
        *out = signature->m_value;
    return true;
}

bool FlowSignatureCodec::makeGr(uint32_t value, FlowSignature** out)
{
    if (!out)
        return false;
    auto* signature = new FlowSignature;
    signature->m_kind = FlowSignature::kNumbered;
    signature->m_value = value;
    signature->m_hasValue = true;
    *out = signature;
    return true;
}

bool FlowSignatureCodec::signatureToMetadata(const uint8_t* signature, size_t length, uint8_t** metadata, size_t* metadataLength)
{
    FlowSignature* decoded = nullptr;
    if (!decode(signature, length, &decoded))
        return false;
    // Encoding again gives the plain form: trailing bytes and unknown flag bits are lost. A "TC"
    // with flags 0x07 and value 5 comes out with flags 0x05 and value 5.
    const bool encoded = encode(decoded, metadata, metadataLength);
    releaseSignature(decoded);
    return encoded;
}

bool FlowSignatureCodec::checkOption(const uint8_t* bytes, size_t length, void** context)
{
    // No context is ever made; it is set to null even when the bytes are refused.
    if (context)
        *context = nullptr;
    FlowSignature* decoded = nullptr;
    if (!decode(bytes, length, &decoded))
        return false;
    releaseSignature(decoded);
    return true;
}

void FlowSignatureCodec::freeMetadata(uint8_t* metadata) { libMemFree(metadata); }

int FlowSignatureCodec::typeOfMetadata(const uint8_t* metadata, size_t length, int* type)
{
    *type = 0;
    FlowSignature* decoded = nullptr;
    if (!decode(metadata, length, &decoded))
        return 0;
    uint32_t number = 0;
    // The number has 32 bits but the type is an int: 2147483647 is reported, while 2147483648
    // returns 0 and leaves the type at 0.
    const bool numbered = grValue(decoded, &number) && number <= uint32_t(INT_MAX);
    releaseSignature(decoded);
    if (!numbered)
        return 0;
    *type = int(number);
    return 1;
}

int FlowSignatureCodec::metadataForType(int type, uint8_t** metadata, size_t* length)
{
    FlowSignature* signature = nullptr;
    // Negative types are refused before the cast, which would turn -1 into 4294967295, a number
    // typeOfMetadata does not take back.
    if (type < 0 || !makeGr(uint32_t(type), &signature))
        return 0;
    const bool encoded = encode(signature, metadata, length);
    releaseSignature(signature);
    return encoded ? 1 : 0;
}
