#include "vm/core/errors/ErrorMessageFormat.h"

#include <gtest/gtest.h>
#include <string>

using namespace qorex;

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(ErrorMessageFormat, EveryTableIdFormats)
{
    const ErrorMessageTable& table = vmErrorMessageTable();
    for (size_t i = 0; i < table.ids.size(); ++i) {
        int32_t id = table.ids[i].id;
        std::string prefix = "Error #" + std::to_string(id);
        EXPECT_EQ(formatErrorMessage(id, false, vmErrorMessageTables(), "x", "y", "z"), prefix);

        std::string expected = prefix + ": " + table.messages[i];
        expected = replaceAll(replaceAll(replaceAll(expected, "%1", "<a>"), "%2", "<b>"), "%3", "<c>");
        std::string text = formatErrorMessage(id, true, vmErrorMessageTables(), "<a>", "<b>", "<c>");
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.find('%'), std::string::npos) << id;
    }
}

struct MessageCase {
    int32_t id;
    bool debugger;
    const char* a1;
    const char* a2;
    const char* a3;
    const char* expected;
};
constexpr MessageCase kMessageCases[] = {
    { 1009, false, "", "", "", "Error #1009" },
    { 1009, true, "", "", "", "Error #1009: Cannot access a property or method of a null object reference." },
    { 1063, true, "f", "2", "3", "Error #1063: Argument count mismatch on f. Expected 2, got 3." },
    { 1063, false, "f", "2", "3", "Error #1063" },
    { 1063, true, "f", "", "3", "Error #1063: Argument count mismatch on f. Expected , got 3." },
    { 1083, true, "p", "e", "", "Error #1083: The prefix \"p\" for element \"e\" is not bound." },
    { 1085, true, "a", "b", "", "Error #1085: The element type \"a\" must be terminated by the matching end-tag \"</b>\"." },
    // Arguments are inserted as they are, never substituted again.
    { 1006, true, "%2", "no", "", "Error #1006: %2 is not a function." },
    { 1065, true, "\xC3\xA9t\xC3\xA9", "", "", "Error #1065: Variable \xC3\xA9t\xC3\xA9 is not defined." },
    // Ids outside the table: the number alone, with or without a debugger.
    { 999, true, "a", "", "", "Error #999" },
    { 4000, true, "a", "", "", "Error #4000" },
    { 1036, true, "", "", "", "Error #1036" },
    { 0, true, "", "", "", "Error #0" },
    { -1, true, "", "", "", "Error #-1" },
    { INT32_MIN, true, "", "", "", "Error #-2147483648" },
    { INT32_MAX, false, "", "", "", "Error #2147483647" },
};

TEST(ErrorMessageFormat, MessagesById)
{
    for (const MessageCase& c : kMessageCases)
        EXPECT_EQ(formatErrorMessage(c.id, c.debugger, vmErrorMessageTables(), c.a1, c.a2, c.a3), c.expected)
            << c.id << (c.debugger ? " with debugger" : "");
}

TEST(ErrorMessageFormat, TextWithoutPlaceholders)
{
    EXPECT_EQ(errorMessageText(1063, true, vmErrorMessageTables()),
              "Error #1063: Argument count mismatch on %1. Expected %2, got %3.");
    EXPECT_EQ(errorMessageText(1063, false, vmErrorMessageTables()), "Error #1063");
    EXPECT_EQ(errorMessageText(1063, true, ErrorMessageTables {}), "Error #1063");
}

struct TemplateCase { const char* text; const char* expected; };
constexpr TemplateCase kTemplateCases[] = {
    { "plain", "plain" },
    { "", "" },
    { "%1-%2-%3", "A-B-C" },
    { "%3%2%1%1", "CBAA" },
    { "a%xb", "ab" },           // '%' and the letter vanish
    { "%4%0%%1", "1" },         // "%%" vanishes, the '1' after it is plain
    { "100%", "100" },          // a final '%' ends the text
    { "%1%", "A" },
    { "%", "" },
};

TEST(ErrorMessageFormat, TemplateSubstitution)
{
    for (const TemplateCase& c : kTemplateCases) {
        std::string out = "[";
        formatErrorTemplate(out, c.text, "A", "B", "C");
        EXPECT_EQ(out, std::string("[") + c.expected) << c.text;
    }
    std::string out;
    formatErrorTemplate(out, "x%1y%2z", "", {}, "unused");
    EXPECT_EQ(out, "xyz");
}

TEST(ErrorMessageFormat, PlayerTableComesFirst)
{
    constexpr ErrorIdEntry playerIds[] = { { 2004, 0 }, { 2025, 1 } };
    const char* const playerMessages[] = { "Player: %1 is invalid.", "The supplied %1 must be a child of the caller." };
    ErrorMessageTable player { playerIds, playerMessages };
    const ErrorMessageTable* tables[] = { &player, &vmErrorMessageTable() };

    EXPECT_EQ(formatErrorMessage(2004, true, tables, "p"), "Error #2004: Player: p is invalid.");
    EXPECT_EQ(formatErrorMessage(2025, true, tables, "child"),
              "Error #2025: The supplied child must be a child of the caller.");
    EXPECT_EQ(formatErrorMessage(2004, true, vmErrorMessageTables()), "Error #2004: One of the parameters is invalid.");
    EXPECT_EQ(formatErrorMessage(1009, true, tables),
              "Error #1009: Cannot access a property or method of a null object reference.");
    EXPECT_EQ(formatErrorMessage(2025, false, tables), "Error #2025");
}
