/*
 * Compiles a pattern for each call, runs it over a byte range and reports matches as byte offsets
 * into the subject. regexMatch makes a single attempt, while regexSplit and regexReplaceAll share
 * forEachMatch, which walks the subject from match to match and lets a callback collect the text
 * in between. Both go through Compiled, which turns PCRE's return codes into the convention of
 * positive, 0 and negative.
 */
#include "player/core/regex/PlayerRegex.h"

#include "vm/builtins/regexp/MatchLimits.h"
#include "vm/core/pcre/PcreRegex.h"

#include <cstdarg>
#include <cstdio>
#include <pcre.h>

namespace coreplayer {

namespace {

// A null option string means no options, and unknown letters are skipped. UTF-8 mode is always on.
int optionBits(const char* options)
{
    int bits = PCRE_UTF8;
    for (const char* o = options; o && *o; ++o) {
        switch (*o) {
        case 'i': bits |= PCRE_CASELESS; break;
        case 'm': bits |= PCRE_MULTILINE; break;
        case 's': bits |= PCRE_DOTALL; break;
        case 'x': bits |= PCRE_EXTENDED; break;
        default: break;
        }
    }
    return bits;
}

// A compiled pattern and the match vector sized for its groups.
class Compiled {
public:
    bool compile(const std::string& pattern, const char* options)
    {
        const char* error = nullptr;
        int offset = 0;
        if (!m_regex.compile(pattern.data(), int32_t(pattern.size()), optionBits(options), &error, &offset))
            return false;
        int groups = 0;
        if (m_regex.info(PCRE_INFO_CAPTURECOUNT, &groups) != 0)
            return false;
        // PCRE wants three ints per group, counting the whole match as group 0: two for the
        // offsets and one as work space. A pattern with 2 groups gets 3 * (2 + 1) = 9 ints, of
        // which the first 6 hold offsets.
        m_vector.assign(size_t(3 * (groups + 1)), -1);
        return true;
    }
    // Pairs filled (> 0), 0 for none, negative on failure.
    int exec(std::string_view text, size_t start, int flags)
    {
        qorex::MatchLimits limits = qorex::MatchLimits::forCallingThread();
        int rc = m_regex.exec(text.data(), int32_t(text.size()), int32_t(start), flags, m_vector.data(),
            int(m_vector.size()), limits.matchCalls, limits.recursionDepth);
        // PCRE's own 0 means that the vector was too small, which must not be read as "no match",
        // so it becomes a failure.
        return rc == PCRE_ERROR_NOMATCH ? 0 : rc == 0 ? -1 : rc;
    }
    const std::vector<int>& vector() const { return m_vector; }
    int groupCount() const { return int(m_vector.size() / 3); }

private:
    qorex::PcreRegex m_regex;
    std::vector<int> m_vector;
};

// PCRE takes lengths and offsets as int, so longer subjects are turned away before the casts in
// exec.
constexpr size_t kMaxSubject = 0x7fffffff;

} // namespace

// The result is a view into the subject given to regexMatch, so that text must outlive the match.
std::string_view RegexMatch::group(int index) const
{
    size_t at = size_t(2 * index);
    if (index < 0 || at + 1 >= offsets.size() || offsets[at] < 0)
        return {};
    return subject.substr(size_t(offsets[at]), size_t(offsets[at + 1] - offsets[at]));
}

std::string regexFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    // The first vsnprintf only measures and uses up its argument list, so it works on a copy and
    // leaves the original for the second call.
    va_copy(copy, arguments);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // The extra byte is for the terminator vsnprintf writes; it is cut off again below.
        text.resize(size_t(n) + 1);
        vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(size_t(n));
    }
    va_end(arguments);
    return text;
}

int regexMatch(std::string_view text, const std::string& pattern, const char* options, RegexMatch* match)
{
    Compiled compiled;
    if (text.size() > kMaxSubject || !compiled.compile(pattern, options))
        return -1;
    int rc = compiled.exec(text, 0, 0);
    if (rc > 0 && match) {
        match->subject = text;
        const std::vector<int>& v = compiled.vector();
        match->offsets.assign(v.begin(), v.begin() + 2 * compiled.groupCount());
        // PCRE reports the highest group that took part plus one, so groups from rc on are marked
        // as absent. For "(a)|(b)" on "a", rc is 2 of 3 groups, and group 2 gets -1 for both
        // offsets.
        for (int i = rc; i < compiled.groupCount(); ++i)
            match->offsets[size_t(2 * i)] = match->offsets[size_t(2 * i + 1)] = -1;
    }
    return rc > 0 ? 1 : rc;
}

namespace {

// Calls 'each' with the range of every match; the count, or negative.
template<typename Each>
int forEachMatch(std::string_view text, const std::string& pattern, const char* options, Each&& each)
{
    Compiled compiled;
    if (text.size() > kMaxSubject || !compiled.compile(pattern, options))
        return -1;
    int count = 0;
    size_t start = 0;
    int flags = 0;
    while (start <= text.size()) {
        // The whole text is passed with a start offset, not a shortened view, so that anchors and
        // look-behind still see what precedes 'start'.
        int rc = compiled.exec(text, start, flags);
        if (rc < 0)
            return rc;
        if (rc == 0)
            break;
        size_t from = size_t(compiled.vector()[0]);
        size_t to = size_t(compiled.vector()[1]);
        each(from, to);
        ++count;
        // Restarting at the same place would find the same empty match forever. With "x*" on "axb"
        // the matches are 0-0, 1-2, 2-2 and 3-3, and the last one ends the loop.
        if (to == from) {
            // An empty match: step over one whole UTF-8 character.
            if (to >= text.size())
                break;
            size_t next = to + 1;
            while (next < text.size() && (uint8_t(text[next]) & 0xC0) == 0x80)
                ++next;
            start = next;
            flags = 0;
        } else {
            start = to;
        }
    }
    return count;
}

} // namespace

// There is one piece more than there are matches, and pieces may be empty: "a,b," split at ","
// gives "a", "b" and "". The pieces are views into 'text'. On failure they may hold those found so
// far.
int regexSplit(std::string_view text, const std::string& pattern, const char* options, std::vector<std::string_view>& pieces)
{
    pieces.clear();
    size_t last = 0;
    int rc = forEachMatch(text, pattern, options, [&](size_t from, size_t to) {
        pieces.push_back(text.substr(last, from - last));
        last = to;
    });
    if (rc < 0)
        return rc;
    pieces.push_back(text.substr(last));
    return int(pieces.size());
}

int regexReplaceAll(std::string_view text, const std::string& pattern, const char* options, std::string_view replacement,
    std::string& out)
{
    out.clear();
    size_t last = 0;
    int rc = forEachMatch(text, pattern, options, [&](size_t from, size_t to) {
        out.append(text.substr(last, from - last));
        // The replacement goes in literally; group references in it are not expanded.
        out.append(replacement);
        last = to;
    });
    if (rc < 0)
        return rc;
    out.append(text.substr(last));
    return rc;
}

std::string regexQuote(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * text.size());
    for (char c : text) {
        // Made unsigned so that bytes above 0x7F do not turn negative and index kHex out of range.
        uint8_t b = uint8_t(c);
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
        // Letters and digits must stay bare, because a backslash would give many of them a meaning
        // of their own, such as "\d". As an example, "a.b" followed by a line feed becomes
        // "a\.b\x0A".
        if (plain) {
            out.push_back(c);
        } else if (b >= ' ' && b <= '~') {
            out.push_back('\\');
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

} // namespace coreplayer
