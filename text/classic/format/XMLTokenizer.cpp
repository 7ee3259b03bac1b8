/*
 * Splits an XML string into tokens, one for each call of next(), which reads on from the shared
 * cursor that setInput() resets. Comments are passed over, and what is neither text, declaration,
 * DOCTYPE nor CDATA goes to scanElement(), which gathers the name and the attributes. Texts, names
 * and attribute values are cut out of the raw input first and have their entities decoded
 * afterwards, so a decoded '<' or quote can't end a token. The content version and the code page
 * flag decide which bytes a numeric reference becomes.
 */
#include "text/classic/format/XMLTokenizer.h"

#include "base/text/charsets/CodePageConversion.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/Utf8.h"

#include <charconv>
#include <cstring>

namespace coreplayer::text {

const XMLEntity kXMLEntities[6] = {
    { u'&', "amp" }, { u'"', "quot" }, { u'\'', "apos" }, { u'<', "lt" }, { u'>', "gt" }, { u'\u00a0', "nbsp" },
};

namespace {

bool isWhite(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view prefix)
{
    // 'at' must not lie past the end of 'text', or the unsigned subtraction wraps and the length
    // test passes wrongly.
    return text.size() - at >= prefix.size() && equalsIgnoringAsciiCase(text.substr(at, prefix.size()), prefix);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// The number of a numeric reference's body (after "&#"); false when it has
// no digits, is negative or lies above the last code point (such a
// reference stays text).
bool referenceNumber(std::string_view body, uint32_t& out)
{
    uint64_t value = 0;
    size_t i = 0;
    bool digits = false;
    // A lower-case 'x' selects hex: "x41" gives 65. "X41" takes the decimal branch, finds no digit
    // and fails. Parsing stops at the first other character, so "65z" also gives 65.
    if (!body.empty() && body[0] == 'x') {
        for (i = 1; i < body.size() && hexValue(body[i]) >= 0; ++i) {
            value = value * 16 + uint64_t(hexValue(body[i]));
            digits = true;
            // Tested after each digit, so a long run of digits can't overflow 'value'.
            if (value > kMaxCodePoint)
                return false;
        }
    } else {
        while (i < body.size() && isWhite(body[i]))
            ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            if (body[i] == '-')
                return false;
            ++i;
        }
        for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
            value = value * 10 + uint64_t(body[i] - '0');
            digits = true;
            if (value > kMaxCodePoint)
                return false;
        }
    }
    out = uint32_t(value);
    return digits;
}

// The bytes of character n in the text's encoding; false when it has none.
bool encodeReference(uint32_t n, int32_t version, bool codePage, std::string& out)
{
    // Here the number becomes raw bytes, high byte first: 0x3042 gives 0x30 0x42, and 0x41 a
    // single byte. Numbers above 0xFFFF fail before anything is appended, which decodeEntities()
    // relies on to keep the reference as text.
    if (!versions::usesUnicodeText(version)) {
        if (n > 0xFFFF)
            return false;
        if (n >= 256)
            out += char(n >> 8);
        out += char(n & 0xFF);
        return true;
    }
    // The number is taken as one or two bytes of the system code page, not as a code point, and
    // the decoded character is then written as UTF-8.
    if (codePage) {
        if (n > 0xFFFF)
            return false;
        uint8_t bytes[2];
        size_t count = 0;
        if (n >= 256)
            bytes[count++] = uint8_t(n >> 8);
        bytes[count++] = uint8_t(n & 0xFF);
        const std::u16string units = base::decodeCodePageToUTF16(bytes, count, base::getSystemCodePage());
        out += utf8Of(units);
        return true;
    }
    // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves v = 0xF600, which gives 0xD83D and
    // 0xDE00.
    if (n >= 0x10000) {
        const uint32_t v = n - 0x10000;
        const char16_t pair[2] = { char16_t(0xD800 + (v >> 10)), char16_t(0xDC00 + (v & 0x3FF)) };
        out += utf8Of(std::u16string(pair, 2));
    } else {
        out += utf8Of(std::u16string(1, char16_t(n)));
    }
    return true;
}

}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool parseDecimalPrefix(std::string_view text, int32_t& out)
{
    size_t i = 0;
    while (i < text.size() && isWhite(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Digits stop counting once the value passes 2147483648, so it fits 64 bits however long
        // the text is. "-2147483648" still comes out exact, and "99999999999" is clamped to
        // 2147483647. Text after the digits is ignored: "12px" gives 12.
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
    // Searched from the back, so the last of several attributes with the same name wins. The
    // pointer is valid until the token's attributes change.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it)
        if (equalsIgnoringAsciiCase(it->name, name))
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
    // std::from_chars accepts neither leading white space nor a '+', so both are removed first. It
    // reads a prefix: "1.5px" gives 1.5.
    while (!v.empty() && isWhite(v.front()))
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
    m_cursor = 0;
    m_version = version;
    // The code page flag counts only for versions with Unicode text; the others write raw bytes
    // anyway.
    m_codePage = versions::usesUnicodeText(version) && codePage;
    m_skipWhite = skipWhite;
}

void XMLTokenizer::condenseWhite(std::string& text)
{
    size_t w = 0;
    for (size_t r = 0; r < text.size(); ++r) {
        if (isWhite(text[r])) {
            // Writes one space for a run of white space, so "a \n\tb" becomes "a b"; a leading run
            // also leaves one space. The w == 0 test must come first, as it guards the reads at w
            // - 1 and r - 1.
            if (w == 0 || text[w - 1] != ' ' || !isWhite(text[r - 1]))
                text[w++] = ' ';
            continue;
        }
        text[w++] = text[r];
    }
    text.resize(w);
}

// Makes a single pass and never rescans its output: "&amp;lt;" becomes "&lt;". When a reference
// isn't recognised only its '&' is copied and the scan goes on right behind it, so "a & b &lt; c"
// still gives "a & b < c".
void XMLTokenizer::decodeEntities(std::string& text, int32_t version, bool codePage)
{
    if (text.find('&') == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t semicolon = text.find(';', i + 1);
        if (semicolon == std::string::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view name(text.data() + i + 1, semicolon - i - 1);
        bool decoded = false;
        if (!name.empty() && name[0] == '#') {
            uint32_t n = 0;
            decoded = referenceNumber(name.substr(1), n) && encodeReference(n, version, codePage, out);
        } else {
            for (const XMLEntity& e : kXMLEntities)
                if (equalsIgnoringAsciiCase(name, e.name)) {
                    // Characters below 0x80 are the same byte in either form; the no-break space
                    // is byte 0xA0 in older content and UTF-8 otherwise.
                    if (e.character < 0x80)
                        out += char(e.character);
                    else if (!versions::usesUnicodeText(version))
                        out += char(e.character & 0xFF);
                    else
                        out += utf8Of(std::u16string(1, e.character));
                    decoded = true;
                    break;
                }
        }
        if (decoded)
            i = semicolon + 1;
        else
            out += text[i++];
    }
    text = std::move(out);
}

XMLTokenizer::Result XMLTokenizer::next(XMLToken& token)
{
    token.clear();
    const std::string_view in(m_input);
    for (;;) {
        if (m_cursor >= in.size())
            return Result::End;
        // 2. White space alone before a tag (or the end) is dropped.
        if (m_skipWhite) {
            // The cursor moves only if the whole run is white: in "  hi<b>" the leading spaces
            // stay part of the text. When the run reaches the end and the version doesn't end the
            // input there, the text branch below returns one empty text token, and the next call
            // returns End.
            size_t at = m_cursor;
            while (at < in.size() && isWhite(in[at]))
                ++at;
            if (at >= in.size() || in[at] == '<')
                m_cursor = at;
            if (m_cursor >= in.size() && versions::trailingWhiteEndsInput(m_version))
                return Result::End;
        }
        // 3. A text, to the next tag.
        if (m_cursor >= in.size() || in[m_cursor] != '<') {
            const size_t end = std::min(in.find('<', m_cursor), in.size());
            token.text.assign(in.substr(m_cursor, end - m_cursor));
            m_cursor = end;
            // Condensing comes before decoding, so white space written as a reference such as
            // "&#10;" survives it.
            if (m_condenseWhite)
                condenseWhite(token.text);
            decodeEntities(token.text, m_version, m_codePage);
            token.kind = XMLToken::kText;
            return Result::Token;
        }
        const size_t start = m_cursor;
        // 4. An XML declaration.
        if (startsWithIgnoringCase(in, start, "<?xml")) {
            // The token keeps its "<?xml" and "?>". On an unterminated construct the cursor stays
            // at its '<', so calling again gives the same result.
            const size_t close = in.find("?>", start + 5);
            if (close == std::string_view::npos)
                return Result::UnterminatedDeclaration;
            token.text.assign(in.substr(start, close + 2 - start));
            m_cursor = close + 2;
            token.kind = XMLToken::kDeclaration;
            return Result::Token;
        }
        // 5. A DOCTYPE, its nested angle brackets counted.
        if (startsWithIgnoringCase(in, start, "<!DOCTYPE")) {
            // In "<!DOCTYPE a [<!ELEMENT b (c)>]>" the inner '<' raises the depth to 1 and the
            // first '>' lowers it to 0, so the last '>' ends the token.
            int64_t depth = 0;
            for (size_t at = start + 9; at < in.size(); ++at) {
                if (in[at] == '<') {
                    ++depth;
                } else if (in[at] == '>') {
                    if (depth == 0) {
                        token.text.assign(in.substr(start, at + 1 - start));
                        m_cursor = at + 1;
                        token.kind = XMLToken::kDoctype;
                        return Result::Token;
                    }
                    --depth;
                }
            }
            return Result::UnterminatedDoctype;
        }
        // 6. A CDATA section, not decoded.
        if (startsWithIgnoringCase(in, start, "<![CDATA[")) {
            const size_t close = in.find("]]>", start + 9);
            if (close == std::string_view::npos)
                return Result::UnterminatedCdata;
            token.text.assign(in.substr(start + 9, close - start - 9));
            m_cursor = close + 3;
            token.kind = XMLToken::kCdata;
            return Result::Token;
        }
        // 7. A comment: skipped, and the scan starts again.
        if (in.compare(start, 4, "<!--") == 0) {
            // The search starts behind the opening, so "<!-->" doesn't close itself. A comment
            // splits the text around it: "a<!--x-->b" gives the two texts "a" and "b".
            const size_t close = in.find("-->", start + 4);
            if (close == std::string_view::npos)
                return Result::UnterminatedComment;
            m_cursor = close + 3;
            continue;
        }
        // 8. An element tag.
        return scanElement(token);
    }
}

XMLTokenizer::Result XMLTokenizer::scanElement(XMLToken& token)
{
    const std::string_view in(m_input);
    size_t at = m_cursor + 1;
    const size_t nameStart = at;
    // A '/' ends the tag only right before '>'. A closing tag "</b>" therefore comes out as an
    // element named "/b", while "<br/>" is "br" with emptyElement set.
    auto endsTag = [&](size_t p) { return in[p] == '>' || (in[p] == '/' && p + 1 < in.size() && in[p + 1] == '>'); };
    while (at < in.size() && !isWhite(in[at]) && !endsTag(at))
        ++at;
    m_cursor = at;
    if (at >= in.size() || at == nameStart)
        return Result::BadElement;
    token.text.assign(in.substr(nameStart, at - nameStart));
    decodeEntities(token.text, m_version, m_codePage);
    token.kind = XMLToken::kElement;
    for (;;) {
        while (at < in.size() && isWhite(in[at]))
            ++at;
        // The cursor follows 'at' through each step, so after an error it shows where the scan
        // stopped.
        m_cursor = at;
        if (at >= in.size())
            return Result::BadElement;
        if (in[at] == '>') {
            m_cursor = at + 1;
            return Result::Token;
        }
        if (endsTag(at)) {
            token.emptyElement = true;
            m_cursor = at + 2;
            return Result::Token;
        }
        // 3. The attribute's name.
        const size_t attributeStart = at;
        // The name must be followed by '=' and a quoted value; an attribute without a value makes
        // the element bad.
        while (at < in.size() && !isWhite(in[at]) && in[at] != '=' && in[at] != '>')
            ++at;
        m_cursor = at;
        if (at >= in.size() || at == attributeStart)
            return Result::BadElement;
        XMLAttribute attribute;
        attribute.name.assign(in.substr(attributeStart, at - attributeStart));
        decodeEntities(attribute.name, m_version, m_codePage);
        // 4. "=" and the opening quote, white space around them.
        while (at < in.size() && isWhite(in[at]))
            ++at;
        m_cursor = at;
        if (at >= in.size() || in[at] != '=')
            return Result::BadElement;
        ++at;
        while (at < in.size() && isWhite(in[at]))
            ++at;
        m_cursor = at;
        if (at >= in.size() || (in[at] != '"' && in[at] != '\''))
            return Result::BadElement;
        // 5. The value, to the same quote.
        const char quote = in[at++];
        const size_t valueStart = at;
        for (;; ++at) {
            m_cursor = at;
            // A raw '<' is refused inside a value, as is a line break in versions whose values
            // can't span lines. A '>' or the other kind of quote is accepted.
            if (at >= in.size() || in[at] == '<' || (!versions::attributeValuesSpanLines(m_version) && (in[at] == '\n' || in[at] == '\r')))
                return Result::BadAttributeValue;
            if (in[at] == quote)
                break;
        }
        attribute.value.assign(in.substr(valueStart, at - valueStart));
        decodeEntities(attribute.value, m_version, m_codePage);
        token.attributes.push_back(std::move(attribute));
        // Steps over the closing quote. No white space is required before the next attribute.
        ++at;
    }
}

} // namespace coreplayer::text
