#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"

int vluEncode(uint64_t value, uint8_t* out)
{
    uint8_t groups[kVluMaxBytes];
    int count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    if (out)
        for (int i = 0; i < count; ++i)
            out[i] = uint8_t(groups[count - 1 - i] | (i + 1 < count ? 0x80 : 0));
    return count;
}

int vluDecode(const uint8_t* start, uint64_t* out, const uint8_t* end)
{
    if (!start || (end && start >= end))
        return 0;
    uint64_t value = 0;
    bool saturated = false;
    const uint8_t* p = start;
    for (;;) {
        const uint8_t byte = *p;
        if (value >> 57)
            saturated = true;
        value = value << 7 | (byte & 0x7F);
        ++p;
        if (!(byte & 0x80))
            break;
        if (end && p >= end)
            return 0;
    }
    if (out)
        *out = saturated ? UINT64_MAX : value;
    return int(p - start);
}

int vluDecode32(const uint8_t* start, uint32_t* out, const uint8_t* end)
{
    uint64_t value = 0;
    const int used = vluDecode(start, &value, end);
    if (used && out)
        *out = value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
    return used;
}

int vluDecodeLength(const uint8_t* start, uint32_t* out, const uint8_t* end)
{
    if (!end || end < start)
        return 0;
    uint64_t value = 0;
    const int used = vluDecode(start, &value, end);
    if (!used || value > UINT32_MAX || value > uint64_t(end - (start + used)))
        return 0;
    if (out)
        *out = uint32_t(value);
    return used;
}

bool appendVlu(uint64_t value, RtmfpBuffer* buffer)
{
    if (!buffer)
        return false;
    uint8_t scratch[kVluMaxBytes];
    return buffer->append(scratch, size_t(vluEncode(value, scratch)));
}

bool appendOption(uint64_t type, const uint8_t* value, size_t length, RtmfpBuffer* buffer)
{
    if (!buffer)
        return false;
    const uint32_t before = buffer->length();
    const uint64_t total = uint64_t(vluEncode(type, nullptr)) + length;
    if (appendVlu(total, buffer) && appendVlu(type, buffer) && buffer->append(value, length))
        return true;
    buffer->setLength(before);
    return false;
}

size_t readOption(const uint8_t* start, const uint8_t* end, RtmfpOption* out)
{
    if (!start || !end || start >= end || !out)
        return 0;
    uint32_t length = 0;
    const int field = vluDecodeLength(start, &length, end);
    if (!field)
        return 0;
    const uint8_t* body = start + field;
    *out = RtmfpOption {};
    if (length == 0) {
        out->marker = true;
        return size_t(field);
    }
    uint64_t type = 0;
    const int typeBytes = vluDecode(body, &type, body + length);
    if (!typeBytes || uint32_t(typeBytes) > length)
        return 0;
    out->type = type > UINT32_MAX ? kOptionTypeUnknown : type;
    out->value = body + typeBytes;
    out->length = length - uint32_t(typeBytes);
    return size_t(field) + length;
}

uint32_t hashBytes(const void* bytes, size_t length)
{
    if (!bytes || !length)
        return 0;
    const auto* p = static_cast<const int8_t*>(bytes);
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = h * 65587u + uint32_t(int32_t(p[i]));
    return h;
}
