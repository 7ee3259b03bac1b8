#pragma once
// The player's regular-expression routines over PCRE (UTF-8 subjects), for
// its own checks of outside text. Patterns are printf-style formats filled
// before compiling; options are letters: "i" caseless, "m" multi-line, "s"
// dot matches line ends, "x" extended (white space in the pattern ignored).
// Every match runs under limits on the matcher's calls and recursion, so a
// subject never overflows the stack; a limit hit is a failure.
//
// Results: a count (0 none), or a negative value when the pattern does not
// compile or the match fails (including a subject that is not UTF-8).

#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

// The byte ranges of the groups of one match (group 0 the whole match).
struct RegexMatch {
    std::vector<int> offsets;   // pairs; -1 for a group that did not take part
    std::string_view subject;

    // The text of a group; empty when it did not take part.
    std::string_view group(int index) const;
    int start() const { return offsets.empty() ? -1 : offsets[0]; }
};

// A pattern text from a format and its arguments.
std::string regexFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 1 when the pattern matches somewhere in 'text' (the first match goes to
// 'match' when given), 0 when not, negative on failure.
int regexMatch(std::string_view text, const std::string& pattern, const char* options, RegexMatch* match = nullptr);

// The pieces of 'text' between the matches (an empty match advances one
// byte): the number of pieces, negative on failure.
int regexSplit(std::string_view text, const std::string& pattern, const char* options, std::vector<std::string_view>& pieces);

// Every match replaced by 'replacement': the number of replacements,
// negative on failure (then 'out' is unspecified).
int regexReplaceAll(std::string_view text, const std::string& pattern, const char* options, std::string_view replacement,
    std::string& out);

// 'text' for use inside a pattern: every character but ASCII letters, digits
// and '_' gets a backslash; characters outside ' '..'~' become "\x" and two
// hexadecimal digits.
std::string regexQuote(std::string_view text);

} // namespace coreplayer
