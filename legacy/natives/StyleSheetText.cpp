/*
 * Reads style rules, font-family lists and hexadecimal colours from text, with no script heap
 * involved. For rules, a RuleReader moves one cursor through the text, alternating between a
 * selector group and its declaration block; the group is a list of indexes into the result, and
 * each declaration is written to every rule it names. A syntax error discards the whole result,
 * not just the rule at fault. The font and colour readers are separate and keep no state between
 * calls.
 */
#include "legacy/natives/StyleSheetText.h"

#include <algorithm>
#include <unordered_map>

namespace legacy::css {

namespace {

// The limit is per group, not per sheet: a seventeenth name before one "{" fails the whole parse.
constexpr size_t kMaxSelectors = 16;

bool isBlank(char c) { return isCssBlank(c); }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// The digit's value from 0 to 15, or -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Good for a single read(), which moves the rules out. It holds only a view, so the text must
// outlive the reader. m_pos never passes the end of the text, which keeps the substr calls in
// range.
class RuleReader {
public:
    RuleReader(std::string_view text, int32_t version) : m_text(text), m_version(version) { }

    std::optional<std::vector<StyleRule>> read()
    {
        while (!atEnd()) {
            std::vector<size_t> group;
            const Step step = selectors(group);
            if (step == Step::Error)
                return std::nullopt;
            if (step == Step::End)
                break;
            // Names in a group need commas between them: in "a b{" the group ends after "a", the
            // cursor stands on "b", and the parse fails.
            if (atEnd() || peek() != '{')
                return std::nullopt;
            ++m_pos;
            if (!declarations(group))
                return std::nullopt;
            // declarations() stops on the "}" without consuming it, or at the end of the text,
            // where there is nothing to step over.
            if (!atEnd() && peek() == '}')
                ++m_pos;
        }
        return std::move(m_rules);
    }

private:
    enum class Step { Error, End, Block };

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++m_pos;
    }
    // Blanks, then a comment and the blanks after it, again while blanks
    // follow a comment; a comment right after a comment is not skipped.
    void skipSpace()
    {
        for (;;) {
            skipBlanks();
            if (m_text.substr(m_pos, 2) != "/*")
                return;
            const size_t close = m_text.find("*/", m_pos + 2);
            m_pos = close == std::string_view::npos ? m_text.size() : close + 2;
            if (atEnd() || !isBlank(peek()))
                return;
        }
    }

    Step selectors(std::vector<size_t>& group)
    {
        for (;;) {
            skipSpace();
            const size_t start = m_pos;
            while (!atEnd() && !isBlank(peek()) && peek() != ',' && peek() != '{')
                ++m_pos;
            if (atEnd())
                return m_pos == start ? Step::End : Step::Error;
            if (group.size() == kMaxSelectors)
                return Step::Error;
            group.push_back(ruleFor(std::string(m_text.substr(start, m_pos - start))));
            skipSpace();
            if (atEnd() || peek() != ',')
                return Step::Block;
            ++m_pos;
        }
    }

    // A new, empty rule for 'selector' in the place its name first took.
    size_t ruleFor(std::string selector)
    {
        // The map stores positions, not pointers, because m_rules may reallocate as it grows. The
        // size passed is the index the new rule is about to take; for a known selector it is
        // ignored and the old index stays.
        auto [at, added] = m_index.try_emplace(selector, m_rules.size());
        if (added)
            m_rules.push_back(StyleRule { std::move(selector), {} });
        else
            m_rules[at->second].declarations.clear();
        return at->second;
    }

    bool declarations(const std::vector<size_t>& group)
    {
        for (;;) {
            // The end of the text also closes a block here: "p{a:b;" is accepted, while "p{a:b"
            // fails further down because its value has no terminator.
            if (atEnd() || peek() == '}')
                return true;
            if (m_version >= 8) {
                skipSpace();
                if (!atEnd() && peek() == '}')
                    return true;
            } else {
                skipBlanks();
            }
            if (atEnd())
                return false;
            const size_t nameStart = m_pos;
            while (!atEnd() && !isBlank(peek()) && peek() != ':')
                ++m_pos;
            const std::string name = camelCaseName(m_text.substr(nameStart, m_pos - nameStart));
            skipSpace();
            if (atEnd() || peek() != ':')
                return false;
            ++m_pos;
            skipSpace();
            const size_t valueStart = m_pos;
            while (!atEnd() && peek() != '\n' && peek() != '\r' && peek() != '}' && peek() != ';')
                ++m_pos;
            if (atEnd())
                return false;
            const std::string value(m_text.substr(valueStart, m_pos - valueStart));
            // A selector written twice in one group has its index here twice; the second pass just
            // stores the same value again.
            for (size_t rule : group)
                declare(m_rules[rule], name, value);
            // Only ";" is consumed here. A line end goes with the blanks below, and "}" stays for
            // the check at the top of the loop.
            if (peek() == ';')
                ++m_pos;
            skipSpace();
        }
    }

    static void declare(StyleRule& rule, const std::string& name, const std::string& value)
    {
        // A linear search keeps the declarations in first-seen order without a second index.
        for (auto& [existing, old] : rule.declarations) {
            if (existing == name) {
                old = value;
                return;
            }
        }
        rule.declarations.emplace_back(name, value);
    }

    std::string_view m_text;
    int32_t m_version;
    size_t m_pos = 0;
    std::vector<StyleRule> m_rules;
    std::unordered_map<std::string, size_t> m_index;
};

} // namespace

std::optional<std::vector<StyleRule>> parseStyleRules(std::string_view text, int32_t version)
{
    return RuleReader(text, version).read();
}

std::string camelCaseName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // The character after a "-" is taken without another look, so in "a--b" the second "-" is
        // copied as it is and the result is "a-b".
        if (name[i] == '-' && i + 1 < name.size())
            out += upperAscii(name[++i]);
        else
            out += name[i];
    }
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The result is either a literal or the argument's own view, so it is valid only as long as the
// caller's text.
std::string_view deviceFamilyName(std::string_view name)
{
    if (equalsIgnoringAsciiCase(name, "sans-serif"))
        return "_sans";
    if (equalsIgnoringAsciiCase(name, "serif"))
        return "_serif";
    if (equalsIgnoringAsciiCase(name, "mono"))
        return "_typewriter";
    return name;
}

std::string mapFontFamilies(std::string_view text)
{
    std::string out;
    // A flag and not a test for empty output, since an empty unquoted name still counts as an
    // entry: ",serif" gives ",_serif".
    bool first = true;
    auto append = [&out, &first](std::string_view name) {
        if (!first)
            out += ',';
        first = false;
        out += deviceFamilyName(name);
    };
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
    };
    for (;;) {
        skipBlanks();
        if (pos >= text.size())
            return out;
        if (text[pos] == '"') {
            const size_t start = ++pos;
            // With no closing quote, find returns npos and min turns it into the text's size, so
            // the name runs to the end.
            const size_t close = std::min(text.find('"', start), text.size());
            const std::string_view name = text.substr(start, close - start);
            pos = std::min(close + 1, text.size());
            skipBlanks();
            // Other text after the closing quote ends the list without this name: "serif, "Arial"
            // x, mono" gives "_serif".
            if (pos < text.size() && text[pos] != ',')
                return out;
            // An empty quoted name leaves no entry, not even a comma.
            if (!name.empty())
                append(name);
            if (pos < text.size())
                ++pos;
            continue;
        }
        const size_t comma = std::min(text.find(',', pos), text.size());
        // Blanks before the comma stay in the name and defeat the device font match: "serif ,mono"
        // gives "serif ,_typewriter".
        append(text.substr(pos, comma - pos));
        pos = std::min(comma + 1, text.size());
    }
}

std::optional<uint32_t> parseHexColor(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text.substr(1)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the earlier ones up four bits, so "#FF8000" ends as 0xFF8000. Six
        // digits fill 24 bits and cannot overflow.
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

} // namespace legacy::css
