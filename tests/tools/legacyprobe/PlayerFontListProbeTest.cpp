// TextField.getFontList on the headless player against `fc-list : family`
// (the same fontconfig set-up as the player's): every family once, sorted
// ignoring case.

#include "tests/support/ChildProcess.h"
#include "tools/legacyprobe/PlayerProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace legacyprobe {
namespace {

// Each face's first family name, without the hidden ones starting with ".".
std::vector<std::string> fontconfigFamiliesSortedIgnoringCase()
{
    // The set drops a family that several faces share and leaves the names in byte order, which
    // decides ties in the sort below.
    std::set<std::string> names;
    // No pipe gives an empty list, which the test's ASSERT_FALSE turns into a failure instead of a
    // comparison with nothing.
    std::FILE* pipe = qx::test::openToolOutput("fc-list : family", "r");
    if (!pipe)
        return {};
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        // A line can hold several names for one face: "Foo,Foo Light\n" is cut at the comma to
        // "Foo", and "Bar\n" at its newline to "Bar".
        name = name.substr(0, name.find_first_of(",\n"));
        if (!name.empty() && name[0] != '.')
            names.insert(name);
    }
    qx::test::closeToolOutput(pipe);
    std::vector<std::string> sorted(names.begin(), names.end());
    // Byte order would put "Zed" before "alpha". Names that differ only in case compare equal
    // here, and the stable sort keeps them as the set had them, "Arial" before "arial".
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        // The characters are taken as unsigned because std::tolower is undefined for negative
        // values, which UTF-8 bytes become where char is signed.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    });
    return sorted;
}

TEST(PlayerFontListProbe, TheFontListIsWhatFontconfigListsSortedIgnoringCase)
{
    const std::vector<std::string> expected = fontconfigFamiliesSortedIgnoringCase();
    ASSERT_FALSE(expected.empty()) << "fc-list listed nothing";
    ProbeOptions options;
    options.contentVersion = 8;
    const ProbeResult r = runPlayerProbeScript("fonts = call TextField.getFontList\nprint fonts\n", options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // "6 array N [a,b,...]"
    const size_t open = r.output.find('['), close = r.output.rfind(']');
    // Both brackets must be there and in order, or the length taken for substr below would wrap
    // around.
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos && open < close) << r.output;
    std::vector<std::string> listed;
    const std::string inside = r.output.substr(open + 1, close - open - 1);
    // For "a,b" the first pass takes "a" and moves to 2; then find returns npos, min makes it 3,
    // "b" is taken and from becomes 4, past the size, which ends the loop.
    for (size_t from = 0; from <= inside.size();) {
        const size_t comma = std::min(inside.find(',', from), inside.size());
        listed.push_back(inside.substr(from, comma - from));
        from = comma + 1;
    }
    EXPECT_EQ(listed, expected);
}

} // namespace
} // namespace legacyprobe
