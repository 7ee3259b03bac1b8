// The GIF reader's LZW decoder: codes least significant bit first across
// data sub-blocks, strings through the prefix and suffix tables, output in
// rows (interlaced in four passes).

#include "player/loading/images/gif/GifReader.h"

namespace coreplayer {

namespace {

// Interlaced rows: passes 1-4 start at rows 0, 4, 2, 1 and step 8, 8, 4, 2.
constexpr int32_t kPassStart[5] = { 0, 0, 4, 2, 1 };
// Index 0 serves frames that are not interlaced: start at row 0, step 1.
constexpr int32_t kPassStep[5] = { 1, 8, 8, 4, 2 };

// Where the next output byte of a frame goes.
class RowCursor {
public:
    RowCursor(int32_t width, int32_t height, bool interlaced)
        : m_width(width)
        , m_height(height)
        , m_pass(interlaced ? 1 : 0)
    {
    }
    // False once every row of the frame is written (or it has none).
    bool inside() const { return m_y < m_height && m_width > 0; }
    int32_t x() const { return m_x; }
    int32_t y() const { return m_y; }
    void advance()
    {
        if (++m_x < m_width)
            return;
        m_x = 0;
        m_y += kPassStep[m_pass];
        // A loop, since a short frame can have empty passes. With height 3, pass 1 writes row 0,
        // pass 2 would start at row 4 and is passed over, pass 3 writes row 2 and pass 4 row 1.
        // After pass 4 the row stays past the height and inside() turns false.
        while (m_pass != 0 && m_pass < 4 && m_y >= m_height) {
            ++m_pass;
            m_y = kPassStart[m_pass];
        }
    }

private:
    int32_t m_width, m_height;
    int32_t m_pass;
    int32_t m_x = 0, m_y = 0;
};

} // namespace

// Tops up the bit buffer byte by byte until it holds 'size' bits, stepping into the next sub-block
// where one runs out, so a code may straddle two. At most 11 bits are waiting when a byte is
// added, so 32 bits suffice.
int GifReader::readCode(int32_t size, uint32_t& code)
{
    while (m_bitCount < size) {
        if (m_blockLeft == 0) {
            if (m_pos >= m_length)
                return -1;
            m_blockLeft = m_data[m_pos++];
            if (m_blockLeft == 0)
                return 0;
            // Checked for the whole sub-block at once; the byte read below relies on it.
            if (uint64_t(m_pos) + m_blockLeft > m_length)
                return -1;
        }
        m_bitBuffer |= uint32_t(m_data[m_pos++]) << m_bitCount;
        m_bitCount += 8;
        --m_blockLeft;
    }
    // With size 9 and 16 bits buffered, the low 9 are the code and 7 stay for the next call.
    code = m_bitBuffer & ((1u << size) - 1);
    m_bitBuffer >>= size;
    m_bitCount -= size;
    return 1;
}

bool GifReader::decodeLzw(const Frame& frame, uint32_t mask, uint8_t* pixels, int32_t stride)
{
    if (m_pos >= m_length)
        return false;
    int32_t minimumSize = m_data[m_pos++];
    if (minimumSize > kMaxMinimumCodeSize)
        return false;
    // A minimum size of 8 gives clear = 256, end = 257, first free entry 258 and codes of 9 bits.
    const uint32_t clear = 1u << minimumSize;
    const uint32_t end = clear + 1;
    const uint32_t firstFree = clear + 2;
    int32_t size = minimumSize + 1;
    uint32_t next = firstFree;
    // The clear code never stands for a string, so here it marks that there is no previous code.
    uint32_t previous = clear;
    uint8_t previousFirst = 0;
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_blockLeft = 0;

    RowCursor cursor(frame.width, frame.height, frame.interlaced);
    for (;;) {
        uint32_t code;
        int got = readCode(size, code);
        if (got <= 0)
            return got == 0;
        if (code == end) {
            // The rest of the data is not looked at.
            m_bitCount = 0;
            if (m_blockLeft > m_length - m_pos)
                return false;
            m_pos += m_blockLeft;
            m_blockLeft = 0;
            return skipSubBlocks();
        }
        if (code == clear) {
            size = minimumSize + 1;
            next = firstFree;
            previous = clear;
            continue;
        }
        // The string of the code, last byte first, onto the stack.
        int32_t depth = 0;
        uint32_t walk = code;
        // The code may name the entry about to be made: its string is the previous one plus that
        // string's first byte. After a clear, codes 65 and 258 give 65, then 65 65, and define
        // 258.
        if (code >= next) {
            if (previous == clear)
                return false;
            m_stack[depth++] = previousFirst;
            walk = previous;
        }
        while (walk >= firstFree) {
            // Prefixes in a damaged stream can form a loop; this bound ends the walk. The last
            // push below may use the extra byte of m_stack.
            if (depth >= kTableSize)
                return false;
            m_stack[depth++] = m_suffix[walk];
            walk = m_prefix[walk];
            if (walk >= uint32_t(kTableSize))
                return false;
        }
        if (walk >= clear)
            return false;
        m_stack[depth++] = uint8_t(walk);
        uint8_t first = uint8_t(walk);

        // The first code after a clear defines nothing. Later ones add the previous string plus
        // this one's first byte; when next reaches 512, codes widen from 9 to 10 bits, up to 12.
        if (previous != clear) {
            if (next >= uint32_t(kTableSize))
                return false;
            m_prefix[next] = uint16_t(previous);
            m_suffix[next] = first;
            ++next;
            if (next == (1u << size) && size < 12)
                ++size;
        }
        previous = code;
        previousFirst = first;

        while (depth > 0) {
            uint8_t index = m_stack[--depth];
            // Surplus bytes are dropped but decoding goes on, so that the end code and the closing
            // sub-block are still reached.
            if (!cursor.inside())
                continue;
            int32_t x = frame.left + cursor.x();
            int32_t y = frame.top + cursor.y();
            // A frame may extend past the logical screen; that part is clipped. The mask keeps the
            // index within the colour table.
            if (pixels && x < m_screenWidth && y < m_screenHeight)
                pixels[int64_t(y) * stride + x] = uint8_t(index & mask);
            cursor.advance();
        }
    }
}

} // namespace coreplayer
