#include "vm/core/errors/ErrorMessageTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace qorex;

namespace {

// How many of the placeholders %1..%3 a template uses; -1 for any other '%'.
int placeholderUse(const std::string& text)
{
    int used = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 == text.size() || text[i + 1] < '1' || text[i + 1] > '3')
            return -1;
        used |= 1 << (text[i + 1] - '1');
        ++i;
    }
    return used;
}

} // namespace

TEST(VmErrorMessageTable, HoldsSortedIdsWithTheirOwnMessages)
{
    const ErrorMessageTable& table = vmErrorMessageTable();
    ASSERT_EQ(table.ids.size(), 166u);
    ASSERT_EQ(table.messages.size(), 166u);
    EXPECT_EQ(table.ids.front().id, 1000);
    EXPECT_EQ(table.ids.back().id, 3735);
    for (size_t i = 0; i < table.ids.size(); ++i) {
        EXPECT_EQ(table.ids[i].messageIndex, static_cast<int32_t>(i)) << table.ids[i].id;
        if (i > 0) {
            EXPECT_LT(table.ids[i - 1].id, table.ids[i].id) << "ids not strictly ascending at " << i;
        }
        const char* message = table.messages[i];
        ASSERT_NE(message, nullptr);
        std::string text = message;
        EXPECT_FALSE(text.empty()) << table.ids[i].id;
        EXPECT_GE(placeholderUse(text), 0) << "stray '%' in " << table.ids[i].id;
        for (unsigned char c : text)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "unexpected byte in " << table.ids[i].id;
    }
}

TEST(VmErrorMessageTable, FindsEveryIdAndNothingBetween)
{
    const ErrorMessageTable& table = vmErrorMessageTable();
    size_t next = 0;
    for (int32_t id = 990; id <= 3740; ++id) {
        const char* found = findErrorMessage(id, table);
        if (next < table.ids.size() && table.ids[next].id == id) {
            EXPECT_EQ(found, table.messages[next]) << id;
            ++next;
        } else {
            EXPECT_EQ(found, nullptr) << id;
        }
    }
    EXPECT_EQ(next, table.ids.size());
    EXPECT_EQ(findErrorMessage(INT32_MIN, table), nullptr);
    EXPECT_EQ(findErrorMessage(INT32_MAX, table), nullptr);
}

struct KnownMessage { int32_t id; const char* text; };
constexpr KnownMessage kKnownMessages[] = {
    { 1000, "The system is out of memory." },
    { 1009, "Cannot access a property or method of a null object reference." },
    { 1063, "Argument count mismatch on %1. Expected %2, got %3." },
    { 1083, "The prefix \"%1\" for element \"%2\" is not bound." },
    { 1084, "Element or attribute (\"%1\") does not match QName production: QName::=(NCName':')?NCName." },
    { 1042, "Not an TVX file.  major_version=%1 minor_version=%2." },
    { 1502, "A script has executed for longer than the default timeout period of 15 seconds." },
    { 1513, "Worker has terminated.\"" },
    { 2108, "The value %1 is not a valid Array length." },
    { 3735, "This API cannot accept shared ByteArrays." },
};

TEST(VmErrorMessageTable, KnownTemplates)
{
    for (const KnownMessage& known : kKnownMessages) {
        const char* found = findErrorMessage(known.id, vmErrorMessageTable());
        ASSERT_NE(found, nullptr) << known.id;
        EXPECT_STREQ(found, known.text) << known.id;
    }
    // Two ids share one wording.
    EXPECT_STREQ(findErrorMessage(1069, vmErrorMessageTable()), findErrorMessage(1081, vmErrorMessageTable()));
}

TEST(ErrorMessageSearch, StaysInsideTablesOfEverySize)
{
    // Tables of 0 to 7 ids 10, 20, ...; every probe below, between and above.
    std::vector<ErrorIdEntry> ids;
    std::vector<std::string> texts;
    std::vector<const char*> messages;
    for (int32_t size = 0; size <= 7; ++size) {
        ErrorMessageTable table { std::span(ids.data(), ids.size()), std::span(messages.data(), messages.size()) };
        for (int32_t probe = 0; probe <= 10 * size + 15; ++probe) {
            const char* found = findErrorMessage(probe, table);
            bool present = probe % 10 == 0 && probe >= 10 && probe <= 10 * size;
            if (present)
                EXPECT_EQ(found, messages[static_cast<size_t>(probe / 10 - 1)]) << size << ":" << probe;
            else
                EXPECT_EQ(found, nullptr) << size << ":" << probe;
        }
        texts.push_back("message " + std::to_string(size));
        ids.push_back({ 10 * (size + 1), size });
        messages.clear();
        for (const std::string& t : texts)
            messages.push_back(t.c_str());
    }
}

TEST(ErrorMessageSearch, EntryWithMessageIndexOutsideTableIsAbsent)
{
    constexpr ErrorIdEntry ids[] = { { 1, 0 }, { 2, 1 }, { 3, -1 } };
    const char* const messages[] = { "one" };
    ErrorMessageTable table { ids, messages };
    EXPECT_STREQ(findErrorMessage(1, table), "one");
    EXPECT_EQ(findErrorMessage(2, table), nullptr);
    EXPECT_EQ(findErrorMessage(3, table), nullptr);
}

TEST(ErrorMessageSearch, TablesAreSearchedInOrder)
{
    // A player-style table in front of the VM's: its own ids, one id that
    // shadows a VM id, and one broken entry that falls through.
    constexpr ErrorIdEntry playerIds[] = { { 1009, 5 }, { 2004, 0 }, { 3000, 1 } };
    const char* const playerMessages[] = { "Player says %1.", "Player only." };
    ErrorMessageTable player { playerIds, playerMessages };
    const ErrorMessageTable* tables[] = { nullptr, &player, &vmErrorMessageTable() };

    EXPECT_STREQ(findErrorMessage(2004, tables), "Player says %1.");
    EXPECT_STREQ(findErrorMessage(3000, tables), "Player only.");
    EXPECT_STREQ(findErrorMessage(1009, tables), findErrorMessage(1009, vmErrorMessageTable()));
    EXPECT_STREQ(findErrorMessage(1000, tables), "The system is out of memory.");
    EXPECT_EQ(findErrorMessage(3001, tables), nullptr);
    EXPECT_EQ(findErrorMessage(1000, ErrorMessageTables {}), nullptr);
    ASSERT_EQ(vmErrorMessageTables().size(), 1u);
    EXPECT_EQ(vmErrorMessageTables()[0], &vmErrorMessageTable());
}
