// ToInt32, ToNumber, ToBoolean, ==, === and < against node over about 10^5
// generated pairs of numbers (integer atoms and boxes), numeric and other
// strings, booleans, null and undefined. Texts whose ToNumber differs on
// purpose are listed, with the reason, in atom_operations_differences.txt;
// pairs that touch them compare only what does not depend on that ToNumber.

#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include "tests/vm/core/natives/UnitsHex.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Also the length of the rooted atom array, so the pool must never grow past it.
constexpr int kPoolSize = 2000;
constexpr int kPairs = 100000;

// Collects the hex form of each listed text. A file that cannot be opened yields an empty set, and
// then every pair is compared in full.
std::set<std::string> intendedDifferences()
{
    std::set<std::string> texts;
    std::ifstream in(std::string(QX_ATOMS_TEST_DIR) + "/atom_operations_differences.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // "3132 reason" gives "3132". A line without a space is taken whole, because find returns
        // npos.
        texts.insert(line.substr(0, line.find(' ')));   // hex of the text, then the reason
    }
    return texts;
}

// Values of the pool: how node reads them and what the core makes of them.
struct PoolValue {
    // A type prefix and a payload: "n:" with the 16 hex digits of a double's bits, "s:" with the
    // hex bytes of a text, "b:0" or "b:1", or a bare "null" or "undef". Hex keeps tabs and line
    // breaks inside a text from splitting the input lines.
    std::string encoded;
    bool differs = false;   // a listed text
};

class AtomDifferential : public CoreTest {
protected:
    // The atoms live in root memory because the strings and boxes they refer to must outlast the
    // building of the whole pool.
    void SetUp() override { m_atoms = static_cast<Atom*>(gc()->allocRootMemory(sizeof(Atom) * kPoolSize)); }
    void TearDown() override
    {
        gc()->freeRootMemory(m_atoms);
        CoreTest::TearDown();
    }

    // With 'boxed' set, even a value that fits an integer atom is stored as a double box, so both
    // representations of one number are tested. Sending the bits rather than decimal text keeps -0
    // and the exact value.
    void addNumber(double value, bool boxed)
    {
        char bits[17];
        std::snprintf(bits, sizeof(bits), "%016" PRIx64, std::bit_cast<uint64_t>(value));
        add(std::string("n:") + bits, boxed ? boxDouble(gc(), value) : core()->doubleToAtom(value));
    }
    void addString(const std::string& text)
    {
        m_values.push_back({ "s:" + ::qorex::testing::hexBytes(text), m_differences.count(::qorex::testing::hexBytes(text)) != 0 });
        m_atoms[m_count++] = core()->strings().newStringUTF8(text.c_str(), int32_t(text.size()))->toAtom();
    }
    // m_values and m_atoms are parallel: entry i of one describes entry i of the other, so both
    // must be extended together.
    void add(const std::string& encoded, Atom atom)
    {
        m_values.push_back({ encoded });
        m_atoms[m_count++] = atom;
    }

    // Fills the pool with the fixed edge cases first and random values after them; AgreesWithNode
    // relies on that order to pick edge cases more often. The fixed part has 28 numbers in two
    // forms, 45 texts and 5 other atoms, 106 entries in all.
    void buildPool(std::mt19937_64& random)
    {
        const double fixedNumbers[] = {
            0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.5, -1.9, 268435455.0, 268435456.0, -268435456.0, -268435457.0,
            2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0, 4294967296.0, 4294967296.5,
            1e20, -1e20, 1e21, 9007199254740993.0, 1.7976931348623157e308, 5e-324, INFINITY, -INFINITY, NAN,
        };
        for (double d : fixedNumbers) {
            addNumber(d, false);
            addNumber(d, true);
        }
        const char* fixedTexts[] = {
            "", " ", "0", "-0", "+0", "1", "abc", "1e", "1e3", "1E3", ".5", "5.", "0x1F", "0X1f", "-0x10", "0x",
            "Infinity", "-Infinity", "+Infinity", "infinity", " \t\n12\r ", "00012", "1_0", "0b1", "0o7", "1.2.3",
            "4294967296.5", "1e400", "-1e400", "5e-324", "2147483648", "\xC2\xA0" "12", "12\xE2\x80\xA8", "\xEF\xBB\xBF" "3",
            "true", "null", "undefined", "NaN", "\xC3\xA9", "\xE2\x82\xAC", "a", "ab", "b", "10", "9",
        };
        for (const char* text : fixedTexts)
            addString(text);
        add("b:0", kFalseAtom);
        add("b:1", kTrueAtom);
        add("null", kNullObjectAtom);
        // Both null atoms are encoded alike, since JavaScript has a single null, and so must
        // behave the same.
        add("null", kNullStringAtom);
        add("undef", kUndefinedAtom);
        std::uniform_int_distribution<int> kind(0, 9);
        char text[64];
        while (m_count < kPoolSize) {
            uint64_t r = random();
            switch (kind(random)) {
            // Any bit pattern at all, so NaNs, infinities and subnormals can occur; the lowest bit
            // decides on boxing.
            case 0: addNumber(std::bit_cast<double>(r), r & 1); break;
            // Shifting by 30 leaves a signed 34-bit integer, often outside the int32 range, which
            // makes ToInt32 wrap.
            case 1: addNumber(double(int64_t(r) >> 30), r & 1); break;
            // The top two bits add 0, 0.25, 0.5 or 0.75 to an int32 value.
            case 2: addNumber(double(int32_t(r)) + (r >> 62) * 0.25, false); break;
            // The top five bits give a shift of 0 to 31, which spreads the integers over all
            // magnitudes instead of mostly large ones.
            case 3: addNumber(double(int32_t(r) >> (r >> 59)), false); break;
            case 4:
                // At most 15 digits and a power of ten within 22: where the parse is exact.
                std::snprintf(text, sizeof(text), "%" PRId64 "e%d", int64_t(r >> 14) >> (r % 50), int(r % 45) - 22);
                addString(text);
                break;
            case 5:
                std::snprintf(text, sizeof(text), "%" PRId64, int64_t(r) >> (r & 63));
                addString(text);
                break;
            case 6:
                // Hex digits with a trailing and sometimes a leading space, so trimming and the
                // prefix are parsed together.
                std::snprintf(text, sizeof(text), "%s0x%" PRIX64 " ", (r & 1) ? " " : "", r >> (r & 63));
                addString(text);
                break;
            case 7:
                std::snprintf(text, sizeof(text), "%.*f", int(r % 8), double(int32_t(r)) / 1000.0);
                addString(text);
                break;
            case 8:
                // The last factor is 0 to 15. When it is 0 the text is a zero, "-0.000e+00" if the
                // integer was negative.
                std::snprintf(text, sizeof(text), "%.3e", double(int32_t(r)) * 1e-3 * double(r >> 60));
                addString(text);
                break;
            default: {
                std::string word;
                // The loop includes i = 0, so words have one to five letters.
                for (int i = int(r % 5); i >= 0; --i)
                    word += char('a' + (r >> (8 * i)) % 26);
                addString(word);
            }
            }
        }
    }

    std::set<std::string> m_differences = intendedDifferences();
    std::vector<PoolValue> m_values;
    Atom* m_atoms = nullptr;
    int m_count = 0;
};

TEST_P(AtomDifferential, AgreesWithNode)
{
    if (!testing::toolAvailable("node"))
        GTEST_SKIP() << "node is not installed";
    // A fixed seed repeats the same pool and pairs on each run with the same standard library; the
    // distributions may draw differently in another one.
    std::mt19937_64 random(20261216);
    buildPool(random);
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::string> input;
    std::uniform_int_distribution<int> pick(0, kPoolSize - 1);
    for (int i = 0; i < kPairs; ++i) {
        // One pair in four takes its right side from the first 120 entries, that is the 106 fixed
        // ones and 14 random ones. Uniform picks from 2000 would seldom reach them.
        int a = pick(random), b = (i % 4 == 0) ? pick(random) % 120 : pick(random);
        pairs.emplace_back(a, b);
        input.push_back(m_values[a].encoded + "\t" + m_values[b].encoded);
    }
    // One node process answers all pairs, one line of six fields for each, in input order; the
    // size check below guards that pairing.
    auto lines = testing::runTool("node " + std::string(QX_ATOMS_TEST_DIR) + "/atom_operations.js", input);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), pairs.size());
    int mismatches = 0, compared = 0;
    // The limit is tested between pairs, so a broken conversion ends the run after about 20
    // failures instead of flooding the log.
    for (size_t i = 0; i < pairs.size() && mismatches < 20; ++i) {
        auto [ia, ib] = pairs[i];
        Atom a = m_atoms[ia], b = m_atoms[ib];
        std::istringstream expected((*lines)[i]);
        std::string int32, number, boolean, loose, strict, less;
        expected >> int32 >> number >> boolean >> loose >> strict >> less;
        Atom lt = core()->compareLessThan(a, b);
        // The comparison has three outcomes: undefined, written "u", is the result when an operand
        // converts to NaN.
        std::string ourLess = lt == kTrueAtom ? "t" : lt == kFalseAtom ? "f" : "u";
        bool skipNumbers = m_values[ia].differs || m_values[ib].differs;
        std::ostringstream ours;
        ours << core()->atomToInt32(a) << ' ' << bitsOrNan(core()->atomToNumber(a)) << ' ' << core()->atomToBoolean(a) << ' '
             << (core()->equals(a, b) == kTrueAtom) << ' ' << (core()->strictEquals(a, b) == kTrueAtom) << ' ' << ourLess;
        std::istringstream got(ours.str());
        std::string g[6];
        for (auto& field : g)
            got >> field;
        const std::string want[6] = { int32, number, boolean, loose, strict, less };
        for (int k = 0; k < 6; ++k) {
            // Fields 0, 1, 3 and 5 are ToInt32, ToNumber, == and <, which may convert a text to a
            // number. ToBoolean looks only at whether a text is empty, and === never converts, so
            // fields 2 and 4 are compared even for listed texts.
            bool dependsOnText = k == 0 || k == 1 || k == 3 || k == 5;
            if (skipNumbers && dependsOnText)
                continue;
            ++compared;
            if (g[k] != want[k]) {
                ++mismatches;
                ADD_FAILURE() << "pair " << m_values[ia].encoded << " , " << m_values[ib].encoded << " field " << k
                              << ": node " << want[k] << ", core " << g[k];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // 100000 pairs give at most 600000 comparisons, and a pair with a listed text loses four.
    // Demanding more than 500000 allows fewer than 25000 such pairs, so a growing list cannot
    // quietly hollow out the test.
    EXPECT_GT(compared, kPairs * 5);
}

QX_CORE_TEST_MODES(AtomDifferential);

} // namespace
} // namespace qorex::test
