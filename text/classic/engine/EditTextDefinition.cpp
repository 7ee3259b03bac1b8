/*
 * Decodes a definition record in one forward pass, the flags read first deciding which later
 * fields are present. Fields carry no offsets, so each read must keep its place and its full
 * width, or everything after it shifts.
 */
#include "text/classic/engine/EditTextDefinition.h"

#include "text/classic/engine/RichEdit.h"

namespace coreplayer::text {

namespace {

// Reads past the end give 0 and empty strings.
class RecordReader {
public:
    RecordReader(const uint8_t* data, int32_t length) : m_data(data), m_length(data && length > 0 ? length : 0) { }
    uint8_t u8() { return m_at < m_length ? m_data[m_at++] : (m_at = m_length, 0); }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return uint16_t(lo | u8() << 8);
    }
    std::string zeroTerminated()
    {
        std::string out;
        while (m_at < m_length && m_data[m_at])
            out += char(m_data[m_at++]);
        // Steps over the terminator, unless the record ended without one.
        if (m_at < m_length)
            ++m_at;
        return out;
    }

private:
    const uint8_t* m_data;
    int32_t m_length;
    int32_t m_at = 0;
};

}

EditTextDefinition EditTextDefinition::read(const uint8_t* data, int32_t length, bool classNames)
{
    EditTextDefinition d;
    RecordReader r(data, length);
    d.flags = r.u16();
    // The font id wins when both font flags are set.
    if (d.flags & RichEdit::kHasFont) {
        d.fontId = r.u16();
        d.height = r.u16();
    } else if ((d.flags & RichEdit::kHasFontClass) && classNames) {
        d.hasFontClass = true;
        d.fontClass = r.zeroTerminated();
        d.height = r.u16();
    }
    if (d.flags & RichEdit::kHasTextColor) {
        // Separate declarators run left to right, which fixes the byte order: 11 22 33 ff gives
        // 0xff112233. A record that ends before these bytes gives 0, not the default black.
        const uint32_t red = r.u8(), green = r.u8(), blue = r.u8(), alpha = r.u8();
        d.colour = alpha << 24 | red << 16 | green << 8 | blue;
    }
    if (d.flags & RichEdit::kHasMaxLength)
        d.maxChars = r.u16();
    if (d.flags & RichEdit::kHasLayout) {
        d.align = r.u8();
        d.leftMargin = r.u16();
        d.rightMargin = r.u16();
        // The cast restores the sign: 0xffec becomes -20.
        d.indent = int16_t(r.u16());
        d.leading = int16_t(r.u16());
    }
    d.variableName = r.zeroTerminated();
    if (d.flags & RichEdit::kHasText) {
        d.hasText = true;
        d.initialText = r.zeroTerminated();
    }
    return d;
}

} // namespace coreplayer::text
