#pragma once
// The locale layer's data: the token rules of the identifier parser, the
// likely script and region of 240 languages, the script of a language in a
// region and the region of a language in a script (the exceptions to the
// language's own row), and the scripts that do not run left to right.

#include <cstddef>
#include <cstdint>
#include <span>

namespace services::globalization {

enum class TokenAction : uint8_t { Language, Script, Region, Variant, KeywordName, KeywordValue };

// A rule applies to a token when the parser's state is at most maxState and
// the separator, the length range and both character classes match (the
// other classes exactly: a one-character token, with none, matches no rule).
struct TokenRule {
    uint8_t maxState;
    char separator;   // 0: the identifier's start
    uint8_t minLength;
    uint8_t maxLength;
    uint8_t firstClass;
    uint8_t otherClasses;
    TokenAction action;
    uint8_t nextState;
};

struct LikelySubtags {
    const char* language;
    const char* script;
    const char* region;   // "" when the language has no likely region
};

// A key ("zh_TW", "zh_Hant") and what it gives.
struct LikelyException {
    const char* key;
    const char* value;
};

struct ScriptDirection {
    const char* script;
    int32_t direction;
};

std::span<const TokenRule> localeTokenRules();
std::span<const LikelySubtags> likelySubtags();
std::span<const LikelyException> likelyScriptByRegion();
std::span<const LikelyException> likelyRegionByScript();
std::span<const ScriptDirection> scriptDirections();

// The language's row, or null (an exact match).
const LikelySubtags* findLikelySubtags(const char* language);
// The value for 'key', or null.
const char* findLikelyException(std::span<const LikelyException> table, const char* key);

} // namespace services::globalization
