// The style sheet reader: a cursor over the bytes with the two ways of
// skipping (blanks only, or blanks and comments), the selector group, and
// the declarations of a block.

#include "text/classic/format/CssParser.h"

#include "legacy/natives/StyleSheetText.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

// Most names one group may list. The check runs before a name is stored, so a 17th name is an
// error and parseCss returns nullopt for the whole sheet.
constexpr size_t kMaxSelectors = 16;

using legacy::css::isCssBlank;

bool isBlank(char c) { return isCssBlank(c); }
// Changes A to Z only and ignores the locale, so the bytes of multi-byte characters pass through
// as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// One forward pass over the text, collecting rules in m_rules. A selector group is held as indices
// into m_rules, and block() writes each declaration to all of them. An error anywhere discards the
// whole sheet, including rules already read. The reader serves one call of rules(), which moves
// the result out.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) { }

    std::optional<std::vector<CssRule>> rules()
    {
        for (;;) {
            skipBlanksAndComments();
            if (atEnd())
                return std::move(m_rules);
            std::vector<size_t> group;
            const Step s = selectorGroup(group);
            if (s == Step::Error)
                return std::nullopt;
            if (s == Step::End)
                return std::move(m_rules);
            if (!block(group))
                return std::nullopt;
        }
    }

private:
    // Block means the "{" is consumed and block() must run next; End returns the rules gathered so
    // far, so names read before a trailing "," stay as rules without declarations.
    enum class Step { Error, End, Block };

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }
    bool atCommentStart() const { return m_pos + 1 < m_text.size() && m_text[m_pos] == '/' && m_text[m_pos + 1] == '*'; }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++m_pos;
    }
    // Past the comment starting here; an unterminated one runs to the end.
    void skipComment()
    {
        const size_t close = m_text.find("*/", m_pos + 2);
        m_pos = close == std::string_view::npos ? m_text.size() : close + 2;
    }
    void skipBlanksAndComments()
    {
        for (;;) {
            skipBlanks();
            if (!atCommentStart())
                return;
            skipComment();
        }
    }

    // The names before "{" (each given a fresh rule), the "{" consumed.
    Step selectorGroup(std::vector<size_t>& group)
    {
        for (;;) {
            skipBlanksAndComments();
            if (atEnd())
                return group.empty() ? Step::Error : Step::End;   // ends after ","
            const size_t start = m_pos;
            // Only a blank, "," or "{" ends a name, so a comment glued to it becomes part of the
            // name.
            while (!atEnd() && !isBlank(peek()) && peek() != ',' && peek() != '{')
                ++m_pos;
            if (m_pos == start || atEnd() || group.size() == kMaxSelectors)
                return Step::Error;
            group.push_back(startRule(m_text.substr(start, m_pos - start)));
            skipBlanksAndComments();
            // After a name only "," or "{" may follow: "p b {" is an error, not a nested selector.
            if (atEnd() || (peek() != ',' && peek() != '{'))
                return Step::Error;
            if (peek() == '{') {
                ++m_pos;
                return Step::Block;
            }
            ++m_pos;
        }
    }

    // Gives back an index because later push_backs may move the rules. A selector seen before,
    // compared in lower case, keeps its place but loses its earlier declarations: after "P
    // {color:red} p {size:2}" only size remains.
    size_t startRule(std::string_view name)
    {
        std::string selector(name);
        std::transform(selector.begin(), selector.end(), selector.begin(), lowerAscii);
        auto same = [&](const CssRule& r) { return r.selector == selector; };
        if (auto it = std::find_if(m_rules.begin(), m_rules.end(), same); it != m_rules.end()) {
            it->declarations.clear();
            return size_t(it - m_rules.begin());
        }
        m_rules.push_back({ std::move(selector), {} });
        return m_rules.size() - 1;
    }

    // The declarations up to and with "}" (which the end of the text may
    // stand for after a ";" or a line end).
    bool block(const std::vector<size_t>& group)
    {
        // Remembers the position after "{" because an empty block is accepted only with nothing
        // inside: "{}" passes and "{ }" fails, and likewise the text may end right at "{" but not
        // after blanks.
        const size_t open = m_pos;
        skipBlanks();
        if (atEnd())
            return m_pos == open;
        if (peek() == '}') {
            ++m_pos;
            return m_pos - 1 == open;
        }
        if (atCommentStart())
            return false;
        for (;;) {
            // The name runs to the ":", blanks and comments before it included.
            const size_t start = m_pos;
            while (!atEnd() && peek() != ':' && peek() != ';' && peek() != '}') {
                if (atCommentStart())
                    skipComment();
                else
                    ++m_pos;
            }
            // A name cut off by ";" or "}" is an error, so a doubled ";" after a declaration
            // rejects the sheet.
            if (atEnd() || peek() != ':')
                return false;
            const std::string name = legacy::css::camelCaseName(m_text.substr(start, m_pos - start));
            ++m_pos;
            skipBlanksAndComments();
            const size_t valueStart = m_pos;
            // A line end closes a value just as ";" does. Quotes and comments get no special
            // treatment here, and blanks before the end stay in the value: "red }" yields "red ".
            while (!atEnd() && peek() != ';' && peek() != '\n' && peek() != '\r' && peek() != '}')
                ++m_pos;
            if (atEnd())
                return false;
            const std::string value(m_text.substr(valueStart, m_pos - valueStart));
            if (peek() == ';')
                ++m_pos;
            for (size_t index : group)
                m_rules[index].declare(name, value);
            skipBlanksAndComments();
            if (atEnd())
                return true;
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::vector<CssRule> m_rules;
};

} // namespace

// A repeated name overwrites the value in place, so names stay unique and keep the order in which
// they first appeared.
void CssRule::declare(const std::string& name, const std::string& value)
{
    for (auto& [n, v] : declarations)
        if (n == name) {
            v = value;
            return;
        }
    declarations.emplace_back(name, value);
}

std::optional<std::vector<CssRule>> parseCss(std::string_view text) { return Reader(text).rules(); }

std::optional<std::string> parseCssFontFamily(std::string_view text)
{
    std::vector<std::string_view> items;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    };
    for (;;) {
        skipBlanks();
        if (pos >= text.size())
            break;
        if (text[pos] == '"') {
            // Without a closing quote the item runs to the end of the text; the clamps keep npos
            // out of the arithmetic below.
            const size_t close = std::min(text.find('"', pos + 1), text.size());
            const std::string_view item = text.substr(pos + 1, close - pos - 1);
            pos = std::min(close + 1, text.size());
            skipBlanks();
            // Leaving the loop here also ends the list: items before this one are kept, those
            // after it are never read.
            if (pos < text.size() && text[pos] != ',')
                break;   // a word after the quoted name: the item is dropped
            if (!item.empty())
                items.push_back(item);
            ++pos;
            continue;
        }
        // An unquoted item runs to the comma, inner and trailing blanks included; an empty one, as
        // in "a,,b", is skipped.
        const size_t comma = std::min(text.find(',', pos), text.size());
        if (comma > pos)
            items.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    if (items.empty())
        return std::nullopt;
    std::string out;
    for (std::string_view item : items) {
        if (!out.empty())
            out += ',';
        out += legacy::css::deviceFamilyName(item);
    }
    return out;
}

// Reads up to six hex digits as one number: "#FF0000" gives 0xFF0000, while "#F00" gives 0xF00
// with no digit doubled. Malformed text gives 0, which callers cannot tell from black.
uint32_t parseCssColor(std::string_view text)
{
    if (text.empty() || text[0] != '#')
        return 0;
    uint32_t value = 0;
    size_t i = 1;
    for (; i < text.size() && i <= 6; ++i) {
        const char c = lowerAscii(text[i]);
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            break;
        value = value * 16 + uint32_t(d);
    }
    // Only blanks may follow the digits, so a seventh digit or a stray letter turns the result
    // into 0.
    for (; i < text.size(); ++i)
        if (!isBlank(text[i]))
            return 0;
    return value;
}

} // namespace coreplayer::text
