// substr, substring, slice, charAt, charCodeAt, indexOf, lastIndexOf and
// split against node over generated 8- and 16-bit strings and index
// arguments of every kind (NaN, infinities, -0, fractions, values beyond
// 32 bits). The int forms are checked too wherever the arguments are ints.
// Rules under which the results differ on purpose are listed, with the
// reason, in string_natives_differences.txt; each must still excuse a real
// difference, so the list cannot go stale.

#include "vm/core/natives/StringClassNatives.h"
#include "vm/core/natives/StringNatives.h"
#include "vm/core/numbers/MathUtils.h"

#include "tests/vm/core/natives/IntendedDifferences.h"
#include "tests/vm/core/natives/NativesTestSupport.h"
#include "tests/vm/core/natives/UnitsHex.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Fewer under collection work on every allocation, which is slow.
constexpr int kCases = 40000;
// Must stay large enough for the listed rules to be seen. Empty text split by empty text is rare:
// one operation in 8, one length in 13, and a delimiter that is empty 5 times in 8, so about 4000
// / 8 / 13 * 5 / 8 = 24 cases.
constexpr int kGreedyCases = 4000;

struct Case {
    std::string op;
    std::u16string s, t;   // t: the searched text or the delimiter
    double a = 0, b = 0;
    // No limit is not the same as a limit of 0, which asks for no elements: it is sent as "u" and
    // becomes kNoSplitLimit in ourAnswers.
    std::optional<uint32_t> limit;
};

std::string encode(const Case& c)
{
    // The fields sent depend on the operation, and the script has to read them in the same order.
    // The generator fills in the other fields too, but they play no part in the case.
    if (c.op == "split")
        return c.op + " " + hexOf(c.s) + " " + hexOf(c.t) + " " + (c.limit ? std::to_string(*c.limit) : "u");
    if (c.op == "indexOf" || c.op == "lastIndexOf")
        return c.op + " " + hexOf(c.s) + " " + hexOf(c.t) + " " + bitsOf(c.a);
    if (c.op == "charAt" || c.op == "charCodeAt")
        return c.op + " " + hexOf(c.s) + " " + bitsOf(c.a);
    // What is left is substr, substring and slice, with two numbers each. Sending their bits keeps
    // NaN and -0.0 intact.
    return c.op + " " + hexOf(c.s) + " " + bitsOf(c.a) + " " + bitsOf(c.b);
}

class HexSink final : public SplitSink {
public:
    void add(uint32_t, String* element) override
    {
        // The old count decides on the comma, so the first element gets none. The units are copied
        // into the text at once, and no String is held after the call. The count in result() tells
        // an empty list from a list of one empty string.
        m_text += (m_count++ ? "," : "") + hexOf(unitsOf(element));
    }
    std::string result() const { return std::to_string(m_count) + ":" + m_text; }

private:
    std::string m_text;
    int m_count = 0;
};

// The answers of the Number forms and, where the arguments are ints, of the int forms.
std::vector<std::string> ourAnswers(OxmCore* core, const Case& c)
{
    String* s = stringOf(core, c.s);
    std::vector<std::string> out;
    auto text = [&](String* r) { out.push_back(hexOf(unitsOf(r))); };
    // Both numbers must be integral and in range: 2.5, NaN and 2147483648 rule the int forms out,
    // while -0.0 passes and acts as 0.
    bool ints = fitsInt32(c.a) && fitsInt32(c.b);
    auto ia = int32_t(c.a), ib = int32_t(c.b);
    if (c.op == "substr") {
        text(StringNatives::substr(core, s, c.a, c.b));
        if (ints)
            text(StringNatives::_substr(core, s, ia, ib));
    } else if (c.op == "substring") {
        text(StringNatives::substring(core, s, c.a, c.b));
        if (ints)
            text(StringNatives::_substring(core, s, ia, ib));
    } else if (c.op == "slice") {
        text(StringNatives::slice(core, s, c.a, c.b));
        if (ints)
            text(StringNatives::_slice(core, s, ia, ib));
    } else if (c.op == "charAt") {
        text(StringNatives::charAt(core, s, c.a));
    } else if (c.op == "charCodeAt") {
        double code = StringNatives::charCodeAt(s, c.a);
        // Outside the string the answer is NaN, which has no int value and so needs its own text.
        // A code unit is at most 65535 and fits an int.
        out.push_back(std::isnan(code) ? "NaN" : std::to_string(int(code)));
    } else if (c.op == "indexOf" || c.op == "lastIndexOf") {
        String* t = stringOf(core, c.t);
        bool last = c.op == "lastIndexOf";
        out.push_back(std::to_string(last ? StringNatives::lastIndexOf(s, t, c.a) : StringNatives::indexOf(s, t, c.a)));
        // Only the start index matters here; b is generated but not used by these operations, so
        // it must not hold back the int form.
        if (fitsInt32(c.a))
            out.push_back(std::to_string(last ? StringNatives::_lastIndexOf(s, t, ia) : StringNatives::_indexOf(s, t, ia)));
    } else {
        HexSink sink;
        StringClassNatives::_split(core, s, stringOf(core, c.t)->toAtom(),
                                   c.limit.value_or(StringClassNatives::kNoSplitLimit), sink);
        out.push_back(sink.result());
    }
    return out;
}

using Differences = IntendedDifferences<Case>;

Differences stringDifferences()
{
    return Differences("string_natives_differences.txt", {
        { "lastIndexOf-start-below-minus-one",
          [](const Case& c, const std::string&, const std::string&) { return c.op == "lastIndexOf" && c.a <= -1; } },
        { "substr-negative-length",
          [](const Case& c, const std::string&, const std::string&) {
              // Goes by the truncated length: -1.5 becomes -1 and is covered, -0.5 becomes 0 and
              // must agree with node.
              return c.op == "substr" && MathUtils::toInteger(c.b) < 0;
          } },
        { "split-empty-by-empty",
          [](const Case& c, const std::string&, const std::string&) {
              // Node gives no elements for this split. Both texts must be empty, so an empty
              // delimiter on other text still has to agree.
              return c.op == "split" && c.s.empty() && c.t.empty();
          } },
    });
}

class Generator {
public:
    explicit Generator(uint64_t seed) : m_random(seed) { }

    // One random stream feeds each choice, so adding, dropping or moving a draw changes the cases
    // that follow.
    Case next()
    {
        static const char* const kOps[] = { "substr", "substring", "slice", "charAt", "charCodeAt", "indexOf", "lastIndexOf", "split" };
        Case c;
        c.op = kOps[pick(8)];
        c.s = text(pick(13));
        // Half the time the searched text is cut from s, so that searches and splits find matches;
        // purely random text would often miss.
        c.t = pick(2) ? piece(c.s) : text(pick(4));
        c.a = number();
        c.b = number();
        static const uint32_t kLimits[] = { 0, 1, 2, 3, 5, 4294967295u };
        if (pick(3))
            c.limit = kLimits[pick(6)];
        return c;
    }

private:
    // n must not be 0. Callers with a length that may be 0 add 1 first, which also makes the upper
    // end reachable.
    uint32_t pick(uint32_t n) { return uint32_t(m_random() % n); }

    std::u16string text(uint32_t length)
    {
        static const char16_t kUnits[] = { u'a', u'b', u',', u'-', u'\u00E9', u'\u0416' };
        // The first five units fit in one byte and the sixth, U+0416, does not. About a third of
        // the texts may contain it, so both string widths are covered.
        bool wide = pick(3) == 0;
        std::u16string out;
        while (out.size() < length)
            out += kUnits[pick(wide ? 6 : 5)];
        return out;
    }

    std::u16string piece(const std::u16string& s)
    {
        // The start may equal the length: for "abc" and start 3 the count is pick(1), which is 0,
        // and the piece is empty. An empty s works the same way.
        size_t start = pick(uint32_t(s.size()) + 1);
        return s.substr(start, pick(uint32_t(s.size() - start) + 1));
    }

    double number()
    {
        static const double kSpecial[] = {
            NAN, INFINITY, -INFINITY, 0.0, -0.0, 0.5, -0.5, 0.99, -0.99, -1, -1.5, 2.5, 1e10, -1e10,
            2147483647.0, -2147483648.0, 2147483648.0, 4294967296.0, -4294967297.0, 2147483647.5,
        };
        // A quarter of the draws are special values, a quarter move in steps of 0.25, and half are
        // whole numbers from -14 to 14. Texts have at most 12 units, so indexes run past both
        // ends. The cast to int comes before the subtraction because 0 - 14 in uint32_t would wrap
        // to 4294967282.
        switch (pick(4)) {
        case 0: return kSpecial[pick(sizeof(kSpecial) / sizeof(kSpecial[0]))];
        case 1: return int(pick(29)) - 14 + 0.25 * int(pick(4));
        default: return int(pick(29)) - 14;
        }
    }

    std::mt19937_64 m_random;
};

using StringDifferential = CoreTest;

TEST_P(StringDifferential, AgreesWithNode)
{
    if (!::qorex::testing::toolAvailable("node"))
        GTEST_SKIP() << "node is not installed";
    // Built anew for each mode, so the counts start at zero and the listed rules must be seen in
    // the short greedy run as well.
    Differences differences = stringDifferences();
    Generator generator(20261217);
    int count = GetParam() == KKgc::GCConfig::kModeGreedy ? kGreedyCases : kCases;
    differences.expectGeneratedAgreeWithNode("string_natives.js", generator, count, encode,
                                             [&](const Case& c) { return ourAnswers(core(), c); });
}

QX_CORE_TEST_MODES(StringDifferential);

} // namespace
} // namespace qorex::test
