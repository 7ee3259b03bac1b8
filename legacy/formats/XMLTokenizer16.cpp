/*
 * Produces tokens that point into the caller's UTF-16 buffer, copying and decoding only
 * attributes. setInput() sets the scanner on that buffer, and each next() passes on the scanner's
 * offsets, flags whether text or name holds "&", and marks end tags. A caller that wants a flagged
 * text decoded takes a copy and hands it to decodeEntities() with the same version and code page
 * flag.
 */
#include "legacy/formats/XMLTokenizer16.h"

#include "base/text/charsets/CodePageConversion.h"
#include "legacy/formats/XMLReferences.h"
#include "legacy/formats/XMLVersions.h"

namespace legacy {

namespace {

bool equalsAscii(std::u16string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != char16_t(uint8_t(b[i])))
            return false;
    return true;
}

// The units of character n; false when the text has none for it.
bool encodeReference(uint32_t n, int32_t version, bool codePage, std::u16string& out)
{
    // Bytes go through the system code page only here. Below version 6 the number itself becomes
    // the unit, where the 8-bit form appends raw bytes.
    if (xmlversions::decodesCharacters(version) && codePage) {
        if (n > 0xFFFF)
            return false;
        uint8_t bytes[2];
        const size_t count = xmlrefs::referenceBytes(n, bytes);
        out += base::decodeCodePageToUTF16(bytes, count, base::getSystemCodePage());
        return true;
    }
    // Before version 6 a reference names a byte pair at most, as in the
    // 8-bit form.
    if (n > 0xFFFF && !xmlversions::decodesCharacters(version))
        return false;
    // Beyond 0xFFFF a surrogate pair is needed: 0x1F600 leaves v = 0xF600, which gives D83D and
    // DE00.
    if (n >= 0x10000) {
        const uint32_t v = n - 0x10000;
        out += char16_t(0xD800 + (v >> 10));
        out += char16_t(0xDC00 + (v & 0x3FF));
    } else {
        // A lone surrogate is no character.
        out += n >= 0xD800 && n <= 0xDFFF ? u'\uFFFD' : char16_t(n);
    }
    return true;
}

// Looks for the sign alone, so "a & b" counts too although decoding would leave it unchanged.
bool holdsReference(std::u16string_view text)
{
    return text.find(u'&') != std::u16string_view::npos;
}

} // namespace

void XMLToken16::clear()
{
    kind = kNone;
    emptyElement = false;
    hasReferences = false;
    endTag = false;
    start = 0;
    length = 0;
    attributes.clear();
}

void XMLTokenizer16::setInput(const char16_t* chars, size_t length, int32_t version, bool codePage, bool skipWhite)
{
    // Null characters count as an empty input, whose first next() answers End.
    std::u16string_view input = chars ? std::u16string_view(chars, length) : std::u16string_view();
    if (const size_t zero = input.find(u'\0'); zero != std::u16string_view::npos)
        input = input.substr(0, zero);
    m_scanner.reset(input, version, skipWhite);
    m_version = version;
    m_codePage = xmlversions::decodesCharacters(version) && codePage;
}

void XMLTokenizer16::decodeEntities(std::u16string& text, int32_t version, bool codePage)
{
    xmlrefs::decodeReferences(
        text,
        [](std::u16string_view name, std::u16string& out) {
            for (const XMLEntity& e : kXMLEntities)
                if (equalsAscii(name, e.name)) {
                    // Each name in the table is a single UTF-16 unit, so no version test is
                    // needed, not even for "nbsp".
                    out += e.character;
                    return true;
                }
            return false;
        },
        [&](uint32_t n, std::u16string& out) { return encodeReference(n, version, codePage, out); });
}

XMLTokenizer16::Result XMLTokenizer16::next(XMLToken16& token)
{
    token.clear();
    const Result result = m_scanner.next(m_scanned);
    if (result != Result::Token)
        return result;
    const std::u16string_view in = m_scanner.input();
    token.kind = m_scanned.kind;
    token.emptyElement = m_scanned.emptyElement;
    token.start = m_scanned.text.start;
    token.length = m_scanned.text.length;
    const std::u16string_view text = in.substr(token.start, token.length);
    // For CDATA sections, declarations and DOCTYPEs the flag stays false as clear() left it, even
    // if they hold "&".
    if (token.kind == XMLToken16::kText || token.kind == XMLToken16::kElement)
        token.hasReferences = holdsReference(text);
    // front() needs a character: the kind is tested first because a text can be empty, while the
    // scanner refuses an element without a name.
    token.endTag = token.kind == XMLToken16::kElement && text.front() == u'/';
    for (const xmlscan::AttributeSpans& a : m_scanned.attributes) {
        XMLAttribute16 attribute { std::u16string(in.substr(a.name.start, a.name.length)),
                                   std::u16string(in.substr(a.value.start, a.value.length)) };
        decodeEntities(attribute.name, m_version, m_codePage);
        decodeEntities(attribute.value, m_version, m_codePage);
        token.attributes.push_back(std::move(attribute));
    }
    return Result::Token;
}

} // namespace legacy
