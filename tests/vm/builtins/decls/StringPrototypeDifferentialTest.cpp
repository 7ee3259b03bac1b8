// String's prototype functions, called on receivers of every type with
// generated arguments (missing, undefined, null, NaN, huge, fractional,
// numeric texts, RegExps, "$" tokens) and non-ASCII and non-BMP subjects,
// against node. Rules under which the results differ on purpose are listed,
// with the reason, in string_prototype_differences.txt; each must still
// excuse a real difference, so the list cannot go stale.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include "tests/vm/core/natives/IntendedDifferences.h"
#include "tests/vm/core/natives/NativesTestSupport.h"
#include "tests/vm/core/natives/UnitsHex.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Runs the same generated calls of String's prototype functions in this VM and in node and
// compares the results as text. Generator builds a Case out of tokens, encode() makes it a line
// for the node script, and the fixture's answer() decodes the same tokens into atoms, makes the
// call and shows the result. Where the two texts differ, the named rules from differences() say
// whether the case may be excused. Tokens and result texts are the only things the two sides
// share, so valueOf() and show() have to keep to the format that string_prototype.js uses.
constexpr int kCases = 12000;
constexpr int kGreedyCases = 3000;   // collection work on every allocation is slow

// A case as the tokens both sides decode (see string_prototype.js).
struct Case {
    // The first letter of a token gives its kind. After it, s has code units in hex, n the bits of
    // a double, i a decimal integer and r a pattern with its flags; u, z, t, f, a and o stand
    // alone.
    std::string op, receiver;
    // Arguments left out at the end are absent here, which is a different case from an explicit u
    // token.
    std::vector<std::string> args;
};

std::string encode(const Case& c)
{
    // Single spaces separate the fields. That works because tokens contain none: texts and
    // patterns are written in hex.
    std::string line = c.op + " " + c.receiver;
    for (const auto& a : c.args)
        line += " " + a;
    return line;
}

// ---- Token predicates the rules use. ----

bool isText(const std::string& token) { return token[0] == 's'; }
bool isRegExpToken(const std::string& token) { return token[0] == 'r'; }
bool isUndefined(const std::string& token) { return token == "u"; }
bool isNullToken(const std::string& token) { return token == "z"; }
// For s tokens only: drops the kind letter and decodes the rest. The rules below call isText()
// before they come here.
std::u16string textOf(const std::string& token) { return unitsOfHex(token.substr(1)); }

// The argument at 'i', "missing" when not given.
std::string argAt(const Case& c, size_t i) { return i < c.args.size() ? c.args[i] : "missing"; }
// True for either half, so a well-formed pair counts too; hasLoneSurrogate() below tells pairs
// from single halves.
bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }
bool hasSurrogate(const std::u16string& units) { return std::any_of(units.begin(), units.end(), isSurrogate); }
// Complete pairs are stepped over as a whole, so a low half met by the loop has no high half
// before it. D83D DE00 gives false; DE00 alone, or D83D followed by 0061, gives true.
bool hasLoneSurrogate(const std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        bool nextLow = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (low || (high && !nextLow))
            return true;
        // Adds one more step after a high half, which is known at this point to have its low half
        // next. Without it that low half would be taken for a lone one.
        i += high;
    }
    return false;
}
// Missing and explicit undefined count as the same here. A rule that means only the explicit one
// compares argAt() with "u" instead.
bool isUndefinedArg(const Case& c, size_t i) { return i >= c.args.size() || isUndefined(c.args[i]); }

// Draws all cases from one random stream, so adding, removing or moving a pick() changes the cases
// that come after it. The value tables are mostly edge cases, mixed with plain values often enough
// that calls also succeed in the ordinary way.
class Generator {
public:
    explicit Generator(uint64_t seed) : m_random(seed) { }

    Case next()
    {
        static const char* const kOps[] = {
            "charAt", "charCodeAt", "concat", "indexOf", "lastIndexOf", "localeCompare", "match", "replace",
            "search", "slice", "split", "substr", "substring", "toLowerCase", "toUpperCase",
        };
        Case c;
        c.op = kOps[pick(std::size(kOps))];
        // Drawn before the receiver and the arguments, because receiver() returns this text and
        // piece() cuts searched texts out of it.
        m_subject = subject();
        c.receiver = receiver();
        std::vector<std::string> full = arguments(c.op);
        // Mostly every argument; sometimes trailing ones missing.
        size_t given = pick(4) ? full.size() : pick(uint32_t(full.size()) + 1);
        // Arguments can be missing only from the end. In one case of four the count is drawn from
        // 0 to full.size(), so the complete list can come up there as well.
        c.args.assign(full.begin(), full.begin() + given);
        return c;
    }

private:
    // Gives 0 to n - 1. n must not be 0 because of the modulo; callers pass constants, table sizes
    // or a size plus 1.
    uint32_t pick(size_t n) { return uint32_t(m_random() % n); }

    std::u16string subject()
    {
        static const char16_t* const kPieces[] = {
            u"a", u"b", u"A", u"B", u",", u"-", u"1", u"\u00E9", u"\u00C9", u"\u0416", u"\u00DF",
            u"\U00010428", u"\U0001F600", u"null", u"undefined",
        };
        // One subject in three draws from the whole table. The others use its first seven entries,
        // which are single ASCII characters, so the order of the table is part of the logic.
        bool wide = pick(3) == 0;
        std::u16string out;
        // Takes 0 to 8 pieces, so empty subjects occur. One piece can be several units long.
        for (uint32_t n = pick(9); n > 0; --n)
            out += kPieces[pick(wide ? std::size(kPieces) : 7)];
        return out;
    }

    static std::string text(const std::u16string& units) { return "s" + hexOf(units); }

    std::string piece()
    {
        // start may equal the size; the length is then pick(1), which is 0, and the piece is
        // empty. Offsets count code units, so a cut can fall inside a surrogate pair and leave a
        // lone half.
        size_t start = pick(m_subject.size() + 1);
        return text(m_subject.substr(start, pick(m_subject.size() - start + 1)));
    }

    // Passes the bits of the double and not a decimal text, so NaN, -0, infinity and fractions
    // such as 0.1 reach both sides without a conversion.
    static std::string number(double value) { return "n" + bitsOf(value); }

    std::string receiver()
    {
        static const char* const kOthers[] = { "u", "z", "t", "f", "a", "o", "i0", "i-7", "i1234" };
        static const double kNumbers[] = { NAN, -0.0, 1.5, -2.25, 1e21, 1e-7, 0.1, INFINITY };
        // Eight receivers in ten are the subject text. The rest are other kinds of value, which
        // the function has to convert or reject.
        switch (pick(10)) {
        case 0: return kOthers[pick(std::size(kOthers))];
        case 1: return number(kNumbers[pick(std::size(kNumbers))]);
        default: return text(m_subject);
        }
    }

    // Any kind of value where a Number is declared.
    std::string numberArgument()
    {
        // Includes values at and past the limits of int32 and uint32, where a conversion that
        // wraps differs from one that clamps: -4294967297 wraps to -1.
        static const double kSpecial[] = {
            NAN, INFINITY, -INFINITY, 0.0, -0.0, 0.5, -0.5, 0.99, -1, -1.5, 2.5, 1e10, -1e10,
            2147483647.0, -2147483648.0, 2147483648.0, 4294967296.0, -4294967297.0,
        };
        static const char* const kOthers[] = { "u", "z", "t", "f", "s0032", "s002000330020", "s0078", "s-", "s003100650031" };
        switch (pick(8)) {
        case 0: return number(kSpecial[pick(std::size(kSpecial))]);
        case 1: return kOthers[pick(std::size(kOthers))];
        // Quarters from -10 to 10.75, so fractions occur on both sides of zero.
        case 2: return number(int(pick(21)) - 10 + 0.25 * int(pick(4)));
        default: return "i" + std::to_string(int(pick(21)) - 10);
        }
    }

    // A searched text, a text pattern or a delimiter.
    std::string textArgument()
    {
        static const char* const kOthers[] = { "u", "z", "i1", "t", "s-", "s0028", "s0061002e" };
        // Four draws in six cut a piece out of the subject, and such a piece is found whenever the
        // receiver is the subject. A second, separate subject often is not.
        switch (pick(6)) {
        case 0: return kOthers[pick(std::size(kOthers))];
        case 1: return text(subject());
        default: return piece();
        }
    }

    std::string regexp()
    {
        // Patterns whose meaning PCRE and node share.
        static const char16_t* const kPatterns[] = {
            u"a", u"b+", u"a|b", u"(a)(b)?", u"(a|b)+", u"[a-c]{2}", u"(\\d+)", u"\u00E9", u"a*", u"x*", u"",
            u",", u"(,)", u"(-)(,)?", u"^a", u"a$", u"(a)|(b)", u"\\bb", u"null",
        };
        static const char* const kFlags[] = { "", "g", "i", "gi" };
        // The pattern is in hex, so the first slash in the token is the separator, even for a
        // pattern with slashes of its own.
        return "r" + hexOf(kPatterns[pick(std::size(kPatterns))]) + "/" + kFlags[pick(std::size(kFlags))];
    }

    std::string patternArgument() { return pick(2) ? regexp() : textArgument(); }

    std::string replacementArgument()
    {
        // No pattern in regexp() has more than two groups, so $3 names a group that does not exist
        // and $10 never means a tenth one. $2 can name a group that took no part in the match.
        static const char16_t* const kReplacements[] = {
            u"", u"x", u"$$", u"$&", u"$`", u"$'", u"[$1]", u"$2$1", u"$3", u"$0", u"$10", u"$", u"\u0416$&",
        };
        static const char* const kOthers[] = { "u", "z", "i7", "t" };
        if (pick(5) == 0)
            return kOthers[pick(std::size(kOthers))];
        return text(kReplacements[pick(std::size(kReplacements))]);
    }

    std::string limitArgument()
    {
        static const char* const kLimits[] = {
            "u", "z", "i0", "i1", "i2", "i3", "i-1", "s0032", "t",
        };
        // 4294967295 is the largest uint32; 4294967296 is one past it and becomes 0 under
        // ToUint32.
        static const double kNumbers[] = { 4294967295.0, 4294967296.0, 2.5, NAN, -0.5, 1e10 };
        return pick(4) ? kLimits[pick(std::size(kLimits))] : number(kNumbers[pick(std::size(kNumbers))]);
    }

    std::string anyArgument()
    {
        switch (pick(3)) {
        case 0: return numberArgument();
        case 1: return textArgument();
        default: return receiver();
        }
    }

    // The braces in the returns matter: the elements of an initializer list are evaluated from
    // left to right, so the first argument draws from the random stream before the second.
    std::vector<std::string> arguments(const std::string& op)
    {
        if (op == "charAt" || op == "charCodeAt")
            return {numberArgument()};
        if (op == "indexOf" || op == "lastIndexOf")
            return {textArgument(), numberArgument()};
        if (op == "slice" || op == "substr" || op == "substring")
            return {numberArgument(), numberArgument()};
        if (op == "localeCompare")
            return {pick(3) ? textArgument() : anyArgument()};
        if (op == "match" || op == "search")
            return {patternArgument()};
        if (op == "replace")
            return {patternArgument(), replacementArgument()};
        if (op == "split")
            return {patternArgument(), limitArgument()};
        if (op == "concat") {
            std::vector<std::string> out;
            // Takes 0 to 3 arguments of any kind; an empty list here is concat called with
            // nothing.
            for (uint32_t n = pick(4); n > 0; --n)
                out.push_back(anyArgument());
            return out;
        }
        // Reached by toLowerCase and toUpperCase, the only names in kOps without a branch above. A
        // name added there without a branch would also be called with no arguments.
        return {};
    }

    std::mt19937_64 m_random;
    std::u16string m_subject;
};

// Runs one case in the VM and holds the rules for accepted differences. Objects are built afresh
// from their tokens for each use, so the lastIndex of a RegExp is not carried from one case to the
// next.
class StringPrototypeDifferential : public BuiltinCoreTest {
protected:
    Atom valueOf(const std::string& token)
    {
        const std::string rest = token.substr(1);
        switch (token[0]) {
        case 's': return stringOf(core(), unitsOfHex(rest))->toAtom();
        case 'n': return num(std::bit_cast<double>(uint64_t(std::stoull(rest, nullptr, 16))));
        case 'i': return makeIntegerAtom(std::stoi(rest));
        case 'u': return kUndefinedAtom;
        case 'z': return kNullObjectAtom;
        case 't': return kTrueAtom;
        case 'f': return kFalseAtom;
        case 'a': return construct(BuiltinClassId::Array, {makeIntegerAtom(1), makeIntegerAtom(2)});
        case 'o': return construct(BuiltinClassId::Object, {});
        case 'r': {
            // The flags are passed even when they are empty. With the source as the only argument,
            // the constructor would look for slashes and flags inside it.
            size_t slash = rest.find('/');
            return construct(BuiltinClassId::RegExp, {stringOf(core(), unitsOfHex(rest.substr(0, slash)))->toAtom(),
                                                      str(rest.substr(slash + 1).c_str())});
        }
        }
        ADD_FAILURE() << "unknown token " << token;
        return kUndefinedAtom;
    }

    std::string show(const std::string& op, Atom result)
    {
        // Only the sign of localeCompare is compared, as the size of the number may differ between
        // engines: -3 and -1 both show as n-1.
        if (op == "localeCompare") {
            double d = core()->atomToNumber(result);
            return std::string("n") + (d > 0 ? "1" : d < 0 ? "-1" : "0");
        }
        if (isStringAtom(result))
            return "s" + hexOf(unitsOf(atomPointer<String>(result)));
        if (isNumberAtom(result))
            return "n" + utf8Of(core()->atomToString(result));
        if (isNullAtom(result))
            return "null";
        // What remains must be an array from match or split. Null has been dealt with above, so
        // the pointer taken below is a real object.
        if (!isObjectAtom(result))
            return "unexpected";
        auto* array = atomPointer<OxmObject>(result);
        uint32_t n = array->getLengthProperty();
        std::string out = std::to_string(n) + ":";
        for (uint32_t i = 0; i < n; ++i) {
            Atom e = array->getUintProperty(i);
            // An undefined element shows as u, which keeps a group that took no part apart from
            // one that matched an empty text. The count in front tells no elements from one empty
            // element.
            out += (i ? "," : "") + (e == kUndefinedAtom ? std::string("u") : hexOf(unitsOf(core()->atomToString(e))));
        }
        return out;
    }

    // String.prototype[op].call(receiver, args...) through the VM's call path.
    std::string answer(const Case& c)
    {
        try {
            // Looked up on the prototype object and not on the receiver, so null and undefined
            // receivers work too and the function gets its receiver unconverted.
            Atom function = get(builtinClass(BuiltinClassId::String)->prototype()->atom(), c.op.c_str());
            // Sized for the largest argument count. The span below covers only the arguments
            // given, so the function can tell a missing argument from an undefined one.
            std::array<Atom, kMaxArguments> args {};
            for (size_t i = 0; i < c.args.size(); ++i)
                args[i] = valueOf(c.args[i]);
            Atom self = valueOf(c.receiver);
            return show(c.op, callWithReceiver(function, self, std::span<const Atom>(args.data(), c.args.size())));
        } catch (const ScriptException&) {
            // An exception is shown by its class name alone, such as throw:TypeError. Messages and
            // error numbers are the VM's own and are not compared with node.
            Exception* e = core()->errors().pendingException();
            return std::string("throw:") + (e ? builtinClassName(BuiltinClassId(e->errorClassId())) : "?");
        }
    }

    // The Number a token converts to, 'fallback' for a missing argument.
    double numberAt(const Case& c, size_t i, double fallback)
    {
        return i < c.args.size() ? core()->atomToNumber(valueOf(c.args[i])) : fallback;
    }

    // The text a token converts to ("undefined" for a missing argument).
    std::u16string converted(const std::string& token)
    {
        return token == "missing" ? u"undefined" : unitsOf(core()->atomToString(valueOf(token)));
    }

    // Whether the RegExp token matches the empty string.
    bool matchesEmpty(const std::string& token)
    {
        if (!isRegExpToken(token))
            return false;
        // Takes the text between the r and the slash: with the slash at position 5 that is 4
        // characters from position 1. The flags are left out, since g and i do not change whether
        // an empty text matches.
        Atom re = construct(BuiltinClassId::RegExp, {stringOf(core(), unitsOfHex(token.substr(1, token.find('/') - 1)))->toAtom()});
        return !isNullAtom(callMethod(re, "exec", {core()->strings().emptyString()->toAtom()}));
    }

    using Differences = IntendedDifferences<Case>;

    // Each rule decides from the case and the two answers whether a difference may be excused.
    // Some are tied to exact answers; others look only at the function and its tokens and accept
    // any pair of results there, so a wider condition takes more cases out of the comparison.
    Differences differences()
    {
        // Wraps a check as a Rule that holds its own copy of the callable. Checks that capture
        // this use the fixture's helpers, so the list must not outlive the fixture.
        auto rule = [](auto&& check) -> Differences::Rule {
            return [check](const Case& c, const std::string& ours, const std::string& node) { return check(c, ours, node); };
        };
        return Differences("string_prototype_differences.txt", {
            { "null-or-undefined-receiver", rule([](const Case& c, const std::string&, const std::string& node) {
                  return (isUndefined(c.receiver) || isNullToken(c.receiver)) && node == "throw:TypeError";
              }) },
            { "undefined-pattern-is-text", rule([](const Case& c, const std::string&, const std::string&) {
                  return (c.op == "match" || c.op == "search" || c.op == "split") && isUndefinedArg(c, 0);
              }) },
            { "case-mapping-per-unit", rule([](const Case& c, const std::string&, const std::string&) {
                  if ((c.op != "toUpperCase" && c.op != "toLowerCase") || !isText(c.receiver))
                      return false;
                  const std::u16string units = textOf(c.receiver);
                  // Two grounds: a letter outside the BMP can be mapped only as a whole pair, and
                  // the upper case of U+00DF is two letters, which do not fit in one unit.
                  return hasSurrogate(units) || units.find(u'\u00DF') != std::u16string::npos;
              }) },
            { "substr-negative-length", rule([this](const Case& c, const std::string&, const std::string&) {
                  // Truncated first: -1.5 becomes -1 and is covered, while -0.5 becomes -0, which
                  // is not below 0. NaN compares false, and a missing length counts as 0.
                  return c.op == "substr" && std::trunc(numberAt(c, 1, 0)) < 0;
              }) },
            { "lastIndexOf-start-below-minus-one", rule([this](const Case& c, const std::string&, const std::string&) {
                  // The bound includes -1 itself, but -0.5 is not covered. NaN compares false here
                  // as well.
                  return c.op == "lastIndexOf" && numberAt(c, 1, 0) <= -1;
              }) },
            { "text-pattern-replacement-literal", rule([](const Case& c, const std::string&, const std::string&) {
                  // A missing argument reads as "missing", which is neither a RegExp nor a text
                  // token, so textOf() is not reached for it.
                  return c.op == "replace" && !isRegExpToken(argAt(c, 0)) && isText(argAt(c, 1))
                      && textOf(argAt(c, 1)).find(u'$') != std::u16string::npos;
              }) },
            { "split-empty-subject", rule([](const Case& c, const std::string& ours, const std::string& node) {
                  // Tied to the exact answers: one empty piece here, no pieces in node.
                  return c.op == "split" && c.receiver == "s-" && ours == "1:-" && node == "0:";
              }) },
            { "split-null-limit", rule([](const Case& c, const std::string&, const std::string&) {
                  return c.op == "split" && isNullToken(argAt(c, 1));
              }) },
            { "global-match-without-match", rule([](const Case& c, const std::string& ours, const std::string& node) {
                  const std::string pattern = argAt(c, 0);
                  // Searching from the slash on limits the test to the flags. The rule then asks
                  // for an empty array on this side and null in node.
                  return c.op == "match" && isRegExpToken(pattern) && pattern.find('g', pattern.find('/')) != std::string::npos
                      && ours == "0:" && node == "null";
              }) },
            { "explicit-undefined-number-argument", rule([](const Case& c, const std::string&, const std::string&) {
                  bool twoNumbers = c.op == "slice" || c.op == "substr" || c.op == "substring";
                  // Only an explicit u counts; a missing argument reads as "missing" and is not
                  // excused. In node an undefined end for slice means the end of the text.
                  return (twoNumbers && (argAt(c, 0) == "u" || argAt(c, 1) == "u"))
                      || (c.op == "lastIndexOf" && argAt(c, 1) == "u");
              }) },
            { "localeCompare-code-unit-order", rule([this](const Case& c, const std::string& ours, const std::string&) {
                  if (c.op != "localeCompare")
                      return false;
                  int order = converted(c.receiver).compare(converted(argAt(c, 0)));
                  // Works out the sign again from the converted texts, so an answer that does not
                  // follow code unit order is not excused. "B" (0042) against "a" (0061) must give
                  // n-1.
                  return ours == (order > 0 ? "n1" : order < 0 ? "n-1" : "n0");
              }) },
            { "invalid-pattern-never-matches", rule([](const Case& c, const std::string&, const std::string& node) {
                  return (c.op == "match" || c.op == "search") && isText(argAt(c, 0)) && node == "throw:SyntaxError";
              }) },
            { "pattern-text-with-lone-surrogate", rule([](const Case& c, const std::string&, const std::string&) {
                  return (c.op == "match" || c.op == "search") && isText(argAt(c, 0)) && hasLoneSurrogate(textOf(argAt(c, 0)));
              }) },
            { "stops-at-empty-match", rule([this](const Case& c, const std::string&, const std::string&) {
                  // For example a* and x* match an empty text and b+ does not. Text patterns give
                  // false in matchesEmpty() and are not covered.
                  return (c.op == "match" || c.op == "split") && matchesEmpty(argAt(c, 0));
              }) },
            { "regexp-steps-over-pairs", rule([](const Case& c, const std::string&, const std::string&) {
                  // match and search treat a text argument as a pattern, so it counts like a
                  // RegExp token for these two.
                  bool regexp = isRegExpToken(argAt(c, 0)) || ((c.op == "match" || c.op == "search") && isText(argAt(c, 0)));
                  return regexp && isText(c.receiver) && hasSurrogate(textOf(c.receiver));
              }) },
        });
    }
};

TEST_P(StringPrototypeDifferential, AgreesWithNode)
{
    if (!::qorex::testing::toolAvailable("node"))
        GTEST_SKIP() << "node is not installed";
    Differences list = differences();
    // The seed is fixed, so a failing case comes up again in the next run of the same build.
    Generator generator(20261218);
    // Both modes start from the same seed, so greedy mode begins with the same cases and stops
    // sooner.
    int count = GetParam() == KKgc::GCConfig::kModeGreedy ? kGreedyCases : kCases;
    list.expectGeneratedAgreeWithNode("string_prototype.js", generator, count, encode,
                                             [&](const Case& c) { return std::vector<std::string>{answer(c)}; });
}

QX_CORE_TEST_MODES(StringPrototypeDifferential);

} // namespace
} // namespace qorex::test
