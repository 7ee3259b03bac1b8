/*
 * Turns the scanner's offsets into tokens that own their strings, with references decoded.
 * setInput() takes over the text and points the scanner at it; each next() then copies the pieces
 * of one token, condenses white space in a text if asked, and decodes. The version and code page
 * flag kept from setInput() decide whether a numeric reference becomes raw bytes, code page
 * characters or a code point. The attribute getters of XMLToken work on the decoded copies.
 */
#include "legacy/formats/XMLTokenizer.h"

#include "base/text/charsets/CodePageConversion.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "legacy/formats/XMLReferences.h"
#include "legacy/formats/XMLVersions.h"

#include <charconv>

namespace legacy {

const XMLEntity kXMLEntities[6] = {
    { u'&', "amp" }, { u'"', "quot" }, { u'\'', "apos" }, { u'<', "lt" }, { u'>', "gt" }, { u'\u00a0', "nbsp" },
};

namespace {

using xmlscan::isWhite;

void appendUtf8(std::string& out, uint32_t codePoint)
{
    // A lone surrogate is no character.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        codePoint = 0xFFFD;
    // The thresholds are those of UTF-8: U+00A0 takes 2 bytes, U+20AC takes 3, and 4 is the most
    // the buffer must hold.
    const size_t length = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    char bytes[4];
    base::writeUTF8Sequence(codePoint, length, bytes);
    out.append(bytes, length);
}

void appendUtf8(std::string& out, const std::u16string& units)
{
    const auto* data = reinterpret_cast<const uint16_t*>(units.data());
    // The call without a buffer tells how much room to make, and the count from the second call
    // trims the string to what was written.
    const size_t bound = base::utf16ToUTF8Buffer(data, units.size(), nullptr, 0);
    const size_t at = out.size();
    out.resize(at + bound);
    out.resize(at + base::utf16ToUTF8Buffer(data, units.size(), out.data() + at, bound));
}

// The bytes of character n in the text's encoding; false when it has none.
bool encodeReference(uint32_t n, int32_t version, bool codePage, std::string& out)
{
    // Take n = 233. Below version 6 it gives the single byte 0xE9; from version 6 it gives the
    // UTF-8 bytes C3 A9, or, with the code page flag, whatever character byte 0xE9 is in the
    // system code page. A number over 0xFFFF does not fit two bytes, so the first and last of
    // these refuse it.
    if (!xmlversions::decodesCharacters(version) || codePage) {
        if (n > 0xFFFF)
            return false;
        uint8_t bytes[2];
        const size_t count = xmlrefs::referenceBytes(n, bytes);
        if (!xmlversions::decodesCharacters(version))
            out.append(reinterpret_cast<const char*>(bytes), count);
        else
            appendUtf8(out, base::decodeCodePageToUTF16(bytes, count, base::getSystemCodePage()));
        return true;
    }
    appendUtf8(out, n);
    return true;
}

} // namespace

bool parseDecimalPrefix(std::string_view text, int32_t& out)
{
    size_t i = 0;
    while (i < text.size() && isWhite(uint8_t(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Once past 2147483648 the value stops growing, so a long run of digits cannot overflow 64
        // bits and is still clamped below. The limit is one above INT32_MAX so that "-2147483648"
        // comes out exactly.
        if (value <= int64_t(INT32_MAX) + 1)
            value = value * 10 + (text[i] - '0');
    }
    if (!digits)
        return false;
    value = negative ? -value : value;
    out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    return true;
}

void XMLToken::clear()
{
    text.clear();
    kind = kNone;
    emptyElement = false;
    attributes.clear();
}

const std::string* XMLToken::attribute(std::string_view name) const
{
    // Searching from the back makes the last of several equal names win. The pointer is good only
    // until the token is cleared or refilled.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it)
        if (::base::equalsNoCaseASCII(it->name, name))
            return &it->value;
    return nullptr;
}

bool XMLToken::intAttribute(std::string_view name, int32_t& out) const
{
    const std::string* value = attribute(name);
    return value && parseDecimalPrefix(*value, out);
}

bool XMLToken::numberAttribute(std::string_view name, double& out) const
{
    const std::string* value = attribute(name);
    if (!value)
        return false;
    std::string_view v = *value;
    // from_chars takes neither leading white space nor a plus sign, so both are removed first.
    // Text after the number is ignored, and a number out of range gives false.
    while (!v.empty() && isWhite(uint8_t(v.front())))
        v.remove_prefix(1);
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), out);
    return error == std::errc() && end != v.data();
}

void XMLTokenizer::setInput(std::string text, int32_t version, bool codePage, bool skipWhite)
{
    m_input = std::move(text);
    // A zero byte ends the input, as it ends a C string.
    if (const size_t zero = m_input.find('\0'); zero != std::string::npos)
        m_input.resize(zero);
    // The scanner keeps a view of m_input, so this must follow the cut at the zero byte, and
    // m_input must stay untouched while tokens are read.
    m_scanner.reset(m_input, version, skipWhite);
    m_version = version;
    m_codePage = xmlversions::decodesCharacters(version) && codePage;
}

void XMLTokenizer::condenseWhite(std::string& text)
{
    size_t w = 0;
    for (size_t r = 0; r < text.size(); ++r) {
        if (isWhite(uint8_t(text[r]))) {
            // A space is written only for the first of a run: "a \t\nb" becomes "a b". The write
            // index never passes the read index, and w == 0 keeps r - 1 from being used at the
            // start.
            if (w == 0 || text[w - 1] != ' ' || !isWhite(uint8_t(text[r - 1])))
                text[w++] = ' ';
            continue;
        }
        text[w++] = text[r];
    }
    text.resize(w);
}

void XMLTokenizer::decodeEntities(std::string& text, int32_t version, bool codePage)
{
    xmlrefs::decodeReferences(
        text,
        [&](std::string_view name, std::string& out) {
            for (const XMLEntity& e : kXMLEntities)
                if (::base::equalsNoCaseASCII(name, e.name)) {
                    // Of the table only "nbsp" is affected: it becomes the byte A0 below version 6
                    // and the bytes C2 A0 from then on.
                    if (e.character < 0x80 || !xmlversions::decodesCharacters(version))
                        out += char(e.character & 0xFF);
                    else
                        appendUtf8(out, e.character);
                    return true;
                }
            return false;
        },
        [&](uint32_t n, std::string& out) { return encodeReference(n, version, codePage, out); });
}

XMLTokenizer::Result XMLTokenizer::next(XMLToken& token)
{
    token.clear();
    const Result result = m_scanner.next(m_scanned);
    if (result != Result::Token)
        return result;
    const std::string_view in(m_input);
    auto piece = [&](xmlscan::Span s) { return std::string(in.substr(s.start, s.length)); };
    token.kind = m_scanned.kind;
    token.emptyElement = m_scanned.emptyElement;
    token.text = piece(m_scanned.text);
    // Condensing comes before decoding, so spaces written as references, such as "&#32;&#32;", are
    // all kept.
    if (token.kind == XMLToken::kText && m_condenseWhite)
        condenseWhite(token.text);
    if (token.kind == XMLToken::kText || token.kind == XMLToken::kElement)
        decodeEntities(token.text, m_version, m_codePage);
    // Attributes were split on the raw text, so a "&quot;" or "&lt;" inside a value neither ends
    // nor spoils it; it becomes a character only here.
    for (const xmlscan::AttributeSpans& a : m_scanned.attributes) {
        XMLAttribute attribute { piece(a.name), piece(a.value) };
        decodeEntities(attribute.name, m_version, m_codePage);
        decodeEntities(attribute.value, m_version, m_codePage);
        token.attributes.push_back(std::move(attribute));
    }
    return Result::Token;
}

} // namespace legacy
