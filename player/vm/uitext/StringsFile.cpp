/*
 * Turns the bytes of a text file into UTF-16 and parses the strings format from it. decodeText
 * picks the encoding from the leading bytes and leaves UTF-8 to appendUtf8. parseStringsFile then
 * drives a Reader, a forward-only cursor, through one entry after another. Damaged UTF-8 is
 * replaced and decoding goes on, whereas a syntax error discards the whole table.
 */
#include "player/vm/uitext/StringsFile.h"

namespace coreplayer::uitext {

namespace {

// Decodes one sequence per pass. A byte that starts no complete sequence yields one U+FFFD and
// advances by 1, so decoding resumes at the very next byte.
void appendUtf8(std::string_view bytes, std::u16string& out)
{
    size_t i = 0;
    // Checks the bound itself, so a sequence cut off by the end of the input fails here and is
    // never read past the end.
    auto continuation = [&](size_t at) { return at < bytes.size() && (uint8_t(bytes[at]) & 0xc0) == 0x80; };
    while (i < bytes.size()) {
        const uint8_t b = uint8_t(bytes[i]);
        uint32_t c = 0xfffd;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xc2 && b < 0xe0 && continuation(i + 1)) {
            c = (uint32_t(b & 0x1f) << 6) | (uint8_t(bytes[i + 1]) & 0x3f);
            n = 2;
        } else if (b >= 0xe0 && b < 0xf0 && continuation(i + 1) && continuation(i + 2)) {
            c = (uint32_t(b & 0x0f) << 12) | (uint32_t(uint8_t(bytes[i + 1]) & 0x3f) << 6) | (uint8_t(bytes[i + 2]) & 0x3f);
            n = 3;
            // Refuses overlong forms and surrogates. The bytes ED A0 80 give 0xd800, so all three
            // become a single U+FFFD, since n is already 3.
            if (c < 0x800 || (c >= 0xd800 && c < 0xe000))
                c = 0xfffd;
        } else if (b >= 0xf0 && b < 0xf5 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            c = (uint32_t(b & 0x07) << 18) | (uint32_t(uint8_t(bytes[i + 1]) & 0x3f) << 12) |
                (uint32_t(uint8_t(bytes[i + 2]) & 0x3f) << 6) | (uint8_t(bytes[i + 3]) & 0x3f);
            n = 4;
            if (c < 0x10000 || c > 0x10ffff)
                c = 0xfffd;
        }
        if (c >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xf600, whose upper bits 0x3d
            // give 0xd83d and whose lower ten bits 0x200 give 0xde00.
            out.push_back(char16_t(0xd800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else {
            out.push_back(char16_t(c));
        }
        i += n;
    }
}

// Holds a view, so the text must outlive the reader. A failed call may leave the position partway
// through a token; the parser therefore stops at the first failure.
class Reader {
public:
    explicit Reader(std::u16string_view text) : m_text(text) { }

    // Skips white space and comments; false for an unterminated comment.
    bool skip()
    {
        while (m_at < m_text.size()) {
            const char16_t c = m_text[m_at];
            // A byte-order mark left in the text counts as white space.
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xfeff) {
                ++m_at;
            } else if (c == u'/' && next() == u'*') {
                const size_t end = m_text.find(u"*/", m_at + 2);
                if (end == std::u16string_view::npos)
                    return false;
                m_at = end + 2;
            } else if (c == u'/' && next() == u'/') {
                while (m_at < m_text.size() && m_text[m_at] != u'\n')
                    ++m_at;
            } else {
                break;
            }
        }
        return true;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char16_t c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Reads one string in quotes with its escapes resolved. On false, out may hold the part read
    // so far.
    bool quoted(std::u16string& out)
    {
        out.clear();
        if (!take(u'"'))
            return false;
        while (m_at < m_text.size()) {
            char16_t c = m_text[m_at++];
            if (c == u'"')
                return true;
            if (c == u'\\') {
                if (m_at >= m_text.size())
                    return false;
                // The escaped unit is taken after the test for a closing quote, so \" adds a quote
                // instead of ending the string.
                c = m_text[m_at++];
                if (c == u'n')
                    c = u'\n';
                else if (c == u't')
                    c = u'\t';
                else if (c == u'r')
                    c = u'\r';
                else if (c == u'0')
                    c = 0;
                else if (c == u'u' || c == u'U') {
                    uint32_t v = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (m_at >= m_text.size())
                            return false;
                        const char16_t h = m_text[m_at++];
                        const int d = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'a' && h <= u'f' ? h - u'a' + 10 : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1;
                        if (d < 0)
                            return false;
                        v = v * 16 + uint32_t(d);
                    }
                    c = char16_t(v);
                }
            }
            out.push_back(c);
        }
        return false;
    }

private:
    // Gives 0 at the end of the text, which matches neither comment opener.
    char16_t next() const { return m_at + 1 < m_text.size() ? m_text[m_at + 1] : 0; }

    std::u16string_view m_text;
    size_t m_at = 0;
};

} // namespace

std::u16string decodeText(std::string_view bytes)
{
    std::u16string out;
    // The first byte is FF or FE, so the sum holds only when the second byte is the other of the
    // two.
    if (bytes.size() >= 2 && (uint8_t(bytes[0]) == 0xff || uint8_t(bytes[0]) == 0xfe) && uint8_t(bytes[0]) + uint8_t(bytes[1]) == 0xff + 0xfe) {
        const bool little = uint8_t(bytes[0]) == 0xff;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const uint16_t lo = uint8_t(bytes[i]), hi = uint8_t(bytes[i + 1]);
            // Little-endian 41 00 and big-endian 00 41 both give 0x0041.
            out.push_back(char16_t(little ? lo | (hi << 8) : hi | (lo << 8)));
        }
        return out;
    }
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xef && uint8_t(bytes[1]) == 0xbb && uint8_t(bytes[2]) == 0xbf)
        bytes.remove_prefix(3);
    appendUtf8(bytes, out);
    return out;
}

std::optional<StringTable> parseStringsFile(std::u16string_view text)
{
    StringTable table;
    Reader r(text);
    std::u16string key, value;
    while (true) {
        if (!r.skip())
            return std::nullopt;
        // The end is accepted only between entries; an empty text gives an empty table, not a
        // failure.
        if (r.atEnd())
            return table;
        // The order of the calls is the grammar of an entry, and the first one to fail stops the
        // rest.
        if (!r.quoted(key) || !r.skip() || !r.take(u'=') || !r.skip() || !r.quoted(value) || !r.skip() || !r.take(u';'))
            return std::nullopt;
        table[key] = value;
    }
}

} // namespace coreplayer::uitext
