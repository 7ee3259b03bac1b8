/*
 * Splits XML source into tokens by looking at the units at the current position and handing over
 * to the scan method for that kind of markup. The constructor settles which buffer is read, reset
 * rewinds to its start, and a successful getNext fills the caller's token and moves past what it
 * consumed. The scan methods move the position only on success, so after a failure code position()
 * still gives the start of the bad markup. Whether tags nest and match is not checked here.
 */
#include "vm/builtins/e4x/E4XScanner.h"

#include "vm/builtins/e4x/E4XToken.h"
#include "vm/core/xml/XMLWhitespace.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace qorex {

E4XScanner::E4XScanner(OxmCore* core, String* source, const CompatibilityRecord& compatibility)
    : m_core(core)
    , m_source(source)
{
    if (!compatibility.has(kKeepTextAfterNul)) {
        int32_t nul = String::indexOfCharCode(source, 0, 0, source->length());
        if (nul >= 0)
            m_source = String::makeSubstring(core, source, 0, nul);
    }
    // A dependent string may be compacted later; read from an own buffer.
    if (m_source->isDependent())
        String::makeDynamic(m_source);
    // Length and unit pointer are taken last, because both the cut at a NUL and makeDynamic can
    // change which buffer the units are in.
    m_length = m_source->length();
    if (m_source->is8Bit())
        m_chars8 = m_source->chars8();
    else
        m_chars16 = m_source->chars16();
}

void E4XScanner::reset(bool ignoreWhitespace)
{
    // Only the position and the whitespace flag change; the trim setting survives a reset.
    m_position = 0;
    m_ignoreWhitespace = ignoreWhitespace;
}

// ---- Units. ----

int32_t E4XScanner::skipSpace(int32_t i) const
{
    while (i < m_length && isXMLWhitespace(at(i)))
        ++i;
    return i;
}

// With ignoreCase only the source is raised to capitals, and only its ASCII letters, so the text
// passed in must already be in capitals or it can never match.
bool E4XScanner::startsWith(int32_t i, const char* text, bool ignoreCase) const
{
    for (; *text; ++text, ++i) {
        if (i >= m_length)
            return false;
        char16_t u = at(i);
        char16_t c = char16_t(uint8_t(*text));
        if (ignoreCase && u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        if (u != c)
            return false;
    }
    return true;
}

int32_t E4XScanner::findUnit(int32_t from, char16_t unit, int32_t end) const
{
    if (end < 0 || end > m_length)
        end = m_length;
    if (from >= end)
        return -1;
    if (m_chars8) {
        // An 8-bit source cannot hold such a unit, and memchr would compare just its low byte:
        // 0x13C would be found at a '<', which is 0x3C.
        if (unit > 0xFF)
            return -1;
        const void* hit = std::memchr(m_chars8 + from, unit, size_t(end - from));
        return hit ? int32_t(static_cast<const uint8_t*>(hit) - m_chars8) : -1;
    }
    for (int32_t i = from; i < end; ++i) {
        if (m_chars16[i] == unit)
            return i;
    }
    return -1;
}

int32_t E4XScanner::find(int32_t from, const char* text) const
{
    // Retries from the next unit after a partial match. Looking for "]]>" in "a]]]>", the try at 1
    // fails on the third bracket and the one at 2 succeeds.
    for (int32_t i = findUnit(from, char16_t(uint8_t(text[0]))); i >= 0; i = findUnit(i + 1, char16_t(uint8_t(text[0])))) {
        if (startsWith(i, text, false))
            return i;
    }
    return -1;
}

String* E4XScanner::slice(int32_t from, int32_t to) const
{
    return String::makeSubstring(m_core, m_source, from, to);
}

// ---- Tokens. ----

int32_t E4XScanner::getNext(E4XToken& token)
{
    token.clear();
    if (m_ignoreWhitespace)
        m_position = skipSpace(m_position);
    if (m_position >= m_length)
        return kEndOfInput;
    // Text up to the next '<', else the markup its opening characters name.
    if (at(m_position) != '<')
        return scanText(token);
    // Must come before the test for "<?", which would take the declaration as a processing
    // instruction. The space in the pattern leaves targets that merely begin with "xml", such as
    // "xml-stylesheet", to that later test.
    if (startsWith(m_position, "<?XML ", true))
        return scanDelimited(token, E4XToken::kXMLDeclaration, m_position + 2, "?>", kUnterminatedXMLDeclaration);
    if (startsWith(m_position, "<!DOCTYPE", true))
        return scanDoctype(token);
    if (startsWith(m_position, "<![CDATA[", true))
        return scanDelimited(token, E4XToken::kCDATA, m_position + 9, "]]>", kUnterminatedCDATA);
    if (startsWith(m_position, "<?", false))
        return scanDelimited(token, E4XToken::kProcessingInstruction, m_position + 2, "?>",
                             kUnterminatedProcessingInstruction);
    if (startsWith(m_position, "<!--", false))
        return scanDelimited(token, E4XToken::kComment, m_position + 4, "-->", kUnterminatedComment);
    return scanTag(token);
}

int32_t E4XScanner::scanDelimited(E4XToken& token, int32_t kind, int32_t contentStart, const char* terminator,
                                  int32_t failure)
{
    // The search starts behind the opening characters, so their own dashes or question mark cannot
    // serve as part of the terminator.
    int32_t end = find(contentStart, terminator);
    if (end < 0)
        return failure;
    token.kind = kind;
    token.text = slice(contentStart, end);
    m_position = end + int32_t(std::strlen(terminator));
    return kToken;
}

int32_t E4XScanner::scanDoctype(E4XToken& token)
{
    int32_t depth = 0;
    // Starts one past the opening '<', so depth counts only the declarations nested inside. With
    // one nested declaration, depth goes to 1 at its '<' and back to 0 at its '>', and the next
    // '>' ends the token.
    for (int32_t i = m_position + 1; i < m_length; ++i) {
        char16_t u = at(i);
        if (u == '<') {
            ++depth;
        } else if (u == '>') {
            if (depth == 0) {
                token.kind = E4XToken::kDoctype;
                token.text = slice(m_position, i + 1);
                m_position = i + 1;
                return kToken;
            }
            --depth;
        }
    }
    return kUnterminatedDoctype;
}

int32_t E4XScanner::scanTag(E4XToken& token)
{
    // The name.
    int32_t i = m_position + 1;
    int32_t nameStart = i;
    while (i < m_length) {
        char16_t u = at(i);
        // A slash ends the name only when '>' follows it directly. An end tag for "a" therefore
        // comes out as an element token named "/a", which the caller has to tell apart.
        if (u == '>' || isXMLWhitespace(u) || (u == '/' && i + 1 < m_length && at(i + 1) == '>'))
            break;
        ++i;
    }
    if (i == nameStart || i >= m_length)
        return kMalformedElement;
    String* name = decodeName(nameStart, i);
    i = skipSpace(i);
    if (i >= m_length)
        return kMalformedElement;
    // The attributes and the end of the tag.
    for (;;) {
        char16_t u = at(i);
        if (u == '>') {
            ++i;
            break;
        }
        if (u == '/' && i + 1 < m_length && at(i + 1) == '>') {
            token.empty = true;
            i += 2;
            break;
        }
        int32_t attributeStart = i;
        while (i < m_length && at(i) != '=' && at(i) != '>' && !isXMLWhitespace(at(i)))
            ++i;
        if (i == attributeStart || i >= m_length)
            return kMalformedElement;
        String* attributeName = decodeName(attributeStart, i);
        i = skipSpace(i);
        if (i >= m_length || at(i) != '=')
            return kMalformedElement;
        i = skipSpace(i + 1);
        if (i >= m_length || (at(i) != '"' && at(i) != '\''))
            return kMalformedElement;
        char16_t quote = at(i);
        int32_t valueStart = ++i;
        // A raw '<' inside the quotes counts as a missing closing quote, while '>' and the other
        // kind of quote are ordinary value units.
        while (i < m_length && at(i) != quote && at(i) != '<')
            ++i;
        if (i >= m_length || at(i) == '<')
            return kUnterminatedAttribute;
        // Name and value go in side by side, once the closing quote is found, so the list is read
        // in pairs: names at even indexes, values at odd ones.
        token.attributes.add(attributeName);
        token.attributes.add(decode(valueStart, i));
        i = skipSpace(i + 1);
        if (i >= m_length)
            return kMalformedElement;
    }
    token.kind = E4XToken::kElement;
    token.text = name;
    m_position = i;
    return kToken;
}

int32_t E4XScanner::scanText(E4XToken& token)
{
    // getNext has already seen that the first unit is not '<', so the token holds at least one
    // unit and the scan always advances.
    int32_t end = findUnit(m_position + 1, '<');
    if (end < 0)
        end = m_length;
    String* text = decode(m_position, end);
    m_position = end;
    // Trimming comes after decoding, so whitespace that a decoded reference yields at either end
    // is removed too.
    if (m_ignoreWhitespace && m_trim) {
        int32_t from = 0, to = text->length();
        trimXMLWhitespace(text, from, to);
        text = String::makeSubstring(m_core, text, from, to);
    }
    token.kind = E4XToken::kText;
    token.text = text;
    return kToken;
}

} // namespace qorex
