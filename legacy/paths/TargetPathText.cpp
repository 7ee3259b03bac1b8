/*
 * Works on target paths as text, with no look at the clips they name. The tokenizer cuts a path
 * into names and carries its position and the dot-syntax switch from one call of next to the
 * following one. canonicalPathFromText drives it, letting each token either change the level or
 * edit the component list, and joins the outcome into one key. The remaining functions go the
 * other way, writing a path from a level and names, or find where a variable name splits.
 */
#include "legacy/paths/TargetPathText.h"

#include "base/text/strings/CStringUtils.h"

namespace legacy {

namespace {

bool sameText(std::string_view a, std::string_view b, bool caseSensitive)
{
    return caseSensitive ? a == b : base::equalsNoCaseASCII(a, b);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Not lax: an optional '-', digits with at most one '.', then the end or a
// '/' that ends the text.
bool hasLevelForm(std::string_view rest)
{
    // "12", "-1.5" and "3/" pass. "1.2.3" fails at its second '.', and "1/x" fails because the '/'
    // is not the last character.
    size_t at = !rest.empty() && rest[0] == '-' ? 1 : 0;
    bool dot = false;
    for (; at < rest.size(); ++at) {
        if (isDigit(rest[at]))
            continue;
        if (rest[at] == '.' && !dot) {
            dot = true;
            continue;
        }
        return rest[at] == '/' && at + 1 == rest.size();
    }
    return true;
}

} // namespace

TargetPathTokenizer::TargetPathTokenizer(std::string_view path, bool version4Code, bool colonIsOrdinary)
    : m_path(path)
    , m_dotSyntax(!version4Code && !(path.size() && path[0] == '/'))
    , m_colonIsOrdinary(colonIsOrdinary)
    , m_startsAtRoot(path.size() && path[0] == '/')
{
    if (m_startsAtRoot)
        m_at = 1;
}

bool TargetPathTokenizer::next(std::string& token)
{
    token.clear();
    if (m_at >= m_path.size())
        return false;
    // Leaving the loop by the length limit consumes no separator, so the next call goes on at the
    // very next character of the same name.
    while (m_at < m_path.size() && token.size() < kMaxTokenLength) {
        const char c = m_path[m_at];
        const bool hasNext = m_at + 1 < m_path.size();
        if (c == '/') {
            ++m_at;
            m_dotSyntax = false;
            break;
        }
        if (c == ':' && !m_colonIsOrdinary) {
            // The '/' stays unread here and ends the token on the following pass: "a:/b" gives
            // "a:" and then "b".
            if (hasNext && m_path[m_at + 1] == '/') {
                token += c;
                ++m_at;
                continue;
            }
            ++m_at;
            if (!hasNext)
                break;
            const char following = m_path[m_at++];
            if (!token.empty())
                break;
            token += following;
            continue;
        }
        if (c == '.' && m_dotSyntax) {
            ++m_at;
            // Only the first '.' is consumed here. With dot syntax now off, the second is taken as
            // an ordinary character, so "../x" gives ".." and then "x".
            if (hasNext && m_path[m_at] == '.') {
                token += c;
                m_dotSyntax = false;
                continue;
            }
            break;
        }
        token += c;
        ++m_at;
    }
    return true;
}

int32_t levelNumberFromName(std::string_view token, bool caseSensitive, bool lax)
{
    constexpr size_t kPrefixLength = 6;
    if (token.size() < kPrefixLength)
        return -1;
    const std::string_view prefix = token.substr(0, kPrefixLength);
    if (!sameText(prefix, "_zolvo", caseSensitive) && !sameText(prefix, "_level", caseSensitive))
        return -1;
    const std::string_view rest = token.substr(kPrefixLength);
    if (!lax && !hasLevelForm(rest))
        return -1;
    size_t at = 0;
    const bool negative = !rest.empty() && rest[0] == '-';
    at += negative;
    // Unsigned arithmetic makes an overlong number wrap instead of overflowing a signed one.
    // "_level12" gives 12, and "_level-3" gives -3, which callers testing for >= 0 take as no
    // level.
    uint32_t value = 0;
    for (; at < rest.size() && isDigit(rest[at]); ++at)
        value = value * 10 + uint32_t(rest[at] - '0');
    return int32_t(negative ? 0u - value : value);
}

void appendLevelName(std::string& out, int32_t level)
{
    if (level == kGlobalLevel) {
        out += "_global";
        return;
    }
    out += "_level";
    out += std::to_string(level);
}

size_t findPathSeparator(std::string_view name, bool version4Code, bool caseSensitive)
{
    if (!version4Code)
        return name.find_last_of(".:");
    // For version-4 code "a:b.scroll" splits at the '.', while "a:b.c" splits at the ':' because
    // ".c" is not one of the two special endings.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view tail = name.substr(dot);
        if (sameText(tail, ".scroll", caseSensitive) || sameText(tail, ".maxscroll", caseSensitive))
            return dot;
    }
    return name.rfind(':');
}

// From level 0 with components a and b, the path "../c" and the name "x" give "_level0/a/c:x":
// ".." drops b, c is appended, and the name follows the ':'.
std::string canonicalPathFromText(int32_t level, std::vector<std::string> components, std::string_view path,
    std::string_view name, bool version4Code, int32_t version, bool caseSensitive)
{
    TargetPathTokenizer tokens(path, version4Code);
    if (tokens.startsAtRoot())
        components.clear();
    std::string token;
    while (tokens.next(token)) {
        // The lax form lets "_level2abc" select level 2. A negative result falls through to the
        // tests below, so "_level-3" ends up as an ordinary component.
        const int32_t named = tokens.startsAtRoot() ? -1 : levelNumberFromName(token, caseSensitive, true);
        if (named >= 0) {
            level = named;
            components.clear();
        } else if (!version4Code && sameText(token, "_root", caseSensitive)) {
            components.clear();
        } else if (version >= 6 && sameText(token, "_global", caseSensitive)) {
            level = kGlobalLevel;
            components.clear();
        } else if (token == ".." || sameText(token, "_parent", caseSensitive)) {
            // Going up from the level's root is no error; the path stays at the root.
            if (!components.empty())
                components.pop_back();
        } else if (components.size() < kMaxPathComponents) {
            components.push_back(token);
        }
    }
    std::string text;
    appendLevelName(text, level);
    for (const std::string& component : components)
        text += '/' + component;
    text += ':';
    text += name;
    return text;
}

std::string targetPathText(std::optional<int32_t> stopLevel, const std::vector<std::optional<std::string>>& nodes,
    char separator)
{
    std::string text;
    // For one node "a", level 0 gives "/a" in slash form and "_level0.a" in dot form. Without a
    // stop level the dot form gives "_root.a".
    if (stopLevel && !(*stopLevel == 0 && separator == '/'))
        appendLevelName(text, *stopLevel);
    if (text.empty() && separator == '.' && !nodes.empty())
        text = "_root";
    for (const std::optional<std::string>& node : nodes) {
        text += separator;
        text += node ? *node : "?";
    }
    if (text.empty())
        text = separator == '.' ? "_root" : "/";
    return text;
}

std::string levelTargetPath(int32_t level, char separator)
{
    if (level == 0 && separator == '/')
        return "/";
    std::string text;
    appendLevelName(text, level);
    return text;
}

} // namespace legacy
