#pragma once
// The one reader of movie bytes: tag headers, little-endian integers, MSB-first
// bit fields and the records built from them. Reads never fail loudly: a read
// that finds no data yields zeros and sets the sticky underrun flag, which
// callers test once a record or tag is complete.
//
// A position p is present when p >= 0 and p + size <= the holder's length
// (every position of an unbounded holder is). The end limit is the end of the
// current tag, or the end given to attach. Outside data is never attached
// open-ended: pass its real length as the end.

#include "player/loading/parser/ColorRecords.h"
#include "render/bitmaps/core/RefCountedBuffer.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {
class GC;
}

namespace render { struct ColorTransform; struct MATRIX; struct SRECT; }

namespace coreplayer {


class StreamParser {
public:
    static constexpr int32_t kOpenLength = render::RefCountedBuffer::kOpenLength;
    static constexpr int32_t kOpenEnd = 0x20000000;

    StreamParser() = default;
    ~StreamParser();
    StreamParser(const StreamParser&) = delete;
    StreamParser& operator=(const StreamParser&) = delete;

    // A new holder over 'data' (length = end, or kOpenLength for a negative
    // end); the old holder's collector link is kept.
    void attach(const uint8_t* data, int32_t start, int32_t end);
    // Shares other's holder; a negative end means kOpenEnd, clamped to the
    // holder's length unless that is kOpenLength.
    void attachShared(const StreamParser& other, int32_t start, int32_t end);
    // As attach over [0, length), then the holder owns 'data' (VMPI_alloc'd)
    // and reports its size to the collector link.
    void attachOwned(uint8_t* data, int32_t length);
    // Takes the data back out of a sole, owning holder; null otherwise.
    [[nodiscard]] uint8_t* detachOwnedData();

    // Gives a parser without a holder an empty one; links the collector.
    void attachCollector(KKgc::GC* collector);
    // Reads other's holder from now on.
    void share(const StreamParser& other);

    // The next tag header against 'available' bytes of movie: the tag code,
    // -1 (incomplete: position unchanged) or -2 (invalid).
    int32_t getTag(int32_t available, int32_t* lengthOut = nullptr);

    uint8_t getByte();
    uint16_t getWord();
    uint32_t getDWord();
    int32_t readBytes(void* destination, int32_t n);

    void initBits() { m_bitBuffer = 0; m_bitCount = 0; }
    uint32_t getBits(int n);
    uint32_t getUBits(int n);
    int32_t getSBits(int n);
    uint32_t getBool();
    void rewindBufferedBytes();

    void getRect(render::SRECT& out);
    void getMatrix(render::MATRIX& out);
    void getMatrixChecked(render::MATRIX& out);
    void getColorTransform(render::ColorTransform& out, bool withAlpha);
    void getColorTransformChecked(render::ColorTransform& out, bool withAlpha);
    void readColorRecord(ColorRecord& out, bool withAlpha);
    void readRGBA(SRGB& out, bool withAlpha);
    uint32_t readShapeColor(bool withAlpha);

    // In place, NUL-terminated; see the .cpp for the exact bounds.
    const char* readString();
    const char* readStringChecked();
    // VMPI_alloc'd copies; the caller frees them with VMPI_free.
    char* readStringCopy();
    char* readStringCopyChecked();
    void skipString();
    void skipStringFrom(bool allowNegativeStart);

    // Null skips the record.
    void readSoundInfo(SoundInfo* out);
    // Up to 5 groups of 7 bits, lowest first; stops at the end limit (underrun, 0).
    uint32_t readEncodedU32();
    // 1 when the offset table at the position fits the tag and the data; 0 sets underrun.
    int checkOffsetTable(uint32_t count, uint32_t flags);

    int32_t position() const { return m_position; }
    void setPosition(int32_t position) { m_position = position; }
    int32_t end() const { return m_end; }
    void setEnd(int32_t end) { m_end = end; }
    int32_t tagStart() const { return m_tagStart; }
    uint16_t tagCode() const { return m_tagCode; }
    bool underrun() const { return m_underrun != 0; }
    void setUnderrun() { m_underrun = 1; }
    int32_t bitCount() const { return m_bitCount; }
    const render::RefCountedBuffer* buffer() const { return m_buffer; }
    // One more reference to the holder (null without one), for a reader of
    // its bytes that may outlive this parser; released with
    // RefCountedBuffer::release.
    render::RefCountedBuffer* referenceBuffer() const;
    // The holder's data and length (null and 0 without a holder).
    const uint8_t* data() const;
    int32_t length() const;

private:
    bool present(int64_t position, int64_t size) const;
    bool bounded() const;
    void refill();
    void replaceHolder(render::RefCountedBuffer* holder);
    int32_t scanString(bool bounded, bool* foundNul);

    render::RefCountedBuffer* m_buffer = nullptr;
    int32_t m_position = 0;
    int32_t m_tagStart = 0;
    int32_t m_end = 0;
    uint16_t m_tagCode = 0;
    uint8_t m_underrun = 0;
    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
};

} // namespace coreplayer
