// The header builder on its own: the reserved names give way to a filter,
// and the simple-header test of navigation.

#include "net/script/headers/CustomRequestHeaders.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

TEST(CustomRequestHeaders, AFilterAloneDecidesAndSilentModeDrops)
{
    // Three kinds of name: a reserved one, an ordinary one, and one with a space in it, which is
    // not a valid header name.
    const std::vector<std::pair<std::string, std::string>> pairs {{"Referer", "r"}, {"X-A", "1"}, {"Bad Name", "2"}};
    // In strict mode, without a filter, the reserved name is reported in `refused`. "Bad Name"
    // comes later in the list and isn't the one named.
    CustomHeaderText strict = buildCustomRequestHeaders(nullptr, pairs, true);
    EXPECT_EQ(strict.refused, "Referer");
    // A filter that refuses nothing lets even Referer through, since it replaces the reserved
    // list. "Bad Name" is left out of this call so that only the filter is tested.
    CustomHeaderText filtered = buildCustomRequestHeaders(nullptr, {pairs[0], pairs[1]}, true, [](const std::string&) { return false; });
    EXPECT_EQ(filtered.refused, "");
    // The text opens with the default content type, and the headers follow with the later one
    // first: Referer was given before X-A but comes out after it.
    EXPECT_EQ(filtered.text, "application/x-www-form-urlencoded\r\nX-A: 1\r\nReferer: r");
    // Silent mode leaves out both Referer and "Bad Name" and still builds the text from what
    // remains.
    CustomHeaderText silent = buildCustomRequestHeaders(nullptr, pairs, false);
    EXPECT_EQ(silent.text, "application/x-www-form-urlencoded\r\nX-A: 1");
    // The content type line in the text is the default, so it doesn't count as given; a non-null
    // pointer does, as the last check shows.
    EXPECT_FALSE(silent.contentTypeGiven);
    const std::string type = "text/plain";
    EXPECT_TRUE(buildCustomRequestHeaders(&type, {}, true).contentTypeGiven);
}

TEST(CustomRequestHeaders, NamesAreTestedWithDashesAndSentAsGiven)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* text;
        const char* refused;
    };
    // In the last row x_a replaces the value of X_A but the first spelling stays, giving "X_A: 2".
    // X-A is a separate header and, being newer, precedes it. A refused row expects empty text.
    const Case cases[] = {
        { { { "X_Custom", "y" } }, "application/x-www-form-urlencoded\r\nX_Custom: y", "" },
        // Tested as Content-Length, which is reserved; named as given.
        { { { "Content_Length", "5" } }, "", "Content_Length" },
        { { { "Sec_Thing", "1" } }, "", "Sec_Thing" },
        // Names merge as given, any case: X_A and X-A are two headers.
        { { { "X_A", "1" }, { "x_a", "2" }, { "X-A", "3" } }, "application/x-www-form-urlencoded\r\nX-A: 3\r\nX_A: 2", "" },
    };
    for (const Case& c : cases) {
        const CustomHeaderText strict = buildCustomRequestHeaders(nullptr, c.pairs, true);
        EXPECT_EQ(strict.text, c.text) << c.pairs[0].first;
        EXPECT_EQ(strict.refused, c.refused) << c.pairs[0].first;
    }
}

TEST(CustomRequestHeaders, SimpleHeaders)
{
    struct Case {
        const char* contentType;
        std::vector<std::pair<std::string, std::string>> pairs;
        bool simple;
    };
    // The content type may come from the pointer or from a Content-Type pair, and both are judged
    // alike. Parameters such as "; charset=utf-8" don't matter, nor does the case of a header
    // name, as "accept-language" shows.
    const Case cases[] = {
        {nullptr, {}, true},
        {"text/plain; charset=utf-8", {{"Accept", "*/*"}, {"accept-language", "en"}}, true},
        {"application/json", {}, false},
        {nullptr, {{"Content-Type", "multipart/form-data"}}, true},
        {nullptr, {{"Content-Type", "application/json"}}, false},
        {nullptr, {{"X-Lab", "1"}}, false},
    };
    for (const Case& c : cases) {
        const std::string type = c.contentType ? c.contentType : "";
        // A null pointer stands for no content type at all, which is not the same input as an
        // empty string, so the null of the row is passed on.
        EXPECT_EQ(hasOnlySimpleHeaders(c.contentType ? &type : nullptr, c.pairs), c.simple) << type;
    }
}

} // namespace
} // namespace coreplayer
