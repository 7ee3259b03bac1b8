/*
 * Reads an XML property list in one forward pass, without building a tree of elements first.
 * parsePropertyList clears the outputs, turns away binary input and runs a Reader, whose
 * document() checks the outer element and whose value() calls itself for arrays and dictionaries.
 * Each step returns false on failure, and the callers pass that straight up, so parsing stops at
 * the first error. The Reader's position and line number move together through advance(), which is
 * how an error gets its line.
 */
#include "shell/app/PropertyList.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace shell {

// Walks the entries to the end instead of stopping at the first match, which makes the last of
// several equal keys win. The pointer goes into this value's own entries, so it is valid only
// while they are not changed or destroyed.
const PropertyValue* PropertyValue::find(std::string_view key) const
{
    const PropertyValue* found = nullptr;
    for (const auto& [name, value] : entries)
        if (name == key)
            found = &value;
    return found;
}

namespace {

// Bounds the recursion of value(), so that deeply nested input ends in an error and not in an
// exhausted stack. The top-level value has depth 0; depth 256 is still read and 257 is refused.
constexpr int kMaxDepth = 256;

// A cursor over text it does not own, so the text and the error object must outlive it. It reads a
// single document: the position never goes back. m_at never exceeds the text's size, which the
// substr in startsWith relies on, as it would throw beyond the end.
class Reader {
public:
    Reader(std::string_view text, PropertyListError& error) : m_text(text), m_error(error) { }

    // Expects one element inside <plist>, with white space and comments allowed around each part.
    // A second value fails at the check for </plist>, and anything but such filler after the
    // closing tag fails at the last check.
    bool document(PropertyValue& out)
    {
        if (!skipMisc())
            return false;
        Tag tag;
        if (!readTag(tag))
            return false;
        if (tag.closing || tag.name != "plist")
            return fail("expected <plist>");
        if (tag.empty)
            return fail("<plist> holds no value");
        if (!skipMisc())
            return false;
        Tag inner;
        if (!readTag(inner))
            return false;
        if (!value(inner, out, 0))
            return false;
        if (!skipMisc())
            return false;
        Tag end;
        if (!readTag(end))
            return false;
        if (!end.closing || end.name != "plist")
            return fail("expected </plist> after the value");
        if (!skipMisc())
            return false;
        if (m_at != m_text.size())
            return fail("text after </plist>");
        return true;
    }

private:
    struct Tag {
        std::string name;
        bool closing = false;
        bool empty = false;
    };

    // Keeps only the first message, which comes from the innermost step and is the most exact one.
    // Returning false lets callers write "return fail(...)".
    bool fail(const std::string& message)
    {
        if (m_error.message.empty()) {
            m_error.line = m_line;
            m_error.message = message;
        }
        return false;
    }

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_at, prefix.size()) == prefix; }

    // Every move goes through here, so that each newline is counted once, also those inside
    // comments, attribute values and CDATA. It stops at the end of the text if count is too large.
    void advance(size_t count)
    {
        for (size_t i = 0; i < count && m_at < m_text.size(); ++i)
            if (m_text[m_at++] == '\n')
                ++m_line;
    }

    // Moves past 'terminator'; false when the text ends first.
    bool skipPast(std::string_view terminator, const char* what)
    {
        // On failure the position stays put, so the error names the line where the unterminated
        // part was being read and not the last line of the text.
        size_t found = m_text.find(terminator, m_at);
        if (found == std::string_view::npos)
            return fail(std::string("unterminated ") + what);
        advance(found + terminator.size() - m_at);
        return true;
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]))
            advance(1);
    }

    // White space, comments, the XML declaration and the document type.
    bool skipMisc()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                if (!skipPast("?>", "processing instruction"))
                    return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->", "comment"))
                    return false;
            } else if (startsWith("<!DOCTYPE")) {
                size_t bracket = m_text.find('[', m_at), close = m_text.find('>', m_at);
                // A "[" before the first ">" opens an internal subset, whose declarations have ">"
                // of their own. Skipping to "]" first makes the next search find the ">" that ends
                // the document type.
                if (bracket != std::string_view::npos && bracket < close) {
                    if (!skipPast("]", "document type"))
                        return false;
                }
                if (!skipPast(">", "document type"))
                    return false;
            } else {
                return true;
            }
        }
    }

    bool readTag(Tag& tag)
    {
        if (m_at >= m_text.size())
            return fail("unexpected end of the text");
        if (m_text[m_at] != '<')
            return fail("expected an element");
        advance(1);
        // Clears what an earlier read may have left in the caller's tag, since the flags are only
        // ever set to true below.
        tag = Tag();
        if (m_at < m_text.size() && m_text[m_at] == '/') {
            tag.closing = true;
            advance(1);
        }
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '-' || m_text[m_at] == '_'))
            tag.name.push_back(m_text[m_at]), advance(1);
        if (tag.name.empty())
            return fail("expected an element name");
        // Attributes are skipped (plist's "version"); quoted values may hold ">".
        while (m_at < m_text.size() && m_text[m_at] != '>') {
            char c = m_text[m_at];
            if (c == '"' || c == '\'') {
                // The opening quote is passed first, or the search for the closing quote would
                // find it again. The view over c is valid because c lives until the end of this
                // pass of the loop.
                advance(1);
                if (!skipPast(std::string_view(&c, 1), "attribute value"))
                    return false;
                continue;
            }
            if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '>') {
                // Only the "/" is consumed here; the next pass sees the ">" and ends the loop. So
                // <true/> gives the name "true" with empty set, while a "/" elsewhere is skipped
                // like other attribute text.
                tag.empty = true;
                advance(1);
                continue;
            }
            if (c == '<')
                return fail("\"<\" inside <" + tag.name + ">");
            advance(1);
        }
        if (m_at >= m_text.size())
            return fail("unterminated <" + tag.name + ">");
        advance(1);
        // Refuses a tag that both closes and is empty, such as </a/>.
        if (tag.closing && tag.empty)
            return fail("malformed </" + tag.name + ">");
        return true;
    }

    // Character data up to the closing tag of 'name', entities and CDATA decoded.
    bool text(const std::string& name, std::string& out)
    {
        // The opening tag has been consumed already, and on success the closing tag is consumed
        // too. White space is kept as it stands; callers that don't want it use trimmed().
        out.clear();
        for (;;) {
            if (m_at >= m_text.size())
                return fail("unterminated <" + name + ">");
            if (startsWith("<![CDATA[")) {
                advance(9);
                size_t end = m_text.find("]]>", m_at);
                if (end == std::string_view::npos)
                    return fail("unterminated CDATA section");
                // The section's content is copied without decoding, so "&amp;" inside CDATA stays
                // five characters.
                out.append(m_text.substr(m_at, end - m_at));
                advance(end + 3 - m_at);
                continue;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->", "comment"))
                    return false;
                continue;
            }
            char c = m_text[m_at];
            if (c == '<') {
                Tag end;
                if (!readTag(end))
                    return false;
                // An element nested in character data ends up here as well, since its tag is not
                // the closing one that is expected.
                if (!end.closing || end.name != name)
                    return fail("expected </" + name + ">");
                return true;
            }
            if (c == '&') {
                if (!entity(out))
                    return false;
                continue;
            }
            out.push_back(c);
            advance(1);
        }
    }

    bool entity(std::string& out)
    {
        // The semicolon may be at most 12 characters after the "&", so a stray "&" in plain text
        // is reported instead of being matched with a semicolon far away. The longest usual
        // reference, "&#x10FFFF;", has it at 9.
        size_t semicolon = m_text.find(';', m_at);
        if (semicolon == std::string_view::npos || semicolon - m_at > 12)
            return fail("malformed entity");
        std::string_view name = m_text.substr(m_at + 1, semicolon - m_at - 1);
        static const struct { const char* name; char c; } kNamed[] = {
            { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' },
        };
        for (const auto& named : kNamed) {
            if (name == named.name) {
                out.push_back(named.c);
                advance(semicolon + 1 - m_at);
                return true;
            }
        }
        if (name.size() < 2 || name[0] != '#')
            return fail("unknown entity &" + std::string(name) + ";");
        bool hex = name[1] == 'x';
        std::string digits(name.substr(hex ? 2 : 1));
        char* end = nullptr;
        // strtoul reports an overflow only through errno and does not clear it on success, so it
        // is set to 0 beforehand.
        errno = 0;
        unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The test for empty digits must come first, because end is still null then. Zero, values
        // above 0x10FFFF and the surrogates 0xD800 to 0xDFFF are refused, so appendUTF8 gets only
        // codes that UTF-8 can carry.
        if (digits.empty() || *end || errno || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return fail("bad character reference &" + std::string(name) + ";");
        appendUTF8(out, uint32_t(code));
        advance(semicolon + 1 - m_at);
        return true;
    }

    // Picks one to four bytes by the size of the code: six bits go into each following byte, the
    // rest into the first. For 0x20AC the three-byte case gives E2 82 AC. The caller has checked
    // the range.
    static void appendUTF8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }

    static std::string trimmed(const std::string& text)
    {
        size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            return std::string();
        // The text has at least one other character at this point, so the second search cannot
        // fail.
        return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    }

    // Gathers six bits a character and writes three bytes for every four characters. White space
    // is skipped anywhere, and "=" is only counted: once one was seen, any further data character
    // is an error. Missing padding is accepted, so "TQ" decodes like "TQ==".
    bool decodeBase64(const std::string& text, std::string& out)
    {
        out.clear();
        uint32_t bits = 0;
        int count = 0, padding = 0;
        for (char c : text) {
            int value;
            if (c >= 'A' && c <= 'Z')
                value = c - 'A';
            else if (c >= 'a' && c <= 'z')
                value = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                value = c - '0' + 52;
            else if (c == '+')
                value = 62;
            else if (c == '/')
                value = 63;
            else if (c == '=') {
                ++padding;
                continue;
            } else if (std::strchr(" \t\r\n", c))
                continue;
            else
                return fail("bad character in <data>");
            if (padding)
                return fail("bad padding in <data>");
            bits = (bits << 6) | uint32_t(value);
            if (++count == 4) {
                out.push_back(char(bits >> 16));
                out.push_back(char(bits >> 8));
                out.push_back(char(bits));
                bits = 0;
                count = 0;
            }
        }
        // A single leftover character carries six bits, too few for a byte.
        if (count == 1 || padding > 2)
            return fail("bad length of <data>");
        // Two characters hold 12 bits, of which the low 4 are filler: "TQ==" gives 1232, and 1232
        // >> 4 is 77, "M".
        if (count == 2)
            out.push_back(char(bits >> 4));
        // Three characters hold 18 bits, of which the low 2 are filler: "TWE=" gives 79236, whose
        // shifts by 10 and 2 leave the bytes 77 and 97, "Ma".
        if (count == 3) {
            out.push_back(char(bits >> 10));
            out.push_back(char(bits >> 2));
        }
        return true;
    }

    // Takes an opening tag the caller has already read and consumes everything through its closing
    // tag. A closing tag in its place is an error, which also catches a <key> followed directly by
    // </dict>.
    bool value(const Tag& tag, PropertyValue& out, int depth)
    {
        using Kind = PropertyValue::Kind;
        if (tag.closing)
            return fail("unexpected </" + tag.name + ">");
        if (depth > kMaxDepth)
            return fail("values nested too deeply");
        out = PropertyValue();
        std::string body;
        if (tag.name == "true" || tag.name == "false") {
            out.kind = Kind::Boolean;
            out.boolean = tag.name == "true";
            // Both <true/> and <true> </true> are accepted; anything but white space between the
            // tags is not.
            if (!tag.empty && (!text(tag.name, body) || !trimmed(body).empty()))
                return fail("<" + tag.name + "> holds text");
            return true;
        }
        if (tag.name == "string" || tag.name == "date" || tag.name == "integer" || tag.name == "real" || tag.name == "data") {
            if (!tag.empty && !text(tag.name, body))
                return false;
            if (tag.name == "string") {
                // The kind needs no setting, as a fresh PropertyValue is a String. The text is not
                // trimmed, unlike that of dates and numbers.
                out.text = body;
                return true;
            }
            if (tag.name == "date") {
                out.kind = Kind::Date;
                // The date is kept as written; its form is not checked.
                out.text = trimmed(body);
                return true;
            }
            if (tag.name == "data") {
                out.kind = Kind::Data;
                return decodeBase64(body, out.text);
            }
            std::string number = trimmed(body);
            char* end = nullptr;
            errno = 0;
            if (tag.name == "integer") {
                out.kind = Kind::Integer;
                out.integer = number.empty() ? 0 : std::strtoll(number.c_str(), &end, 10);
                // An empty number must be tested first, since end is null then. *end catches
                // trailing characters, as in "12px", and errno a value outside 64 bits. <integer/>
                // is refused because its body is empty.
                if (number.empty() || *end || errno || std::strchr(" \t\r\n", number[0]))
                    return fail("bad <integer> \"" + number + "\"");
                return true;
            }
            out.kind = Kind::Real;
            out.real = number.empty() ? 0 : std::strtod(number.c_str(), &end);
            if (number.empty() || *end)
                return fail("bad <real> \"" + number + "\"");
            return true;
        }
        if (tag.name == "array") {
            out.kind = Kind::Array;
            if (tag.empty)
                return true;
            for (;;) {
                if (!skipMisc())
                    return false;
                Tag next;
                if (!readTag(next))
                    return false;
                if (next.closing && next.name == "array")
                    return true;
                // The element is added first and then filled in place. The nested call only grows
                // vectors inside that element, so the reference to it stays valid.
                out.items.emplace_back();
                if (!value(next, out.items.back(), depth + 1))
                    return false;
            }
        }
        if (tag.name == "dict") {
            out.kind = Kind::Dictionary;
            if (tag.empty)
                return true;
            for (;;) {
                if (!skipMisc())
                    return false;
                Tag key;
                if (!readTag(key))
                    return false;
                if (key.closing && key.name == "dict")
                    return true;
                // Keys and values must alternate, so after each finished entry the loop accepts
                // only <key> or </dict>.
                if (key.closing || key.name != "key")
                    return fail("expected <key> in <dict>, found <" + std::string(key.closing ? "/" : "") + key.name + ">");
                std::string name;
                if (!key.empty && !text("key", name))
                    return false;
                if (!skipMisc())
                    return false;
                Tag next;
                if (!readTag(next))
                    return false;
                PropertyValue entry;
                if (!value(next, entry, depth + 1))
                    return false;
                // Repeated keys are all stored in file order; find() settles which one counts.
                out.entries.push_back(PropertyEntry { std::move(name), std::move(entry) });
            }
        }
        return fail("unknown element <" + tag.name + ">");
    }

    std::string_view m_text;
    PropertyListError& m_error;
    size_t m_at = 0;
    int m_line = 1;
};

} // namespace

std::string describePropertyListError(const PropertyListError& error)
{
    // A line of 0 or less means that the error concerns the input as a whole.
    if (error.line <= 0)
        return error.message;
    return "line " + std::to_string(error.line) + ": " + error.message;
}

bool parsePropertyList(std::string_view bytes, PropertyValue& out, PropertyListError& error)
{
    // The old message must go, because the Reader keeps a message that is already there and would
    // drop the new one.
    error = PropertyListError();
    out = PropertyValue();
    // Tested before any XML reading; the line stays 0, so the message is printed without a line
    // number.
    if (bytes.substr(0, 6) == "bplist") {
        error.message = "a binary property list; convert it to XML (plistutil -f xml)";
        return false;
    }
    // A UTF-8 byte order mark is dropped, since the Reader would take it for text before the first
    // element.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    Reader reader(bytes, error);
    if (reader.document(out))
        return true;
    // The Reader fills the value as it goes, so a failure may leave a part of it; callers get an
    // empty value instead.
    out = PropertyValue();
    return false;
}

} // namespace shell
