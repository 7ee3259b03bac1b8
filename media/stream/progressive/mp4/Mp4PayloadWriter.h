#pragma once
// The writer of the data-message payloads an MP4 file turns into: AMF0
// values, with a switch to the AMF3 form for byte arrays. Texts are UTF-8;
// one that starts with FE FF is UTF-16 big-endian and is converted, one that
// starts with FF FF is written empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace media::stream::mp4 {

class Mp4PayloadWriter {
public:
    explicit Mp4PayloadWriter(bool amf3)
        : m_amf3(amf3)
    {
        m_bytes.reserve(2048);
    }

    bool amf3() const { return m_amf3; }

    // The frame every payload has: (AMF3: a 0 byte), the handler's name, an
    // associative array of count 0; end() closes it.
    void begin(std::string_view handler);
    void end() { endProperties(); }

    // A property's name (cut to 0xFFFF bytes).
    void name(std::string_view text);
    void number(double value);
    // The text form: a string, or a long string from 65,536 bytes on.
    void text(std::string_view bytes);
    void beginObject() { m_bytes.push_back(0x03); }
    void endObject() { endProperties(); }
    void beginAssociative(uint32_t count)
    {
        m_bytes.push_back(0x08);
        put32(count);
    }
    void endAssociative() { endProperties(); }
    void strictArray(uint32_t count)
    {
        m_bytes.push_back(0x0A);
        put32(count);
    }
    // 0x11, then an AMF3 byte array.
    void byteArray(const uint8_t* bytes, size_t length);
    // A four-character code as a name or a string value.
    void fourCcName(uint32_t code);
    void fourCcText(uint32_t code);

    // Shorthands for a named value.
    void numberProperty(std::string_view key, double value)
    {
        name(key);
        number(value);
    }
    void textProperty(std::string_view key, std::string_view value)
    {
        name(key);
        text(value);
    }

    std::vector<uint8_t> take() { return std::move(m_bytes); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

    // Helpers shared with the builders.
    static std::string fourCcString(uint32_t code);
    static std::string languageString(uint16_t code);
    static std::string convertText(std::string_view bytes);
    static void putVariableInteger(std::vector<uint8_t>& out, uint32_t value);

private:
    void endProperties()
    {
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        m_bytes.push_back(0x09);
    }
    void put16(uint32_t value)
    {
        m_bytes.push_back(uint8_t(value >> 8));
        m_bytes.push_back(uint8_t(value));
    }
    void put32(uint32_t value)
    {
        put16(value >> 16);
        put16(value & 0xFFFF);
    }

    bool m_amf3;
    std::vector<uint8_t> m_bytes;
};

}
