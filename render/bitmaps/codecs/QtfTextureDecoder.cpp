/*
 * Turns a QTF container into one buffer: a header, then the levels of the first face, then those
 * of the next. The header parse sets format, sizes and flags; the buffer is sized from them and
 * zeroed, and the levels are decoded in file order. All reads move one shared cursor, so data that
 * is not wanted still has to be stepped over by its length. For block formats the target picks the
 * family whose blocks are kept, or decoded to pixels by way of a scratch buffer. Each parse starts
 * again from the first byte and replaces the earlier output.
 */
#include "render/bitmaps/codecs/QtfTextureDecoder.h"

#include "render/bitmaps/codecs/JxrPlaneImage.h"
#include "render/bitmaps/codecs/QtfPlanes.h"
#include "render/bitmaps/codecs/TextureBlocks.h"
#include "render/bitmaps/codecs/TextureVersionRules.h"

#include <cstring>

namespace render {

namespace {

bool isBlockFormat(int32_t f) { return (f >= 2 && f <= 5) || (f >= 10 && f <= 13); }
bool isLumaInAlpha(int32_t f) { return f == 10 || f == 11; }
// These hold each group as one sub-block of finished GPU blocks instead of planes.
bool isRawBlockFormat(int32_t f) { return f == 3 || f == 5 || f == 11; }

uint32_t readBigEndian(QtfParseState& s, int bytes)
{
    // A read that would reach the end of the data gives 0 and leaves the cursor where it is, so a
    // length cut off there reads as an empty sub-block.
    if (uint64_t(s.offset()) + uint64_t(bytes) >= s.length)
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | s.cursor[i];
    s.cursor += bytes;
    return v;
}

// Sets 'missing' but does not clear it, so one flag can gather the result of several reads.
uint8_t readByte(QtfParseState& s, bool& missing)
{
    if (s.offset() >= s.length) {
        missing = true;
        return 0;
    }
    return *s.cursor++;
}

// Lowest byte first, whatever the byte order of the machine.
void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

uint32_t qtfReadU32(QtfParseState& state) { return readBigEndian(state, 4); }
uint32_t qtfReadU24(QtfParseState& state) { return readBigEndian(state, 3); }
// Lengths take 4 bytes after an extended header and 3 otherwise, so parseHeader has to settle
// 'extendedHeader' before the first length is read.
uint32_t qtfReadLength(QtfParseState& state) { return state.extendedHeader ? qtfReadU32(state) : qtfReadU24(state); }

// Hands out a pointer into the container, not a copy. After a failure 'data' is not set and the
// cursor stands behind the length field.
bool qtfSubBlock(QtfParseState& state, const uint8_t*& data, uint32_t& length)
{
    length = qtfReadLength(state);
    // Added in 64 bits, so a length near 2^32 cannot wrap round and pass the check.
    if (uint64_t(state.offset()) + length > state.length)
        return false;
    data = state.cursor;
    state.cursor += length;
    return true;
}

QtfTextureDecoder::QtfTextureDecoder(const uint8_t* data, uint32_t length, int32_t contentVersion, bool admitAlphaBlocks)
    : m_admitAlphaBlocks(admitAlphaBlocks)
{
    // The bytes are not copied and have to outlive the decoder, as each parse reads them again.
    m_state.start = m_state.cursor = data;
    m_state.length = length;
    m_state.contentVersion = contentVersion;
}

// The size depends on the current target as well as the format. It has to cover what decodeLevel
// writes for the level, since parse sizes the whole buffer from these sums.
int64_t QtfTextureDecoder::levelBytes(int32_t level) const
{
    int32_t w = levelSide(width(), level), h = levelSide(height(), level);
    int32_t f = format();
    if (f >= 6 && f <= 9)
        return int64_t(w) * h * 2;
    if (!isBlockFormat(f) || m_target >= kPixelsAnyFamily)
        return int64_t(w) * h * 4;
    int64_t blocks = int64_t(blockCount(w)) * blockCount(h);
    switch (m_target) {
    case kDxtBlocks: return blocks * (m_alpha ? 16 : 8);
    // PVRTC has block counts of its own, so its size can differ from that of the other families
    // for the same level. A second image doubles it.
    case kPvrtcBlocks: return int64_t(pvrtcBlockCount(w)) * pvrtcBlockCount(h) * 8 * (isLumaInAlpha(f) ? 2 : 1);
    case kEtc1Blocks: return blocks * 8 * (m_alpha ? 2 : 1);
    default: return blocks * (m_alpha ? 16 : 8) + (m_blockModes ? blocks / 4 : 0);
    }
}

// Adds up sizes in storage order. With 3 levels, level 1 of face 1 begins after all three levels
// of face 0 and level 0 of face 1. The pointer holds until the next parse.
const uint8_t* QtfTextureDecoder::levelData(int32_t level, int32_t face) const
{
    if (m_output.empty() || level < 0 || level >= m_levelCount || face < 0 || face >= faces())
        return nullptr;
    int64_t at = kHeaderBytes;
    for (int32_t f = 0; f <= face; ++f)
        for (int32_t l = 0; l < m_levelCount; ++l) {
            if (f == face && l == level)
                return m_output.data() + at;
            at += levelBytes(l);
        }
    return nullptr;
}

// Starts over from the signature and, on success, leaves the cursor at the first level's first
// sub-block. The flags set at its end are needed before any level size can be worked out.
bool QtfTextureDecoder::parseHeader(int32_t target)
{
    QtfParseState& s = m_state;
    // The signature and the smallest header.
    if (s.length < 7 || memcmp(s.start, "QTF", 3) != 0)
        return false;
    s.cursor = s.start + 3;
    s.extendedHeader = false;
    m_version = 0;
    // An extended header carries the version.
    if (s.length > 7 && (qtfReadU32(s) & 0xff) == 255) {
        // The test above reads the 3 length bytes and the format byte of a plain header as one
        // number. No format is as high as 255, so that value in the format's place marks an
        // extended header.
        if (!versions::readsExtendedTextureHeaders(s.contentVersion))
            return false;
        bool missing = false;
        m_version = readByte(s, missing);
        if (m_version > 2 && !versions::readsNewerTextureFormats(s.contentVersion))
            return false;
        // Set after the version byte is read; from here on lengths are 4 bytes wide.
        s.extendedHeader = true;
    } else {
        // In a plain header those 4 bytes were the length and the format, so they are read again.
        s.cursor = s.start + 3;
    }
    // ETC2 blocks exist from version 3 on.
    if (target == kEtc2Blocks && m_version < 3)
        return false;
    // The body length is not needed further.
    qtfReadLength(s);
    // Format and size of the first level.
    bool missing = false;
    m_format = readByte(s, missing);
    if (format() > (m_version < 3 ? 11 : 13))
        return false;
    m_log2Width = readByte(s, missing);
    m_log2Height = readByte(s, missing);
    // Sides are stored as powers of two, so 12 allows up to 4096 pixels.
    if (m_log2Width > 12 || m_log2Height > 12)
        return false;
    // The flag can start afresh here: if an earlier byte was past the end, the cursor did not move
    // and the level count is missing too.
    missing = false;
    // The longer side limits the count: 8 x 2 can have four levels, 8, 4, 2 and 1 wide, but not
    // five.
    m_levelCount = readByte(s, missing);
    if (missing || m_levelCount == 0 || m_levelCount > kMaxLevels)
        return false;
    // Refuse level counts and formats the sizes cannot hold.
    if (m_log2Width < m_levelCount - 1 && m_log2Height < m_levelCount - 1)
        return false;
    if (isBlockFormat(format()) && m_log2Width == 11 && m_levelCount == 1)
        return false;
    if ((format() == 4 || format() == 5) && !m_admitAlphaBlocks)
        return false;
    int32_t f = format();
    m_alpha = f == 1 || f == 4 || f == 5 || f == 6 || f == 10 || f == 11 || f == 13;
    m_blockModes = f == 12 || f == 13;
    return true;
}

// Can be called again with another target, as QtfImageDecoder does to get the three encodings one
// after the other. Pointers from levelData do not survive the call.
int QtfTextureDecoder::parse(int32_t target)
{
    m_output.clear();
    memset(m_levelNotPresent, 0, sizeof m_levelNotPresent);
    if (target < kDxtBlocks || target > kPixelsEtc1)
        return 0;
    m_target = target;
    if (!parseHeader(target))
        return 0;
    int64_t total = kHeaderBytes;
    for (int32_t face = 0; face < faces(); ++face)
        for (int32_t level = 0; level < m_levelCount; ++level)
            total += levelBytes(level);
    // Zeroed because the plane steps OR into their blocks, and because a level without data is
    // left as it is.
    m_output.assign(size_t(total), 0);
    writeHeader(total);
    // Every level of every face.
    for (int32_t face = 0; face < faces(); ++face)
        for (int32_t level = 0; level < m_levelCount; ++level)
            if (!decodeLevel(level, const_cast<uint8_t*>(levelData(level, face))))
                return 0;
    return 1;
}

// Needs the buffer already sized and the flags of parseHeader. The fields are 32-bit words in the
// order of the old PVR header, height before width.
void QtfTextureDecoder::writeHeader(int64_t total)
{
    // Pixel type, bits per pixel and channel maxima (-1: block data).
    struct Kind {
        uint32_t flags;
        uint32_t bits;
        int32_t channels[4];
    };
    int32_t f = format();
    int32_t blockAlpha = m_alpha ? -1 : 0;
    Kind kind;
    if (f == 1)
        kind = { 0x12, 32, { 255, 255, 255, 255 } };
    else if (f == 6 || f == 7)
        kind = { 0x10 | 0x10000, 16, { 15, 15, 15, 15 } };
    else if (f == 8 || f == 9)
        kind = { 0x13 | 0x10000, 16, { 31, 63, 31, 0 } };
    else if (!isBlockFormat(f) || m_target >= kPixelsAnyFamily)
        kind = { 0x15, 32, { 255, 255, 255, 0 } };
    else if (m_target == kDxtBlocks)
        kind = { m_alpha ? 0x24u : 0x20u, m_alpha ? 8u : 4u, { -1, -1, -1, blockAlpha } };
    else if (m_target == kPvrtcBlocks)
        kind = { 0x19 | 0x200 | 0x10000, 4, { -1, -1, -1, blockAlpha } };
    else if (m_target == kEtc1Blocks)
        kind = { 0x36 | 0x10000, m_alpha ? 8u : 4u, { -1, -1, -1, blockAlpha } };
    else
        kind = { (m_alpha ? 0x38u : 0x37u) | 0x10000, m_alpha ? 8u : 4u, { -1, -1, -1, blockAlpha } };
    if (m_levelCount > 1)
        kind.flags |= 0x100;
    if (isCubeMap())
        kind.flags |= 0x1000;
    if (isLumaInAlpha(f))
        kind.flags |= 0x20000;
    uint8_t* header = m_output.data();
    put32(header + 0, kHeaderBytes);
    put32(header + 4, uint32_t(height()));
    put32(header + 8, uint32_t(width()));
    // Counts the levels below the first, so a texture with a single level stores 0.
    put32(header + 12, uint32_t(m_levelCount - 1));
    put32(header + 16, kind.flags);
    put32(header + 20, uint32_t(total - kHeaderBytes));
    put32(header + 24, kind.bits);
    for (int c = 0; c < 4; ++c)
        put32(header + 28 + 4 * c, uint32_t(kind.channels[c]));
    memcpy(header + 44, "PVR!", 4);
    put32(header + 48, 1);
}

bool QtfTextureDecoder::decodeLevel(int32_t level, uint8_t* out)
{
    if (isBlockFormat(format()))
        return decodeBlockGroups(level, out);
    // Every other format: one sub-block a level, 0 bytes for none.
    const uint8_t* data;
    uint32_t length;
    if (!qtfSubBlock(m_state, data, length))
        return false;
    if (length == 0) {
        // Kept by level, not by face: one empty face of a cube map marks the level for all six.
        m_levelNotPresent[level] = 1;
        return true;
    }
    switch (format()) {
    case 7:
    case 9:
        // These formats hold finished 16-bit texels, so the length has to match exactly before the
        // plain copy.
        if (int64_t(length) != levelBytes(level))
            return false;
        memcpy(out, data, length);
        return true;
    case 0:
    case 1:
    case 6:
    case 8: return decodeImageLevel(level, data, length, out);
    default: return false;
    }
}

bool QtfTextureDecoder::decodeImageLevel(int32_t level, const uint8_t* data, uint32_t length, uint8_t* out)
{
    uint32_t w = uint32_t(levelSide(width(), level)), h = uint32_t(levelSide(height(), level));
    int32_t f = format();
    int32_t code = f == 0 ? 1 : f == 8 ? 56 : 11;
    // The callback runs once for a pixel's colours and, when alpha comes as a separate pass, again
    // with alpha in c[0]. The alpha pass has to leave the stored colours alone.
    return decodeJpegXrPlane(data, length, code, w, h, [&](uint32_t x, uint32_t y, const uint32_t* c, bool alphaPass) {
        if (f == 0 || f == 1) {
            uint8_t* p = out + (size_t(y) * w + x) * 4;
            if (alphaPass) {
                p[3] = uint8_t(c[0]);
                return;
            }
            // The decoder delivers blue first, the output has red first, hence the swapped ends.
            p[0] = uint8_t(c[2]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[0]);
            p[3] = f == 0 ? 255 : uint8_t(c[3]);
            return;
        }
        // 16-bit texels, the rows stored bottom-up.
        uint8_t* p = out + (size_t(h - 1 - y) * w + x) * 2;
        // The alpha pass reads the stored texel back, so that it can replace the low 4 bits and
        // keep the colours.
        uint32_t texel = alphaPass ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : 0;
        // Format 8 arrives already in 5, 6 and 5 bits and is just shifted together. Format 6
        // arrives in 8 bits and keeps the top four of each: red 0xF0, green 0x80, blue 0x10 and
        // alpha 0xFF give 0xF81F.
        if (f == 8)
            texel = c[2] << 11 | c[1] << 5 | c[0];
        else if (alphaPass)
            texel = (texel & 0xFFF0u) | c[0] >> 4;
        else
            texel = (c[2] >> 4) << 12 | (c[1] >> 4) << 8 | (c[0] >> 4) << 4 | c[3] >> 4;
        p[0] = uint8_t(texel);
        p[1] = uint8_t(texel >> 8);
    }, { m_workers, false });
}

// 'data' holds the whole group. Where a family has a second image, it begins right after the
// blocks of the first and is decoded over the same pixels with the last argument true.
void QtfTextureDecoder::decodeFamilyPixels(int32_t family, const uint8_t* data, int32_t level, uint8_t* out) const
{
    int32_t w = levelSide(width(), level), h = levelSide(height(), level);
    bool luma = isLumaInAlpha(format());
    switch (family) {
    case 0: m_alpha ? decodeDxt5Image(data, out, w, h) : decodeDxt1Image(data, out, w, h); break;
    case 1:
        decodePvrtcImage(data, out, w, h, false);
        if (luma)
            decodePvrtcImage(data + int64_t(pvrtcBlockCount(w)) * pvrtcBlockCount(h) * 8, out, w, h, true);
        break;
    case 2:
        decodeEtc1Image(data, out, w, h, false);
        if (m_alpha)
            decodeEtc1Image(data + int64_t(blockCount(w)) * blockCount(h) * 8, out, w, h, true);
        break;
    default: decodeEtc2Image(data, out, w, h, m_alpha); break;
    }
    // The decoded pixels themselves carry luma in alpha.
    if (luma)
        convertLumaInAlpha(out, out, w, h, w * 4, w * 4);
}

// Goes through the groups of one level in file order. Each one is read or stepped over, even after
// the wanted one is found, or the next level would start at the wrong place.
bool QtfTextureDecoder::decodeBlockGroups(int32_t level, uint8_t* out)
{
    int32_t w = levelSide(width(), level), h = levelSide(height(), level);
    int64_t blocks = int64_t(blockCount(w)) * blockCount(h);
    int64_t pvrtcBlocks = int64_t(pvrtcBlockCount(w)) * pvrtcBlockCount(h);
    int32_t pvrtcImages = isLumaInAlpha(format()) ? 2 : 1;
    bool raw = isRawBlockFormat(format());
    // The groups in file order: DXT, PVRTC, ETC1, then ETC2 (version 3 on);
    // the blocks of an image and the images of a group.
    const int64_t counts[4] = { blocks, pvrtcBlocks, blocks, blocks };
    const uint32_t columns[4] = { uint32_t(blockCount(w)), uint32_t(pvrtcBlockCount(w)), uint32_t(blockCount(w)),
                                  uint32_t(blockCount(w)) };
    const uint32_t rows[4] = { uint32_t(blockCount(h)), uint32_t(pvrtcBlockCount(h)), uint32_t(blockCount(h)),
                               uint32_t(blockCount(h)) };
    // In DXT and ETC2 alpha makes the block 16 bytes; PVRTC and ETC1 keep 8-byte blocks and take a
    // second image where they need one.
    const int32_t blockBytes[4] = { m_alpha ? 16 : 8, 8, 8, m_alpha ? 16 : 8 };
    const int32_t images[4] = { 1, pvrtcImages, m_alpha ? 2 : 1, 1 };
    int32_t groups = m_version >= 3 ? 4 : 3;
    bool decoded = false;
    for (int32_t g = 0; g < groups; ++g) {
        // A block target wants the group of its own number. kPixelsAnyFamily takes the first group
        // that has data, and the later pixel targets name one group: kPixelsDxt + 2 wants group 2,
        // ETC1.
        bool wanted = m_target < kPixelsAnyFamily ? m_target == g
                      : m_target == kPixelsAnyFamily ? !decoded
                                                     : m_target - kPixelsDxt == g;
        int64_t size = counts[g] * blockBytes[g] * images[g];
        uint8_t* blocksOut = out;
        // Pixel targets gather the blocks in the scratch buffer first, cleared for each group
        // since the planes expect zeros. Block targets write straight into the output, which parse
        // has cleared.
        if (wanted && m_target >= kPixelsAnyFamily) {
            m_scratch.assign(size_t(size), 0);
            blocksOut = m_scratch.data();
        }
        bool empty = true;
        if (raw) {
            // One sub-block of the group's exact size; other groups are
            // skipped by their lengths.
            const uint8_t* data;
            uint32_t length;
            if (!qtfSubBlock(m_state, data, length))
                return false;
            empty = length == 0;
            // An empty group leaves 'decoded' false, so kPixelsAnyFamily goes on to try the next
            // one.
            if (empty || !wanted)
                continue;
            // Checked before the copy, as the destination has room for exactly this group.
            if (int64_t(length) != size)
                return false;
            memcpy(blocksOut, data, length);
        } else {
            if (!readQtfPlaneGroup(m_state, QtfFamily(g), format(), columns[g], rows[g], blockBytes[g],
                                   wanted ? blocksOut : nullptr, empty, m_workers))
                return false;
            if (empty || !wanted)
                continue;
        }
        // For a block target the blocks in 'out' are already the result.
        if (m_target >= kPixelsAnyFamily)
            decodeFamilyPixels(g, blocksOut, level, out);
        decoded = true;
    }
    // A level without data for the target is not an error: it stays zero, is marked, and the parse
    // goes on.
    if (!decoded)
        m_levelNotPresent[level] = 1;
    return true;
}

} // namespace render
