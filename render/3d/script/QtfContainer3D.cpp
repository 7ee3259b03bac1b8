/*
 * Checks a container's header, picks the encoding to parse it to, and works out what the decoded
 * output may fill and how long its rows are. containerBytes comes first, since it bounds the bytes
 * and sets the format version that fileFormatOf and decodeFirstEncoding take. The output functions
 * need a decoder that has been parsed.
 */
#include "render/3d/script/QtfContainer3D.h"

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "render/3d/core/TextureCores3D.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/UploadBytes3D.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>
#include <cstring>

namespace coreplayer::qtf3d {

using namespace context3d_errors;
using render::QtfTextureDecoder;

namespace {

constexpr uint32_t kYcocgFlag = 0x20000;

} // namespace

uint64_t containerBytes(PlayerToplevel& top, const qorex::ByteArrayBuffer& buffer, uint32_t offset,
                        int32_t contentVersion, uint8_t& formatVersion)
{
    const uint64_t length = buffer.getLength();
    // Six bytes hold the signature and a 3-byte length. The sum is made in 64 bits, because an
    // offset of 0xFFFFFFFE plus 6 would wrap to 4 in 32.
    if (uint64_t(offset) + 6 > length)
        top.throwRangeError(kBadInputSize);
    const uint8_t* header = buffer.getData() + offset;
    if (std::memcmp(header, "QTF", 3) != 0)
        top.throwArgumentError(kTextureDecodingFailed);
    uint64_t bytes = 0;
    // 0xFF in byte 6 marks the long header; in the short form that byte is the file format.
    const bool longHeader = uint64_t(offset) + 7 <= length && header[6] == 0xFF;
    if (longHeader) {
        if (contentVersion < 30)
            top.throwArgumentError(kTextureDecodingFailed);
        if (uint64_t(offset) + 12 > length)
            top.throwRangeError(kBadInputSize);
        formatVersion = header[7];
        if (formatVersion > 2 && contentVersion < 46)
            top.throwArgumentError(kTextureDecodingFailed);
        // The length is big-endian and leaves out the header: bytes 00 01 00 00 give 65536, so
        // 65548 in all.
        const uint64_t body = uint64_t(header[8]) << 24 | uint64_t(header[9]) << 16 | uint64_t(header[10]) << 8 | header[11];
        bytes = 12 + body;
        // Must stay ahead of the final length check, which would raise kBadInputSize for the same
        // container.
        if (uint64_t(offset) + bytes > UINT32_MAX)
            top.throwRangeError(kTextureDecodingFailed);
    } else {
        formatVersion = 0;
        bytes = 6 + (uint64_t(header[3]) << 16 | uint64_t(header[4]) << 8 | header[5]);
    }
    if (uint64_t(offset) + bytes > length)
        top.throwRangeError(kBadInputSize);
    return bytes;
}

int32_t fileFormatOf(const uint8_t* bytes, uint32_t length, uint8_t formatVersion)
{
    // A long header can carry version 0, so byte 6 is tested as well as the version.
    const size_t formatAt = formatVersion || (length > 6 && bytes[6] == 0xFF) ? 12 : 6;
    return length > formatAt ? bytes[formatAt] & 0x7F : 0x7F;
}

int32_t targetOf(int32_t kind)
{
    // Each family has two bits, one in each half of the byte, and both lead to the same decoder
    // target.
    switch (kind) {
    case 0x01:
    case 0x10: return QtfTextureDecoder::kDxtBlocks;
    case 0x02:
    case 0x20: return QtfTextureDecoder::kEtc1Blocks;
    case 0x04:
    case 0x40: return QtfTextureDecoder::kPvrtcBlocks;
    case 0x08:
    case 0x80: return QtfTextureDecoder::kEtc2Blocks;
    default: return QtfTextureDecoder::kPixelsAnyFamily;
    }
}

bool anyLevelPresent(const QtfTextureDecoder& decoder)
{
    for (int32_t level = 0; level < decoder.levelCount(); ++level)
        if (!decoder.levelSkipped(level))
            return true;
    return false;
}

int32_t decodeFirstEncoding(QtfTextureDecoder& decoder, int32_t r, uint32_t mask, uint8_t formatVersion, bool pvrtc)
{
    int32_t taken = 0;
    auto consider = [&](int32_t kind, bool allowed) {
        // The first encoding taken stops the rest from parsing, so the decoder keeps its output.
        // With r 6, mask 0x03 and version 2, 0x01 is parsed first and 0x02 follows only if that
        // fails or has no level.
        if (taken || !allowed || !(mask & uint32_t(kind)))
            return;
        if (decoder.parse(targetOf(kind)) == 1 && anyLevelPresent(decoder))
            taken = kind;
    };
    if (r == 8 || r == 13 || r == 14 || r == 15) {
        consider(0x80, formatVersion >= 3);
        consider(0x10, true);
        consider(0x20, true);
        consider(0x40, pvrtc);
    } else if (r == 6 || r == 12) {
        consider(0x08, formatVersion >= 3);
        consider(0x01, true);
        consider(0x02, true);
        consider(0x04, pvrtc);
    }
    // At 0 the decoder holds nothing usable, and for an r in neither list nothing was parsed, so
    // the caller must parse to pixels itself.
    return taken;
}

uint32_t outputFlags(const QtfTextureDecoder& decoder)
{
    const std::vector<uint8_t>& out = decoder.output();
    if (out.size() < 20)
        return 0;
    // Little-endian: bytes 19 10 00 00 (hex) give 0x1019, which is code 25 with the cube flag.
    return uint32_t(out[16]) | uint32_t(out[17]) << 8 | uint32_t(out[18]) << 16 | uint32_t(out[19]) << 24;
}

bool isBlockCode(uint32_t code) { return code == 25 || code == 32 || code == 36 || (code >= 54 && code <= 56); }

bool outputFits(uint32_t flags, int32_t base)
{
    const uint32_t code = flags & 0xFF;
    switch (code) {
    case 16: return base == 10;
    case 18:
    case 21: return base == 1;
    case 19: return base == 9;
    default: break;
    }
    if (!isBlockCode(code))
        return false;
    // Flagged output fits base 14 alone; without the flag, code 32 needs base 6, code 36 needs
    // base 8, and the other block codes fit either.
    if (flags & kYcocgFlag)
        return base == 14 && code != 32;
    if (base != 6 && base != 8)
        return false;
    if (code == 36 && base == 6)
        return false;
    if (code == 32 && base == 8)
        return false;
    return true;
}

uint32_t firstRowBytes(uint32_t code, int32_t width)
{
    // A width below 4 still takes one whole block, so 2 texels of code 25 need 8 bytes.
    if (isBlockCode(code))
        return uint32_t(std::max(width / 4, 1)) * (code == 36 || code == 56 ? 16u : 8u);
    return uint32_t(width) * (code == 18 || code == 21 ? 4u : 2u);
}

uint32_t nextRowBytes(uint32_t code, uint32_t rowBytes, int32_t nextWidth)
{
    // Blocks are counted again from the width, since halving would cut the last 8-byte block to 4.
    // Other rows halve down to one texel: 16, 8, 4, 4 for code 18 from width 4.
    if (isBlockCode(code))
        return firstRowBytes(code, nextWidth);
    return std::max(rowBytes / 2, code == 18 || code == 21 ? 4u : 2u);
}

bool startDecode(platform::TSafeThread& thread, std::vector<uint8_t>& copy, const uint8_t* bytes, uint64_t length,
                 std::function<void(const uint8_t*, uint32_t)> decode)
{
    copy.assign(bytes, bytes + length);
    // The thread holds 'copy' by reference, so the vector must outlive it and stay untouched until
    // it is joined. The bytes are gone once decode returns, so anything needed later must be
    // parsed by then.
    const bool started = thread.start(
        [&copy, decode](platform::TSafeThread&) {
            decode(copy.data(), uint32_t(copy.size()));
            copy.clear();
            copy.shrink_to_fit();
        },
        "TextureDecode");
    if (!started)
        copy.clear();
    return started;
}

void dispatchOutcome(EventDispatcherObject* target, int32_t state, int32_t done, int32_t firstFailure,
                     std::span<const int32_t> errorIds)
{
    auto& strings = target->core()->strings();
    if (state == done) {
        qorex::String* type = strings.internConstantString("textureReady");
        if (target->hasEventListener(type))
            dispatchSimpleEvent(target, type, false, false);
    } else if (state >= firstFailure && size_t(state - firstFailure) < errorIds.size()) {
        // Sent without the listener check that "textureReady" has. The bounds test above keeps a
        // state past the table from indexing it.
        dispatchErrorEventById(target, strings.internConstantString("error"), false, false,
                               errorIds[size_t(state - firstFailure)]);
    }
}

} // namespace coreplayer::qtf3d
