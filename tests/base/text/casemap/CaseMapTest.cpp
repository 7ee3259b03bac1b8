#include "base/text/casemap/CaseMap.h"
#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace base;

namespace {

struct UnitRange {
    char16_t first;
    char16_t last;
};

constexpr bool inRanges(char16_t u, std::initializer_list<UnitRange> ranges)
{
    for (const UnitRange& r : ranges) {
        if (u >= r.first && u <= r.last)
            return true;
    }
    return false;
}

// The blocks the mapping covers; everywhere else units map to themselves.
// U+0345 (combining ypogegrammeni) is the one covered unit outside them.
constexpr std::initializer_list<UnitRange> kCoveredBlocks = {
    { 0x0000, 0x00FF },   // Latin-1
    { 0x0100, 0x024F },   // Latin Extended-A and -B
    { 0x0250, 0x02AF },   // IPA Extensions
    { 0x0345, 0x0345 },
    { 0x0370, 0x03FF },   // Greek and Coptic
    { 0x0400, 0x04FF },   // Cyrillic
    { 0x0530, 0x058F },   // Armenian
    { 0x10A0, 0x10FF },   // Georgian
    { 0x1E00, 0x1EFF },   // Latin Extended Additional
    { 0x1F00, 0x1FFF },   // Greek Extended
    { 0x2100, 0x218F },   // Letterlike Symbols, Number Forms
    { 0x2460, 0x24FF },   // Enclosed Alphanumerics
    { 0xFF00, 0xFFEF },   // Halfwidth and Fullwidth Forms
};

// Intended differences from Python's str.upper()/lower() (a recent Unicode
// version) inside the covered blocks. These units map to themselves here:
// their case partners came in later Unicode versions, or (U+00B5) the
// mapping leaves them alone on purpose.
constexpr std::initializer_list<UnitRange> kUnmappedUpper = {
    { 0x00B5, 0x00B5 },
    // Latin Extended-B
    { 0x0180, 0x0180 }, { 0x019A, 0x019A }, { 0x019E, 0x019E }, { 0x023C, 0x023C }, { 0x023F, 0x0240 },
    { 0x0242, 0x0242 }, { 0x0247, 0x0247 }, { 0x0249, 0x0249 }, { 0x024B, 0x024B }, { 0x024D, 0x024D },
    { 0x024F, 0x024F },
    // IPA
    { 0x0250, 0x0252 }, { 0x025C, 0x025C }, { 0x0261, 0x0261 }, { 0x0265, 0x0266 }, { 0x026A, 0x026C },
    { 0x0271, 0x0271 }, { 0x027D, 0x027D }, { 0x0282, 0x0282 }, { 0x0287, 0x0287 }, { 0x0289, 0x0289 },
    { 0x028C, 0x028C }, { 0x029D, 0x029E },
    // Greek and Coptic
    { 0x0371, 0x0371 }, { 0x0373, 0x0373 }, { 0x0377, 0x0377 }, { 0x037B, 0x037D }, { 0x03D7, 0x03D7 },
    { 0x03F3, 0x03F3 }, { 0x03F8, 0x03F8 }, { 0x03FB, 0x03FB },
    // Cyrillic
    { 0x04C6, 0x04C6 }, { 0x04CA, 0x04CA }, { 0x04CE, 0x04CF }, { 0x04FB, 0x04FB }, { 0x04FD, 0x04FD },
    { 0x04FF, 0x04FF },
    // Georgian small letters have no capitals here
    { 0x10D0, 0x10FA }, { 0x10FD, 0x10FF },
    // Latin Extended Additional, letterlike, number forms
    { 0x1EFB, 0x1EFB }, { 0x1EFD, 0x1EFD }, { 0x1EFF, 0x1EFF }, { 0x214E, 0x214E }, { 0x2184, 0x2184 },
};

constexpr std::initializer_list<UnitRange> kUnmappedLower = {
    // Latin Extended-B
    { 0x0220, 0x0220 }, { 0x023A, 0x023B }, { 0x023D, 0x023E }, { 0x0241, 0x0241 }, { 0x0243, 0x0246 },
    { 0x0248, 0x0248 }, { 0x024A, 0x024A }, { 0x024C, 0x024C }, { 0x024E, 0x024E },
    // Greek and Coptic
    { 0x0370, 0x0370 }, { 0x0372, 0x0372 }, { 0x0376, 0x0376 }, { 0x037F, 0x037F }, { 0x03CF, 0x03CF },
    { 0x03F7, 0x03F7 }, { 0x03F9, 0x03FA }, { 0x03FD, 0x03FF },
    // Cyrillic
    { 0x04C0, 0x04C0 }, { 0x04C5, 0x04C5 }, { 0x04C9, 0x04C9 }, { 0x04CD, 0x04CD }, { 0x04FA, 0x04FA },
    { 0x04FC, 0x04FC }, { 0x04FE, 0x04FE },
    // Georgian, Latin Extended Additional, letterlike, number forms
    { 0x10C7, 0x10C7 }, { 0x10CD, 0x10CD }, { 0x1E9E, 0x1E9E }, { 0x1EFA, 0x1EFA }, { 0x1EFC, 0x1EFC },
    { 0x1EFE, 0x1EFE }, { 0x2132, 0x2132 }, { 0x2183, 0x2183 },
};

// Intended differences with a mapping of their own: the older partners.
//   upper U+03F2 (lunate sigma) is U+03A3, not U+03F9;
//   lower U+10A0-U+10C5 (Georgian capitals) is U+10D0-U+10F5, not U+2D00-U+2D25.
char16_t ownUpper(char16_t u) { return u == 0x03F2 ? 0x03A3 : 0; }
char16_t ownLower(char16_t u) { return u >= 0x10A0 && u <= 0x10C5 ? static_cast<char16_t>(u + 48) : 0; }

constexpr int kLengthChanging = -1;

// Python's single-unit result for every BMP unit, or kLengthChanging.
struct Reference {
    std::vector<int> upper;
    std::vector<int> lower;
};

Reference loadPythonReference()
{
    static const char kScript[] =
        "import sys\n"
        "def m(s): return '%04X' % ord(s) if len(s) == 1 else '-'\n"
        "for u in range(0x10000):\n"
        "    c = chr(u)\n"
        "    sys.stdout.write('%04X %s %s\\n' % (u, m(c.upper()), m(c.lower())))\n";
    Reference reference;
    std::string command = QX_PYTHON3;
    command.append(" -c \"").append(kScript).append("\"");
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return reference;
    char line[64];
    while (fgets(line, sizeof line, pipe)) {
        unsigned unit;
        char upper[8];
        char lower[8];
        if (sscanf(line, "%x %7s %7s", &unit, upper, lower) != 3 || unit != reference.upper.size())
            break;
        auto parse = [](const char* text) { return text[0] == '-' ? kLengthChanging : static_cast<int>(strtol(text, nullptr, 16)); };
        reference.upper.push_back(parse(upper));
        reference.lower.push_back(parse(lower));
    }
    qx::test::closeToolOutput(pipe);
    return reference;
}

} // namespace

TEST(CaseMap, AgreesWithPythonInsideCoveredBlocks)
{
    Reference reference = loadPythonReference();
    ASSERT_EQ(reference.upper.size(), 0x10000u) << "python3 reference not read";

    struct Direction {
        const char* name;
        char16_t (*map)(char16_t);
        const std::vector<int>& python;
        std::initializer_list<UnitRange> unmapped;
        char16_t (*own)(char16_t);
    };
    const Direction directions[] = {
        { "upper", toUpperCaseUnit, reference.upper, kUnmappedUpper, ownUpper },
        { "lower", toLowerCaseUnit, reference.lower, kUnmappedLower, ownLower },
    };
    for (const Direction& d : directions) {
        int compared = 0;
        for (uint32_t i = 0; i < 0x10000; ++i) {
            char16_t u = static_cast<char16_t>(i);
            if (!inRanges(u, kCoveredBlocks))
                continue;
            int python = d.python[i];
            int ours = d.map(u);
            if (char16_t own = d.own(u)) {
                EXPECT_EQ(ours, own) << d.name << " " << std::hex << i;
                EXPECT_NE(python, own) << d.name << " " << std::hex << i << " no longer differs";
            } else if (inRanges(u, d.unmapped)) {
                EXPECT_EQ(ours, u) << d.name << " " << std::hex << i;
                EXPECT_NE(python, u) << d.name << " " << std::hex << i << " no longer differs";
            } else if (python != kLengthChanging) {
                EXPECT_EQ(ours, python) << d.name << " " << std::hex << i;
                ++compared;
            }
        }
        EXPECT_GT(compared, 2000) << d.name;
    }
}

TEST(CaseMap, OutsideCoveredBlocksUnitsMapToThemselves)
{
    for (uint32_t i = 0; i < 0x10000; ++i) {
        char16_t u = static_cast<char16_t>(i);
        if (inRanges(u, kCoveredBlocks))
            continue;
        EXPECT_EQ(toUpperCaseUnit(u), u) << std::hex << i;
        EXPECT_EQ(toLowerCaseUnit(u), u) << std::hex << i;
    }
}

TEST(CaseMap, Latin1StaysLatin1ExceptUpperCaseOfFF)
{
    for (char16_t u = 0; u <= 0xFE; ++u) {
        EXPECT_LE(toUpperCaseUnit(u), 0xFE) << int(u);
        EXPECT_LE(toLowerCaseUnit(u), 0xFE) << int(u);
    }
    EXPECT_EQ(toUpperCaseUnit(0xFF), 0x178);
    EXPECT_EQ(toLowerCaseUnit(0xFF), 0xFF);
}

// Units where the simple mapping is not what str.upper()/lower() give: the
// full mapping changes their length, or they are special cases.
struct UnitCase { char16_t unit; char16_t upper; char16_t lower; };
constexpr UnitCase kUnitCases[] = {
    { 0x00DF, 0x00DF, 0x00DF },   // sharp s: no single-unit capital
    { 0x00FF, 0x0178, 0x00FF },
    { 0x0130, 0x0130, 0x0069 },   // capital I with dot
    { 0x0131, 0x0049, 0x0131 },   // dotless i
    { 0x0149, 0x0149, 0x0149 },
    { 0x017F, 0x0053, 0x017F },   // long s
    { 0x01C5, 0x01C4, 0x01C6 },   // title-case digraphs
    { 0x01F2, 0x01F1, 0x01F3 },
    { 0x0345, 0x0399, 0x0345 },
    { 0x03C2, 0x03A3, 0x03C2 },   // final sigma
    { 0x03F4, 0x03F4, 0x03B8 },
    { 0x1F80, 0x1F88, 0x1F80 },   // Greek with ypogegrammeni
    { 0x1F88, 0x1F88, 0x1F80 },
    { 0x1FB3, 0x1FBC, 0x1FB3 },
    { 0x1FBC, 0x1FBC, 0x1FB3 },
    { 0x1FF3, 0x1FFC, 0x1FF3 },
    { 0x1FBE, 0x0399, 0x1FBE },
    { 0x2126, 0x2126, 0x03C9 },   // Ohm sign
    { 0x212A, 0x212A, 0x006B },   // Kelvin sign
    { 0x212B, 0x212B, 0x00E5 },   // Angstrom sign
    { 0xD800, 0xD800, 0xD800 },
    { 0xDFFF, 0xDFFF, 0xDFFF },
    { 0xFFFF, 0xFFFF, 0xFFFF },
};

TEST(CaseMap, SpecialUnits)
{
    for (const UnitCase& c : kUnitCases) {
        EXPECT_EQ(toUpperCaseUnit(c.unit), c.upper) << std::hex << int(c.unit);
        EXPECT_EQ(toLowerCaseUnit(c.unit), c.lower) << std::hex << int(c.unit);
    }
}
