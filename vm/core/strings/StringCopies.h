#pragma once
// Scoped, NUL-terminated copies of a string for native code: UTF-8 (16-bit
// strings encoded with surrogate pairs combined, Latin-1 units above 0x7F
// as two bytes) and UTF-16. A null or empty string gives a static empty
// text. The copy is a pointer-free block of the string's collector, freed
// when the copy goes out of scope.

#include <cstdint>
#include <string>

namespace qorex {

class String;

// The string's UTF-16 units in one owned copy (empty for null), without a
// block of the collector between.
std::u16string utf16Units(const String* s);

class StringUtf8Copy {
public:
    explicit StringUtf8Copy(String* s);
    virtual ~StringUtf8Copy();
    StringUtf8Copy(const StringUtf8Copy&) = delete;
    StringUtf8Copy& operator=(const StringUtf8Copy&) = delete;

    const char* data() const { return m_data; }
    int32_t length() const { return m_length; }

private:
    char* m_data;
    int32_t m_length = 0;
    bool m_owned = false;
};

// Converts match positions between UTF-16 unit indexes and UTF-8 byte
// offsets of the copy, walking from the last position asked. A four-byte
// sequence is two units (a surrogate pair); a unit index inside the pair
// converts to the offset after it.
class Utf8IndexCursor : public StringUtf8Copy {
public:
    explicit Utf8IndexCursor(String* s);
    int32_t unitToByte(int32_t unitIndex);
    int32_t byteToUnit(int32_t byteOffset);

private:
    int32_t m_lastUnitIndex = 0;
    int32_t m_lastByteOffset = 0;
    bool m_ascii;
};

class StringUtf16Copy {
public:
    explicit StringUtf16Copy(const String* s);
    ~StringUtf16Copy();
    StringUtf16Copy(const StringUtf16Copy&) = delete;
    StringUtf16Copy& operator=(const StringUtf16Copy&) = delete;

    const char16_t* data() const { return m_data; }
    int32_t length() const { return m_length; }

private:
    char16_t* m_data;
    int32_t m_length = 0;
    bool m_owned = false;
};

} // namespace qorex
