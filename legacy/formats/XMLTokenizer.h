#pragma once
// The player's byte-level XML scanner: it cuts 8-bit text (UTF-8, or the
// system code page for content below version 6) into element tags, texts,
// declarations, DOCTYPEs and CDATA sections, decoding the named and
// numeric entities (names ignoring ASCII case). It does not match start
// and end tags and keeps no namespace state; its callers do what the
// document means. The classic text field's HTML import and the policy
// files read with it; XMLTokenizer16 is its UTF-16 form.
//
// A tokenizer reads one input front to back; each next() clears the token
// and fills it again. A nonzero result ends the stream: callers stop there.

#include "legacy/formats/XMLResult.h"
#include "legacy/formats/XMLScanner.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

struct XMLAttribute {
    std::string name;
    std::string value;
};

class XMLToken {
public:
    enum Kind : int32_t { kNone = 0, kElement = 1, kText = 3, kDeclaration = 4, kDoctype = 5, kCdata = 6 };

    void clear();
    // The value of the most recent attribute of that name (ASCII case
    // ignored), or null.
    const std::string* attribute(std::string_view name) const;
    // A decimal integer (leading white space and a sign allowed, stopping at
    // the first non-digit, saturated to the int range); false when absent or
    // without digits.
    bool intAttribute(std::string_view name, int32_t& out) const;
    // A number in decimal notation; false when absent or not a number.
    bool numberAttribute(std::string_view name, double& out) const;

    // The element's name (a closing tag keeps its slash), or the text.
    std::string text;
    int32_t kind = kNone;
    bool emptyElement = false;
    // In order of appearance.
    std::vector<XMLAttribute> attributes;
};

class XMLTokenizer {
public:
    using Result = XMLResult;

    // 'codePage': numeric references are system code page bytes (taken only
    // from version 6); 'skipWhite': white space standing alone before a tag
    // is dropped. A zero byte ends the input.
    void setInput(std::string text, int32_t version, bool codePage, bool skipWhite);
    // Runs of white space in texts become one space.
    void setCondenseWhite(bool on) { m_condenseWhite = on; }
    Result next(XMLToken& token);

    // In place: every run of tab, line feed, carriage return and space
    // becomes one space (no trimming).
    static void condenseWhite(std::string& text);
    // In place, by the version's rules; a reference that is not understood
    // stays as it is.
    static void decodeEntities(std::string& text, int32_t version, bool codePage);

private:
    std::string m_input;
    xmlscan::Scanner<char> m_scanner;
    xmlscan::Scanned m_scanned;
    int32_t m_version = 0;
    bool m_codePage = false;
    bool m_condenseWhite = false;
};

// Leading white space, a sign and decimal digits, saturated; false without
// a digit.
bool parseDecimalPrefix(std::string_view text, int32_t& out);

} // namespace legacy
