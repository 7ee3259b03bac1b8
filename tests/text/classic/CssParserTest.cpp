// The style sheet reader: a table of texts with what they give (or their
// rejection), the font list and colour readers, and generated sheets of
// the accepted subset read again by python3-tinycss2, which must find the
// same selectors and declaration values.

#include "text/classic/format/CssParser.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::text {
namespace {

// "sel{name=value;name=value}" per rule, or "null".
std::string show(const std::optional<std::vector<CssRule>>& rules)
{
    if (!rules)
        return "null";
    std::string out;
    for (const CssRule& r : *rules) {
        out += r.selector + "{";
        for (size_t i = 0; i < r.declarations.size(); ++i)
            out += (i ? ";" : "") + r.declarations[i].first + "=" + r.declarations[i].second;
        out += "}";
    }
    return out;
}

struct Case {
    const char* css;
    const char* rules;
};

TEST(CssParser, RulesSelectorsAndDeclarations)
{
    const Case cases[] = {
        // Values run to ";", a line end or "}" and keep their blanks.
        {"p { font-size: 12px; color: #FF0000 }", "p{fontSize=12px;color=#FF0000 }"},
        {"A, B { color: red }", "a{color=red }b{color=red }"},
        {"p{color:red\nfont-size:2}", "p{color=red;fontSize=2}"},
        {"p{background:url(a:b)}", "p{background=url(a:b)}"},
        {"p { text-align: left ; }", "p{textAlign=left }"},
        {"p{color:}", "p{color=}"},
        // A blank before the colon stays in the name.
        {"p { color : red }", "p{color =red }"},
        // "-" and the letter after it become one capital; a last "-" stays.
        {"p{-x-:1;margin--left:2;a-1:3}", "p{X-=1;margin-left=2;a1=3}"},
        // Blocks: empty is a style, blanks only are an error.
        {"p {}", "p{}"},
        {"p { }", "null"},
        {"p{\n}", "null"},
        {"p{ /* c */ color:red}", "null"},
        {"p{ color:red; /* c */ size:1 }", "p{color=red;size=1 }"},
        // The end of the text may stand for "}" after ";", a line end or "{".
        {"p { color: red;", "p{color=red}"},
        {"p { color: red\n", "p{color=red}"},
        {"p{", "p{}"},
        {"p{ ", "null"},
        {"p { color: red", "null"},
        {"p { color:", "null"},
        {"p { color", "null"},
        {"p{color red}", "null"},
        {"p{color:red;;}", "null"},
        // Selector groups.
        {"p span { color: red }", "null"},
        {"p", "null"},
        {"p ", "null"},
        {"a,", "a{}"},
        {",a{}", "null"},
        {"P.Big, .Note, A:Hover {}", "p.big{}.note{}a:hover{}"},
        {"/* x */ p /* y */ , q /* z */ { c: 1 } /* open", "p{c=1 }q{c=1 }"},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p{}", "a{}b{}c{}d{}e{}f{}g{}h{}i{}j{}k{}l{}m{}n{}o{}p{}"},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q{}", "null"},
        // A later rule replaces the whole style; a name declared twice keeps its last value.
        {"p { color: red } p { font-size: 9 }", "p{fontSize=9 }"},
        {"p { a: 1; b: 2; a: 3 }", "p{a=3 ;b=2}"},
        {"", ""},
        {" \t\n/* only a comment */ ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(parseCss(c.css)), c.rules) << c.css;
}

TEST(CssParser, FontListsAndColours)
{
    const std::pair<const char*, const char*> fonts[] = {
        {"Arial, sans-serif", "Arial,_sans"},
        {"SERIF, Mono, monospace", "_serif,_typewriter,monospace"},
        {"\"Times New Roman\", serif", "Times New Roman,_serif"},
        // A word after a quoted name ends the scan and drops that name.
        {"Arial, \"Times New\" Roman, Verdana", "Arial"},
        {"\"\", Arial", "Arial"},
        {"Arial ,Verdana", "Arial ,Verdana"},
        {"\"Open", "Open"},
        {"", nullptr},
        {" , ,", nullptr},
    };
    for (const auto& [in, out] : fonts) {
        const std::optional<std::string> got = parseCssFontFamily(in);
        EXPECT_EQ(got.value_or("(none)"), out ? out : "(none)") << in;
    }
    const std::pair<const char*, uint32_t> colours[] = {
        {"#FF0000 ", 0xFF0000}, {"#ff00aa\t\r\n", 0xFF00AA}, {"#F00", 0xF00}, {"#1234567", 0},
        {"FF0000", 0}, {"#", 0}, {"#GG", 0}, {"#12 x", 0}, {"", 0}, {" #FF0000", 0},
    };
    for (const auto& [in, out] : colours)
        EXPECT_EQ(parseCssColor(in), out) << in;
}

// ---- Generated sheets against tinycss2 ----

class SheetWriter {
public:
    explicit SheetWriter(uint32_t seed) : m_random(seed) { }

    std::string sheet()
    {
        std::string out = gap();
        std::set<std::string> used;
        const int rules = pick(1, 5);
        for (int r = 0; r < rules; ++r) {
            // Selectors are unique in a sheet: a repeated one replaces a
            // style here and adds a rule for the oracle.
            std::vector<std::string> group;
            for (int n = pick(1, 4); n > 0; --n) {
                std::string name = selector(), lower = name;
                for (char& ch : lower)
                    ch = char(std::tolower(static_cast<unsigned char>(ch)));
                if (used.insert(lower).second)
                    group.push_back(name);
            }
            if (group.empty())
                continue;
            for (size_t n = 0; n < group.size(); ++n)
                out += (n ? blanks() + "," + blanks() : "") + group[n];
            out += blanks() + "{";
            std::set<std::string> declared;
            std::string block;
            for (int d = pick(0, 4); d > 0; --d) {
                const std::string name = property();
                if (!declared.insert(name).second)
                    continue;
                block += (block.empty() ? blanks() : ";" + blanks()) + name + ":" + (pick(0, 1) ? " " : "") + value();
            }
            // A block of blanks alone is refused: an empty one has none.
            if (!block.empty() && pick(0, 1))
                block += ";" + blanks();
            out += block + "}" + gap();
        }
        return out;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    template <size_t N>
    const char* oneOf(const char* const (&list)[N]) { return list[pick(0, int(N) - 1)]; }
    std::string blanks() { return oneOf({"", " ", "  ", "\t", "\n", " \r\n "}); }
    std::string gap()
    {
        std::string out = blanks();
        if (pick(0, 3) == 0)
            out += "/* " + std::string(oneOf({"note", "a { b: c }", "x*y", ""})) + " */" + blanks();
        return out;
    }
    std::string selector()
    {
        std::string name = oneOf({"p", "a", "li", "span", "body", "h1", "Title", "em"});
        switch (pick(0, 3)) {
        case 1: name += std::string(".") + oneOf({"big", "Note", "x1"}); break;
        case 2: name += std::string(":") + oneOf({"hover", "link", "active"}); break;
        case 3: name = std::string(".") + oneOf({"Lead", "small", "q-2"}); break;
        default: break;
        }
        return name;
    }
    std::string property()
    {
        return oneOf({"font-size", "color", "font-family", "text-align", "margin-left", "letter-spacing", "kerning",
            "display", "x-custom-prop", "leading"});
    }
    std::string value()
    {
        switch (pick(0, 5)) {
        case 0: return std::to_string(pick(0, 72)) + oneOf({"px", "pt", "em", "%", ""});
        case 1: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%06X", unsigned(pick(0, 0xFFFFFF)));
            return hex;
        }
        case 2: return oneOf({"bold", "none", "left", "underline", "inline", "true"});
        case 3: return oneOf({"\"Times New Roman\", serif", "Arial, sans-serif", "\"DejaVu Sans\""});
        case 4: return oneOf({"1.5", "-2px", "0"});
        default: return oneOf({"url(a.png)", "rgb(1, 2, 3)"});
        }
    }

    std::mt19937 m_random;
};

std::string camelCase(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i)
        out += name[i] == '-' && i + 1 < name.size() ? char(std::toupper(static_cast<unsigned char>(name[++i]))) : name[i];
    return out;
}

TEST(CssParser, GeneratedSheetsAgreeWithTinycss2)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "css-oracle";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    constexpr int kSheets = 300;
    std::map<std::string, std::string> sheets;
    SheetWriter writer(151);
    for (int i = 0; i < kSheets; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.css", i);
        sheets[name] = writer.sheet();
        std::ofstream(folder / name, std::ios::binary) << sheets[name];
    }
    const std::string command = "/usr/bin/python3 " QX_CSS_ORACLE " " + folder.string();
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    ASSERT_EQ(qx::test::closeToolOutput(pipe), 0) << output;

    // The oracle's rules per sheet, turned into what the reader gives:
    // lower-cased selectors, declaration names in their script form.
    std::map<std::string, std::vector<CssRule>> expected;
    std::string current;
    std::vector<std::string> group;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        ASSERT_FALSE(fields.empty());
        ASSERT_NE(fields[0], "E") << current << ": " << line;
        if (fields[0] == "S") {
            current = fields.at(1);
            expected[current];
        } else if (fields[0] == "R") {
            group.assign(fields.begin() + 1, fields.end());
            for (std::string& s : group) {
                for (char& ch : s)
                    ch = char(std::tolower(static_cast<unsigned char>(ch)));
                expected[current].push_back({s, {}});
            }
        } else {
            auto& rules = expected[current];
            for (size_t k = rules.size() - group.size(); k < rules.size(); ++k)
                rules[k].declare(camelCase(fields.at(1)), fields.size() > 2 ? fields[2] : "");
        }
    }
    ASSERT_EQ(expected.size(), size_t(kSheets));
    for (const auto& [name, css] : sheets) {
        const std::optional<std::vector<CssRule>> got = parseCss(css);
        ASSERT_TRUE(got.has_value()) << name << ":\n" << css;
        // The reader keeps the value's blanks before a line end; the
        // oracle's are trimmed.
        std::vector<CssRule> trimmed = *got;
        for (CssRule& r : trimmed)
            for (auto& d : r.declarations)
                d.second.erase(d.second.find_last_not_of(" \t") + 1);
        EXPECT_EQ(show(trimmed), show(expected[name])) << name << ":\n" << css;
    }
}

} // namespace
} // namespace coreplayer::text
