/*
 * Builds small coded pictures bit by bit, so that a decoder can be tested without an encoder. Both
 * picture builders write a header first and then one entry per macroblock, all through a single
 * writer whose bit position carries on across byte boundaries. The last byte is left padded with
 * zero bits.
 */
#include "tests/media/video/codecs/BitWriter.h"

namespace media::video::test {

// Takes the low 'count' bits of the value, highest first, and opens a new zero byte whenever the
// last one is full. On an empty writer, bits(5, 3) leaves the single byte 0xA0.
void BitWriter::bits(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (m_bitLength % 8 == 0)
            m_bytes.push_back(0);
        if (value >> i & 1)
            m_bytes.back() |= uint8_t(0x80 >> (m_bitLength % 8));
        ++m_bitLength;
    }
}

void BitWriter::code(const SorensonCodeList& list, int32_t symbol)
{
    // The list's array starts at firstSymbol, so the symbol is shifted before indexing; it must
    // lie in the list, as nothing checks it.
    const SorensonCode& c = list.codes[symbol - list.firstSymbol];
    bits(c.code, c.length);
}

void writeHeader(BitWriter& w, const HeaderFields& h)
{
    // Sixteen zero bits and then a one.
    w.bits(1, 17);
    w.bits(h.version, 5);
    w.bits(0, 8);
    w.bits(h.sizeCode, 3);
    if (h.sizeCode <= 1) {
        const int fieldBits = h.sizeCode == 0 ? 8 : 16;
        w.bits(h.width, fieldBits);
        w.bits(h.height, fieldBits);
    }
    w.bits(h.pictureType, 2);
    w.bits(0, 1);
    w.bits(h.quantiser, 5);
    // A 1 bit announces each extra byte and the 0 bit after the loop ends the list, so an empty
    // list costs one bit.
    for (uint8_t byte : h.extra) {
        w.bits(1, 1);
        w.bits(byte, 8);
    }
    w.bits(0, 1);
}

namespace {

// Partly covered macroblocks count as whole: 17 x 16 gives 2 * 1 = 2.
uint32_t macroblocks(uint32_t width, uint32_t height) { return ((width + 15) / 16) * ((height + 15) / 16); }

HeaderFields explicitSize(uint32_t width, uint32_t height, uint32_t pictureType)
{
    HeaderFields h;
    // Code 0 has 8-bit size fields, so a side of 256 or more needs code 1 and its 16-bit fields.
    h.sizeCode = width > 255 || height > 255 ? 1 : 0;
    h.width = width;
    h.height = height;
    h.pictureType = pictureType;
    return h;
}

}

std::vector<uint8_t> flatIntraPicture(uint32_t width, uint32_t height, uint8_t dc, uint32_t pictureType)
{
    BitWriter w;
    writeHeader(w, explicitSize(width, height, pictureType));
    for (uint32_t mb = 0; mb < macroblocks(width, height); ++mb) {
        if (pictureType == 0) {
            w.code(mcbpcIntraCodes(), 0);   // INTRA, CBPC 00
        } else {
            w.bits(0, 1);                   // COD: coded
            w.code(mcbpcInterCodes(), 12);  // INTRA, CBPC 00
        }
        w.code(cbpyCodes(), 0);             // no luma block coded
        // Four luma and two chroma blocks, each just its 8-bit DC value.
        for (int block = 0; block < 6; ++block)
            w.bits(dc, 8);
    }
    return w.bytes();
}

std::vector<uint8_t> copyPicture(uint32_t width, uint32_t height, uint32_t pictureType)
{
    BitWriter w;
    writeHeader(w, explicitSize(width, height, pictureType));
    for (uint32_t mb = 0; mb < macroblocks(width, height); ++mb)
        w.bits(1, 1);
    return w.bytes();
}

}
