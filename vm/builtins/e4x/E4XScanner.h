#pragma once
// Cuts XML text into tokens, one per getNext. Entity references are decoded
// in names, attribute values and text (never in CDATA, comments, processing
// instructions or declarations). Names are interned.
//
// The scanner reads the source's units in place: the caller keeps the
// source alive (a stack reference, or a root) while the scanner is used.

#include "vm/core/oxmcore/CompatibilityRecord.h"

#include <cstdint>
#include <string>

namespace qorex {

class OxmCore;
class String;
struct E4XToken;

class E4XScanner {
public:
    // getNext results.
    static constexpr int32_t kToken = 0;
    static constexpr int32_t kEndOfInput = -1;
    static constexpr int32_t kUnterminatedCDATA = -2;
    static constexpr int32_t kUnterminatedXMLDeclaration = -3;
    static constexpr int32_t kUnterminatedDoctype = -4;
    static constexpr int32_t kUnterminatedComment = -5;
    static constexpr int32_t kMalformedElement = -6;
    static constexpr int32_t kUnterminatedAttribute = -8;
    static constexpr int32_t kUnterminatedProcessingInstruction = -11;

    // Code that keeps the text after a NUL unit.
    static constexpr uint32_t kKeepTextAfterNul = 0x80;

    // The source is cut at its first NUL unless 'compatibility' has kKeepTextAfterNul.
    E4XScanner(OxmCore* core, String* source, const CompatibilityRecord& compatibility);
    E4XScanner(const E4XScanner&) = delete;
    E4XScanner& operator=(const E4XScanner&) = delete;

    // Back to position 0; the whitespace flag skips whitespace before tokens.
    void reset(bool ignoreWhitespace);
    // Text is trimmed only when both this and the whitespace flag are on.
    void setTrim(bool trim) { m_trim = trim; }

    int32_t getNext(E4XToken& token);

    String* source() const { return m_source; }
    int32_t position() const { return m_position; }

private:
    char16_t at(int32_t i) const { return m_chars8 ? char16_t(m_chars8[i]) : m_chars16[i]; }
    int32_t skipSpace(int32_t i) const;
    bool startsWith(int32_t i, const char* text, bool ignoreCase) const;
    int32_t find(int32_t from, const char* text) const;   // -1 when absent
    // The first 'unit' in [from, end), -1 when absent; end -1 means the end of the source.
    int32_t findUnit(int32_t from, char16_t unit, int32_t end = -1) const;
    String* slice(int32_t from, int32_t to) const;

    // Scans one kind of token at m_position ('<' there for the first five).
    int32_t scanDelimited(E4XToken& token, int32_t kind, int32_t contentStart, const char* terminator, int32_t failure);
    int32_t scanDoctype(E4XToken& token);
    int32_t scanTag(E4XToken& token);
    int32_t scanText(E4XToken& token);

    // The decoded units of [from, to): a slice of the source without '&'.
    String* decode(int32_t from, int32_t to);
    String* decodeName(int32_t from, int32_t to);
    // Appends the decoded reference between '&' at 'amp' and ';' at 'semicolon'; false when it stays literal.
    bool decodeReference(int32_t amp, int32_t semicolon);

    OxmCore* m_core;
    String* m_source;
    const uint8_t* m_chars8 = nullptr;
    const char16_t* m_chars16 = nullptr;
    int32_t m_length = 0;
    int32_t m_position = 0;
    bool m_ignoreWhitespace = false;
    bool m_trim = false;
    std::u16string m_decoded;   // scratch units of decode
};

} // namespace qorex
