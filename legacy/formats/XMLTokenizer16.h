#pragma once
// The XML scanner in its UTF-16 form, with the rules of XMLTokenizer: the
// legacy XML object builds its node tree with it. A token gives the place
// of its text in the input rather than a copy; only attribute names and
// values are copied, and decoded only when they hold "&". Texts and names
// are left as they stand, the has-references flag telling whether they
// hold "&". Named entities match exactly here (case and length), where the
// 8-bit form ignores case.

#include "legacy/formats/XMLResult.h"
#include "legacy/formats/XMLScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

struct XMLAttribute16 {
    std::u16string name;
    std::u16string value;
};

struct XMLToken16 {
    enum Kind : int32_t { kNone = 0, kElement = 1, kText = 3, kDeclaration = 4, kDoctype = 5, kCdata = 6 };

    void clear();

    int32_t kind = kNone;
    bool emptyElement = false;
    // A text or element name holding "&".
    bool hasReferences = false;
    // The name begins with "/".
    bool endTag = false;
    // The text, the element's name (an end tag's with its slash), the
    // whole declaration or DOCTYPE, or the CDATA section's body, as a
    // place in the input in UTF-16 units.
    size_t start = 0;
    size_t length = 0;
    // In order of appearance.
    std::vector<XMLAttribute16> attributes;
};

class XMLTokenizer16 {
public:
    using Result = XMLResult;

    // 'chars' stays the caller's and must outlive the tokens read from it;
    // a zero unit ends the input. 'codePage': numeric references are system
    // code page bytes (taken only from version 6).
    void setInput(const char16_t* chars, size_t length, int32_t version, bool codePage, bool skipWhite);
    Result next(XMLToken16& token);
    // The token's text in the input.
    std::u16string_view textOf(const XMLToken16& token) const { return m_scanner.input().substr(token.start, token.length); }

    // In place: "amp", "apos", "gt", "lt", "nbsp" and "quot" exactly, and
    // numeric references by the version's rules; anything else stays.
    static void decodeEntities(std::u16string& text, int32_t version, bool codePage);

private:
    xmlscan::Scanner<char16_t> m_scanner;
    xmlscan::Scanned m_scanned;
    int32_t m_version = 0;
    bool m_codePage = false;
};

} // namespace legacy
