/*
 * Appends big-endian AMF0 values to one growing byte buffer. A caller opens the payload with
 * begin(), writes a name and then a value for each property, and closes objects and associative
 * arrays in the reverse order of opening; keeping that nesting is up to the caller. Texts go
 * through convertText() before their length is written. byteArray() is the one value in AMF3 form.
 */
#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"

#include <cstring>

namespace media::stream::mp4 {

namespace {

// Encodes one unit of up to 16 bits, hence three bytes at most: 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, uint32_t unit)
{
    if (unit < 0x80) {
        out.push_back(char(unit));
    } else if (unit < 0x800) {
        out.push_back(char(0xC0 | unit >> 6));
        out.push_back(char(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(char(0xE0 | unit >> 12));
        out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(char(0x80 | (unit & 0x3F)));
    }
}

}

void Mp4PayloadWriter::begin(std::string_view handler)
{
    if (m_amf3)
        m_bytes.push_back(0);
    m_bytes.push_back(0x02);
    put16(uint32_t(handler.size()));
    m_bytes.insert(m_bytes.end(), handler.begin(), handler.end());
    beginAssociative(0);
}

void Mp4PayloadWriter::name(std::string_view text)
{
    const size_t length = text.size() > 0xFFFF ? 0xFFFF : text.size();
    put16(uint32_t(length));
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
}

void Mp4PayloadWriter::number(double value)
{
    uint64_t bits;
    // Copies the bits of the double, which go out high word first: 1.0 is the marker 00, then 3F
    // F0 and six zero bytes.
    std::memcpy(&bits, &value, 8);
    m_bytes.push_back(0x00);
    put32(uint32_t(bits >> 32));
    put32(uint32_t(bits));
}

std::string Mp4PayloadWriter::convertText(std::string_view bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFF)
        return {};
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
        std::string out;
        // Testing i + 1 keeps both bytes of a unit in range; an odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            appendUtf8(out, uint32_t(uint8_t(bytes[i])) << 8 | uint8_t(bytes[i + 1]));
        return out;
    }
    return std::string(bytes);
}

void Mp4PayloadWriter::text(std::string_view bytes)
{
    const std::string converted = convertText(bytes);
    // Measured after the conversion, which can lengthen a text: 30,000 UTF-16 units of three UTF-8
    // bytes each make 90,000 bytes and need the long form.
    if (converted.size() >= 0x10000) {
        m_bytes.push_back(0x0C);
        put32(uint32_t(converted.size()));
    } else {
        m_bytes.push_back(0x02);
        put16(uint32_t(converted.size()));
    }
    m_bytes.insert(m_bytes.end(), converted.begin(), converted.end());
}

void Mp4PayloadWriter::putVariableInteger(std::vector<uint8_t>& out, uint32_t v)
{
    if (v < 0x80) {
        out.push_back(uint8_t(v));
    } else if (v < 0x4000) {
        out.push_back(uint8_t(v >> 7 | 0x80));
        out.push_back(uint8_t(v & 0x7F));
    } else if (v < 0x200000) {
        out.push_back(uint8_t(v >> 14 | 0x80));
        out.push_back(uint8_t((v >> 7) | 0x80));
        out.push_back(uint8_t(v & 0x7F));
    } else if (v < 0x40000000) {
        // In the four-byte form the last byte carries eight bits, not seven, so the shifts are 22,
        // 15 and 8.
        out.push_back(uint8_t(v >> 22 | 0x80));
        out.push_back(uint8_t((v >> 15) | 0x80));
        out.push_back(uint8_t((v >> 8) | 0x80));
        out.push_back(uint8_t(v));
    } else {
        out.push_back(0);
    }
}

void Mp4PayloadWriter::byteArray(const uint8_t* bytes, size_t length)
{
    m_bytes.push_back(0x11);
    m_bytes.push_back(0x0C);
    // The low bit marks bytes that follow inline rather than a reference: 100 bytes give 201,
    // written as 81 49.
    putVariableInteger(m_bytes, uint32_t(2 * length + 1));
    if (length)
        m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

// Code bytes from 0x80 up take two bytes in UTF-8, so the result can be longer than four;
// fourCcText() writes the real length for that reason.
std::string Mp4PayloadWriter::fourCcString(uint32_t code)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        appendUtf8(out, (code >> shift) & 0xFF);
    return out;
}

std::string Mp4PayloadWriter::languageString(uint16_t code)
{
    std::string out;
    // Three letters of five bits, counted from 1 for 'a': 0x15C7 splits into 5, 14 and 7, which is
    // "eng". A group of 0 becomes a space.
    for (int shift = 10; shift >= 0; shift -= 5) {
        const int letter = (code >> shift) & 0x1F;
        out.push_back(letter ? char(letter + 0x60) : ' ');
    }
    return out;
}

void Mp4PayloadWriter::fourCcName(uint32_t code) { name(fourCcString(code)); }

void Mp4PayloadWriter::fourCcText(uint32_t code)
{
    const std::string text = fourCcString(code);
    m_bytes.push_back(0x02);
    put16(uint32_t(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

}
