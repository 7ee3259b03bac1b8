/*
 * Reads the IFDs of a JPEG XR file held in memory, and writes a new file with a single IFD into a
 * growing buffer. Both modes run on one stream position, which the coder also uses, so a method
 * that moves it affects whoever reads or writes next. Opening walks the chain of IFDs and loads
 * their values up front; the getters then only search those lists. Writing lays down the IFD with
 * zero lengths, lets the coded data follow, and patches the lengths once the ends are known.
 */
#include "render/bitmaps/codecs/JxrContainer.h"

#include "base/BufferLimits.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

constexpr uint8_t kGuidPrefix[15] = { 0x24, 0xC3, 0xDD, 0x6F, 0x03, 0x4E, 0xFE, 0x4B,
                                      0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9 };
// The position in this table is the pixel format index that callers use, so entries must not be
// reordered.
constexpr uint8_t kGuidLast[JxrContainer::kPixelFormatCount] = {
    0x0D, 0x0C, 0x0E, 0x15, 0x12, 0x3B, 0x18, 0x40, 0x42, 0x41, 0x1B, 0x0F, 0x16, 0x1D, 0x3A, 0x1E,
    0x19, 0x10, 0x17, 0x1A, 0x1C, 0x2C, 0x1F, 0x2D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x08, 0x0B, 0x13, 0x3E, 0x3F, 0x11, 0x05, 0x09, 0x0A, 0x14, 0x3D, 0x54, 0x55, 0x56, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53,
};

constexpr uint8_t kMagic[4] = { 'I', 'I', 0xBC, 0x01 };

// Bytes of one value of a field type (1 ... 12), 0 for others.
uint32_t typeSize(uint16_t type)
{
    constexpr uint8_t kSizes[13] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };
    return type <= 12 ? kSizes[type] : 0;
}

// Whether the value lives elsewhere in the file (does not fit the 4-byte field).
bool valueIsOffset(uint16_t type, uint32_t count)
{
    // The 4-byte field holds two 16-bit values, one 32-bit value or four bytes; 8-byte types never
    // fit. A count of 3 with type 3 needs 6 bytes and is an offset, while a count of 2 is inline.
    switch (type) {
    case 3: case 8: return count > 2;
    case 4: case 9: case 11: return count > 1;
    case 5: case 10: case 12: return true;
    case 1: case 2: case 6: case 7: return count > 4;
    default: return false;
    }
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

void JxrContainer::pixelFormatGuid(int index, uint8_t out[16])
{
    memcpy(out, kGuidPrefix, 15);
    out[15] = index >= 0 && index < kPixelFormatCount ? kGuidLast[index] : 0;
}

// Stream.

size_t JxrContainer::read(void* buffer, size_t n)
{
    const uint8_t* bytes = m_writing ? m_buffer.data() : m_source;
    // A read at or past the end gives 0 bytes, and one that crosses it gives what is left, so
    // callers compare the count with what they asked for.
    size_t count = m_position < m_size ? std::min(n, m_size - m_position) : 0;
    if (count)
        memcpy(buffer, bytes + m_position, count);
    m_position += count;
    return count;
}

size_t JxrContainer::seek(int64_t offset, int whence)
{
    int64_t base = whence == 1 ? int64_t(m_position) : whence == 2 ? int64_t(m_size) : 0;
    int64_t target = whence == 2 ? base - offset : base + offset;
    if (target < 0)
        target = 0;
    if (size_t(target) > m_size) {
        // Reading stops at the end; writing past it grows the data with zeros.
        if (!m_writing || target > int64_t(base::kMaxBufferBytes)) {
            target = int64_t(m_size);
        } else {
            m_buffer.resize(size_t(target), 0);
            m_size = size_t(target);
        }
    }
    m_position = size_t(target);
    return m_position;
}

int JxrContainer::write(const void* bytes, size_t n)
{
    if (m_error)
        return m_error;
    if (!m_writing)
        return fail(kFormatError);
    size_t end = m_position + n;
    if (end > base::kMaxBufferBytes)
        return fail(kOutOfMemory);
    if (end > m_buffer.size()) {
        // Capacity doubles from 64 KiB, so a long run of small writes doesn't reallocate each
        // time: an end at 70000 in a new buffer reserves 131072.
        size_t capacity = std::max<size_t>(m_buffer.capacity(), 64 * 1024);
        while (capacity < end)
            capacity *= 2;
        m_buffer.reserve(capacity);
        m_buffer.resize(end);
    }
    memcpy(m_buffer.data() + m_position, bytes, n);
    m_position = end;
    m_size = std::max(m_size, end);
    return kOk;
}

bool JxrContainer::readU16(uint16_t& out)
{
    uint8_t b[2];
    if (read(b, 2) != 2)
        return false;
    out = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool JxrContainer::readU32(uint32_t& out)
{
    uint8_t b[4];
    if (read(b, 4) != 4)
        return false;
    out = le32(b);
    return true;
}

// Reader.

int JxrContainer::open(const uint8_t* data, size_t length)
{
    if (m_error)
        return m_error;
    m_source = data;
    m_size = length;
    m_position = 0;
    m_writing = false;
    m_ifds.clear();
    uint8_t magic[4];
    if (read(magic, 4) != 4)
        return fail(kNotJxr);
    if (memcmp(magic, kMagic, 4) != 0)
        return kNotJxr;
    uint32_t offset;
    if (!readU32(offset))
        return fail(kReadFailure);
    while (offset != 0) {
        if (offset >= length || (offset & 1))
            return fail(kFormatError);
        // Also ends a chain that links back to itself, which would otherwise never reach offset 0.
        if (m_ifds.size() == size_t(kMaxIfds))
            return fail(kReadFailure);
        uint32_t next = 0;
        if (int e = readIfd(offset, next))
            return fail(e);
        offset = next;
    }
    return kOk;
}

int JxrContainer::readIfd(uint32_t offset, uint32_t& next)
{
    seek(offset, 0);
    uint16_t count;
    if (!readU16(count))
        return kReadFailure;
    std::vector<Entry> entries(count);
    int alphaTags = 0;
    for (uint16_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
        uint8_t raw[12];
        if (read(raw, 12) != 12)
            return kReadFailure;
        e.tag = uint16_t(raw[0] | raw[1] << 8);
        e.type = uint16_t(raw[2] | raw[3] << 8);
        e.count = le32(raw + 4);
        memcpy(e.inlineValue, raw + 8, 4);
        e.allocated = false;
        // Tags must rise strictly, which rules out duplicates as well, so find has at most one
        // match.
        if (i > 0 && e.tag <= entries[i - 1].tag)
            return kFormatError;
        if (e.type == 7 && e.tag != 0x8773 && e.tag != 0xEA1C)
            return kFormatError;
        // Each alpha tag sets one bit: offset and byte count make 3, band presence raises that to
        // 7. A byte count alone gives 2 and is refused below.
        if (e.tag == kTagAlphaOffset)
            alphaTags |= 1;
        else if (e.tag == kTagAlphaByteCount)
            alphaTags |= 2;
        else if (e.tag == kTagAlphaBandPresence)
            alphaTags |= 4;
    }
    // None, the offset and byte count, or all three.
    if (alphaTags != 0 && alphaTags != 3 && alphaTags != 7)
        return kFormatError;
    // The link to the next IFD directly follows the last entry and has to be read before loadValue
    // moves the stream.
    if (!readU32(next))
        return kReadFailure;
    for (Entry& e : entries)
        if (int error = loadValue(e))
            return error;
    m_ifds.push_back(std::move(entries));
    return kOk;
}

int JxrContainer::loadValue(Entry& e)
{
    uint32_t size = typeSize(e.type);
    // An unknown type is kept without a loaded value; number refuses it later if the tag is asked
    // for.
    if (size == 0)
        return kOk;
    if (valueIsOffset(e.type, e.count)) {
        if ((size == 4 && e.count > (1u << 30)) || (size == 8 && e.count > (1u << 29)))
            return kOutOfMemory;
        uint32_t at = le32(e.inlineValue);
        if ((at & 1) || at >= m_size)
            return kFormatError;
        // The product is taken in 64 bits and compared with the bytes left after the offset, so a
        // bad count is refused before heapValue is sized for it.
        uint64_t bytes = uint64_t(e.count) * size;
        if (bytes > m_size - at)
            return kReadFailure;
        e.heapValue.resize(size_t(bytes));
        seek(at, 0);
        if (read(e.heapValue.data(), size_t(bytes)) != bytes)
            return kReadFailure;
        e.allocated = true;
    }
    // Text may hold several strings with one zero between them, but two zeros in a row are
    // refused, a closing pair included.
    if (e.type == 2 && e.count >= 2) {
        const uint8_t* text = e.allocated ? e.heapValue.data() : e.inlineValue;
        for (uint32_t i = 0; i + 1 < e.count; ++i)
            if (text[i] == 0 && text[i + 1] == 0)
                return kFormatError;
    }
    return kOk;
}

const JxrContainer::Entry* JxrContainer::find(int ifd, uint16_t tag)
{
    for (const Entry& e : m_ifds[size_t(ifd)])
        if (e.tag == tag)
            return &e;
    return nullptr;
}

bool JxrContainer::number(const Entry& e, uint32_t& out) const
{
    // Accepts a single value of 1, 2 or 4 bytes, which by valueIsOffset is stored inline, so
    // heapValue isn't consulted.
    if (e.count != 1)
        return false;
    switch (e.type) {
    case 1: out = e.inlineValue[0]; return true;
    case 3: out = uint32_t(e.inlineValue[0] | e.inlineValue[1] << 8); return true;
    case 4: out = le32(e.inlineValue); return true;
    default: return false;
    }
}

uint32_t JxrContainer::requiredNumber(int ifd, uint16_t tag)
{
    if (m_error)
        return 0;
    if (ifd < 0 || size_t(ifd) >= m_ifds.size()) {
        fail(kBadIfdIndex);
        return 0;
    }
    const Entry* e = find(ifd, tag);
    uint32_t value = 0;
    if (!e || !number(*e, value)) {
        fail(kFormatError);
        return 0;
    }
    return value;
}

// Absence gives 'missing' without an error, while a tag that is there but malformed gives 'bad'
// and sets one. Band presence must be a single byte; other tags may have any width that number
// takes.
uint32_t JxrContainer::optionalNumber(int ifd, uint16_t tag, uint32_t missing, uint32_t bad)
{
    if (m_error)
        return bad;
    if (ifd < 0 || size_t(ifd) >= m_ifds.size()) {
        fail(kBadIfdIndex);
        return bad;
    }
    const Entry* e = find(ifd, tag);
    if (!e)
        return missing;
    uint32_t value = 0;
    bool byteOnly = tag == kTagImageBandPresence || tag == kTagAlphaBandPresence;
    if ((byteOnly && (e->type != 1 || e->count != 1)) || !number(*e, value)) {
        fail(kFormatError);
        return bad;
    }
    return value;
}

int JxrContainer::pixelFormat(int ifd)
{
    if (m_error)
        return kUnknownPixelFormat;
    if (ifd < 0 || size_t(ifd) >= m_ifds.size()) {
        fail(kBadIfdIndex);
        return kUnknownPixelFormat;
    }
    const Entry* e = find(ifd, kTagPixelFormat);
    if (!e || e->type != 1 || e->count != 16) {
        fail(kFormatError);
        return kUnknownPixelFormat;
    }
    // Sixteen one-byte values don't fit inline, so loadValue has filled heapValue with all 16.
    const uint8_t* guid = e->heapValue.data();
    if (memcmp(guid, kGuidPrefix, 15) != 0)
        return kUnknownPixelFormat;
    for (int i = 0; i < kPixelFormatCount; ++i)
        if (kGuidLast[i] == guid[15])
            return i;
    return kUnknownPixelFormat;
}

// Writer.

int JxrContainer::writeU16(uint16_t v)
{
    uint8_t b[2] = { uint8_t(v), uint8_t(v >> 8) };
    return write(b, 2);
}

int JxrContainer::writeU32(uint32_t v)
{
    uint8_t b[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    return write(b, 4);
}

// Overwrites a field already written and puts the position back, so writing can go on from where
// it stood.
int JxrContainer::patchU32(size_t at, uint32_t v)
{
    size_t keep = m_position;
    m_position = at;
    int e = writeU32(v);
    m_position = keep;
    return e;
}

// Rounds the length since m_fileStart up to even: 1001 gives 1002, and 1002 stays.
size_t JxrContainer::evenEnd() const { return (m_size - m_fileStart + 1) & ~size_t(1); }

int JxrContainer::beginWrite()
{
    if (m_error)
        return m_error;
    m_writing = true;
    m_source = nullptr;
    m_imageByteCountAt = m_nextIfdAt = m_alphaOffsetAt = m_alphaByteCountAt = 0;
    m_imageStart = m_alphaStart = m_width = m_height = 0;
    memset(m_pixelFormat, 0, sizeof m_pixelFormat);
    m_pixelFormatIndex = kUnknownPixelFormat;
    m_hasAlpha = false;
    m_ifdsBegun = 0;
    // Offsets stored in the file count from here, not from the start of the buffer.
    m_fileStart = m_position;
    if (int e = write(kMagic, 4))
        return e;
    return writeU32(8);
}

int JxrContainer::beginIFD()
{
    if (m_error)
        return m_error;
    if (!m_writing || m_ifdsBegun == 1)
        return fail(kFormatError);
    m_ifdsBegun = 1;
    return kOk;
}

int JxrContainer::setPixelFormat(int index)
{
    if (m_error)
        return m_error;
    if (index < 0 || index >= kPixelFormatCount)
        return fail(kFormatError);
    pixelFormatGuid(index, m_pixelFormat);
    m_pixelFormatIndex = index;
    return kOk;
}

int JxrContainer::setSize(uint32_t width, uint32_t height)
{
    if (m_error)
        return m_error;
    m_width = width;
    m_height = height;
    return kOk;
}

int JxrContainer::setAlpha(bool hasAlpha)
{
    if (m_error)
        return m_error;
    m_hasAlpha = hasAlpha;
    return kOk;
}

int JxrContainer::writeIFD()
{
    if (m_error)
        return m_error;
    if (!m_writing || m_ifdsBegun != 1 || m_pixelFormatIndex == kUnknownPixelFormat)
        return fail(kFormatError);
    uint32_t n = m_hasAlpha ? 7 : 5;
    // Layout from the file's start: 8 header bytes, a 2-byte count, n entries of 12, the 4-byte
    // next link, then the 16-byte identifier and the image. With n = 5 the identifier lies at 74
    // and the image at 90; with n = 7, at 98 and 114.
    uint32_t guidAt = 8 + 2 + 12 * n + 4;
    m_imageStart = 12 * n + 30;
    struct Field {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // The order matters: tags must rise for readIfd, and the alpha pair comes last so that n = 5
    // cuts it off. The zeros are values known only after coding, patched by finishWrite and
    // finishAlpha.
    const Field fields[7] = {
        { kTagPixelFormat, 1, 16, guidAt },     { kTagImageWidth, 4, 1, m_width },  { kTagImageHeight, 4, 1, m_height },
        { kTagImageOffset, 4, 1, m_imageStart }, { kTagImageByteCount, 4, 1, 0 }, { kTagAlphaOffset, 4, 1, 0 },
        { kTagAlphaByteCount, 4, 1, 0 },
    };
    seek(int64_t(m_fileStart) + 8, 0);
    int e = writeU16(uint16_t(n));
    for (uint32_t i = 0; i < n && !e; ++i) {
        size_t valueAt = m_position + 8;
        if (fields[i].tag == kTagImageByteCount)
            m_imageByteCountAt = valueAt;
        else if (fields[i].tag == kTagAlphaOffset)
            m_alphaOffsetAt = valueAt;
        else if (fields[i].tag == kTagAlphaByteCount)
            m_alphaByteCountAt = valueAt;
        e = writeU16(fields[i].tag);
        if (!e)
            e = writeU16(fields[i].type);
        if (!e)
            e = writeU32(fields[i].count);
        if (!e)
            e = writeU32(fields[i].value);
    }
    m_nextIfdAt = m_position;
    if (!e)
        e = writeU32(0);
    if (!e)
        e = write(m_pixelFormat, 16);
    return e;
}

int JxrContainer::finishWrite()
{
    if (m_error)
        return m_error;
    if (!m_writing || !m_imageStart)
        return fail(kFormatError);
    // Image data ending at 1001 without alpha is closed at 1002, with a byte count of 1002 - 90 =
    // 912. If nothing was coded the end is 90 itself and the call fails.
    size_t end = evenEnd();
    if (m_imageStart >= end)
        return fail(kFormatError);
    if (int e = patchU32(m_imageByteCountAt, uint32_t(end - m_imageStart)))
        return e;
    if (m_hasAlpha) {
        m_alphaStart = uint32_t(end);
        if (int e = patchU32(m_alphaOffsetAt, m_alphaStart))
            return e;
    }
    // After an odd end this seek appends the zero byte already counted above, and the alpha
    // codestream then starts here.
    seek(int64_t(m_fileStart + end), 0);
    return kOk;
}

int JxrContainer::finishAlpha()
{
    if (m_error)
        return m_error;
    // A nonzero m_alphaStart means finishWrite has recorded the alpha offset, so the two calls
    // can't be swapped.
    if (!m_writing || !m_hasAlpha || !m_alphaStart)
        return fail(kFormatError);
    size_t end = evenEnd();
    if (m_alphaStart >= end)
        return fail(kFormatError);
    if (int e = patchU32(m_alphaByteCountAt, uint32_t(end - m_alphaStart)))
        return e;
    seek(int64_t(m_fileStart + end), 0);
    return kOk;
}

} // namespace render
