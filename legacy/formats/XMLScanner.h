/*
 * Cuts markup into tokens by moving one cursor over a view of the input and reporting each token
 * as offsets into it. reset() must supply the input before next() is called. next() then tells
 * text, declaration, DOCTYPE, CDATA section, comment and element apart by the characters at the
 * cursor, and leaves an element with its attributes to element(). The caller's Scanned is cleared
 * and refilled on each call, while the version and white space flag hold until the next reset().
 */
#pragma once
// The scan both XML tokenizers share: it finds where the next token and its
// attributes lie in 8-bit or UTF-16 text and leaves copying and decoding to
// the tokenizer. Each tokenizer holds one; nothing else uses it.

#include "legacy/formats/XMLResult.h"
#include "legacy/formats/XMLVersions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace legacy::xmlscan {

// A range counted in characters of the scanned type: bytes for 8-bit text, UTF-16 units otherwise.
struct Span {
    size_t start = 0;
    size_t length = 0;
};

// The value's range leaves out its quotes, so an empty value has length 0.
struct AttributeSpans {
    Span name;
    Span value;
};

// One token's places in the input: the text, the element's name (an end
// tag's with its slash), the whole declaration or DOCTYPE, or the CDATA
// section's body; the attributes in order of appearance.
struct Scanned {
    int32_t kind = 0;
    bool emptyElement = false;
    Span text;
    std::vector<AttributeSpans> attributes;

    void clear()
    {
        kind = 0;
        emptyElement = false;
        text = {};
        attributes.clear();
    }
};

// The tokenizers copy these numbers straight into their tokens, so they must stay equal to the
// Kind values of XMLToken and XMLToken16.
constexpr int32_t kElement = 1;
constexpr int32_t kText = 3;
constexpr int32_t kDeclaration = 4;
constexpr int32_t kDoctype = 5;
constexpr int32_t kCdata = 6;

// Tab, line feed, carriage return and space, nothing else.
constexpr bool isWhite(uint32_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
constexpr uint32_t lowerAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

template <class Char>
class Scanner {
public:
    using View = std::basic_string_view<Char>;

    // The input is viewed, not copied: its owner must keep it unchanged and in place until the
    // last next() on it.
    void reset(View input, int32_t version, bool skipWhite)
    {
        m_in = input;
        m_cursor = 0;
        m_version = version;
        m_skipWhite = skipWhite;
    }
    View input() const { return m_in; }

    // The loop repeats only after a comment; the other paths return. When a declaration, DOCTYPE,
    // CDATA section or comment is not closed, the cursor stays on its "<", so another call would
    // give the same error.
    XMLResult next(Scanned& out)
    {
        out.clear();
        const View in = m_in;
        for (;;) {
            if (m_cursor >= in.size())
                return XMLResult::End;
            // White space alone before a tag (or the end) is dropped.
            if (m_skipWhite) {
                // A separate index measures the white space, and the cursor follows only if a tag
                // or the end comes next: in "  <a>" it moves to 2, in "  x" it stays at 0 and the
                // text keeps its spaces.
                size_t at = m_cursor;
                while (at < in.size() && isWhite(unit(at)))
                    ++at;
                if (at >= in.size() || in[at] == Char('<'))
                    m_cursor = at;
                // Below version 6 the scan falls through with the cursor at the end, so the next
                // branch answers one text of length 0 before the following call answers End.
                if (m_cursor >= in.size() && xmlversions::trailingWhiteEndsInput(m_version))
                    return XMLResult::End;
            }
            // A text, to the next tag.
            if (m_cursor >= in.size() || in[m_cursor] != Char('<')) {
                const size_t end = std::min(in.find(Char('<'), m_cursor), in.size());
                out.text = { m_cursor, end - m_cursor };
                out.kind = kText;
                m_cursor = end;
                return XMLResult::Token;
            }
            const size_t start = m_cursor;
            if (startsWithIgnoringCase(start, "<?xml")) {
                const size_t close = findAscii("?>", start + 5);
                if (close == View::npos)
                    return XMLResult::UnterminatedDeclaration;
                return take(out, kDeclaration, { start, close + 2 - start }, close + 2);
            }
            // A DOCTYPE, its nested angle brackets counted.
            if (startsWithIgnoringCase(start, "<!DOCTYPE")) {
                int64_t depth = 0;
                // In "<!DOCTYPE a [<!ELEMENT b>]>" the inner "<" raises the depth to 1 and its ">"
                // lowers it to 0, so the last ">" ends the token.
                for (size_t at = start + 9; at < in.size(); ++at) {
                    if (in[at] == Char('<')) {
                        ++depth;
                    } else if (in[at] == Char('>')) {
                        if (depth == 0)
                            return take(out, kDoctype, { start, at + 1 - start }, at + 1);
                        --depth;
                    }
                }
                return XMLResult::UnterminatedDoctype;
            }
            if (startsWithIgnoringCase(start, "<![CDATA[")) {
                const size_t close = findAscii("]]>", start + 9);
                if (close == View::npos)
                    return XMLResult::UnterminatedCdata;
                // The markers stay outside the span: "<![CDATA[ab]]>" at 0 gives start 9, length
                // 2, and the cursor goes to 14.
                return take(out, kCdata, { start + 9, close - start - 9 }, close + 3);
            }
            // A comment is skipped, and the scan starts again.
            if (startsWith(start, "<!--")) {
                const size_t close = findAscii("-->", start + 4);
                if (close == View::npos)
                    return XMLResult::UnterminatedComment;
                // A comment gives no token but still splits text: "a<!--b-->c" comes out as two
                // texts.
                m_cursor = close + 3;
                continue;
            }
            return element(out);
        }
    }

private:
    // Where char is signed, the byte 0xC3 would widen to 0xFFFFFFC3 without the mask and no longer
    // equal its unsigned value.
    uint32_t unit(size_t at) const { return uint32_t(m_in[at]) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF); }

    XMLResult take(Scanned& out, int32_t kind, Span text, size_t after)
    {
        out.kind = kind;
        out.text = text;
        m_cursor = after;
        return XMLResult::Token;
    }

    // 'at' must not lie past the end, or the unsigned subtraction would wrap and the loop read
    // outside the input.
    bool startsWith(size_t at, std::string_view prefix) const
    {
        if (m_in.size() - at < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (unit(at + i) != uint8_t(prefix[i]))
                return false;
        return true;
    }

    bool startsWithIgnoringCase(size_t at, std::string_view prefix) const
    {
        if (m_in.size() - at < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (lowerAscii(unit(at + i)) != lowerAscii(uint8_t(prefix[i])))
                return false;
        return true;
    }

    // The first place at or after 'from' where the exact ASCII 'needle' stands.
    size_t findAscii(std::string_view needle, size_t from) const
    {
        // After a false start the search resumes one character on, so in "]]]>" the needle "]]>"
        // fails at 0 and is found at 1.
        for (size_t at = from; at < m_in.size(); ++at) {
            at = m_in.find(Char(needle[0]), at);
            if (at == View::npos)
                return View::npos;
            if (startsWith(at, needle))
                return at;
        }
        return View::npos;
    }

    bool endsTag(size_t p) const
    {
        return m_in[p] == Char('>') || (m_in[p] == Char('/') && p + 1 < m_in.size() && m_in[p + 1] == Char('>'));
    }

    size_t skipWhite(size_t at) const
    {
        while (at < m_in.size() && isWhite(unit(at)))
            ++at;
        return at;
    }

    // Expects the cursor on the tag's "<". It is stored before each check that can fail, so after
    // an error it stands where reading stopped, and 'out' may hold what was read so far.
    XMLResult element(Scanned& out)
    {
        const View in = m_in;
        size_t at = m_cursor + 1;
        const size_t nameStart = at;
        while (at < in.size() && !isWhite(unit(at)) && !endsTag(at))
            ++at;
        m_cursor = at;
        // "<>", "< a>" and "</>" have an empty name and are refused, so a reported element has a
        // name of at least one character.
        if (at >= in.size() || at == nameStart)
            return XMLResult::BadElement;
        out.text = { nameStart, at - nameStart };
        out.kind = kElement;
        for (;;) {
            at = skipWhite(at);
            m_cursor = at;
            if (at >= in.size())
                return XMLResult::BadElement;
            if (in[at] == Char('>')) {
                m_cursor = at + 1;
                return XMLResult::Token;
            }
            if (endsTag(at)) {
                out.emptyElement = true;
                m_cursor = at + 2;
                return XMLResult::Token;
            }
            // The attribute's name.
            const size_t attributeStart = at;
            while (at < in.size() && !isWhite(unit(at)) && in[at] != Char('=') && in[at] != Char('>'))
                ++at;
            m_cursor = at;
            if (at >= in.size() || at == attributeStart)
                return XMLResult::BadElement;
            AttributeSpans attribute;
            attribute.name = { attributeStart, at - attributeStart };
            // "=" and the opening quote, white space around them.
            at = skipWhite(at);
            m_cursor = at;
            if (at >= in.size() || in[at] != Char('='))
                return XMLResult::BadElement;
            at = skipWhite(at + 1);
            m_cursor = at;
            if (at >= in.size() || (in[at] != Char('"') && in[at] != Char('\'')))
                return XMLResult::BadElement;
            // The value, to the same quote.
            const Char quote = in[at++];
            const size_t valueStart = at;
            const bool spansLines = xmlversions::attributeValuesSpanLines(m_version);
            for (;; ++at) {
                m_cursor = at;
                if (at >= in.size() || in[at] == Char('<') || (!spansLines && (in[at] == Char('\n') || in[at] == Char('\r'))))
                    return XMLResult::BadAttributeValue;
                if (in[at] == quote)
                    break;
            }
            attribute.value = { valueStart, at - valueStart };
            out.attributes.push_back(attribute);
            // Past the closing quote no white space is required, so a="1"b="2" gives two
            // attributes.
            ++at;
        }
    }

    View m_in;
    size_t m_cursor = 0;
    int32_t m_version = 0;
    bool m_skipWhite = false;
};

} // namespace legacy::xmlscan
