// The default edit menu's enabled states over the editing state of the
// field that owns the selection, its captions and its command names.

#include "player/display/script/contextmenu/EditMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

// One editing state and the rows it should enable. With 'present' false the state is ignored and a
// null pointer is passed instead.
struct FieldCase {
    const char* field;
    bool present;
    TextEditState state;
    bool clipboardHasText;
    const char* enabled;   // Cut Copy Paste Delete SelectAll, 1 enabled
};

// Walks kEditMenuRows itself, so the expected strings depend on the table's order too: "01001" is
// Copy and Select All.
std::string enabledStates(const EditAbilities& a)
{
    std::string out;
    for (const EditMenuRow& row : kEditMenuRows)
        out += a.allows(row.command) ? '1' : '0';
    return out;
}

TEST(EditMenu, EnabledStatesFollowTheSelectionOwner)
{
    constexpr uint32_t kReadOnly = TextEditState::kReadOnly;
    constexpr uint32_t kPassword = TextEditState::kPassword;
    // The last two numbers of a state are the ends of the selection, in either order; equal ends
    // (3, 3) select nothing. Paste needs text on the clipboard and a field that can be edited. A
    // password field keeps Paste and Delete but never offers Cut or Copy. Select All stays enabled
    // in each case, even without a selection owner.
    const FieldCase cases[] = {
        {"empty", true, {0, false, 0, 0}, false, "00001"},
        {"empty, text on the clipboard", true, {0, false, 3, 3}, true, "00101"},
        {"selected", true, {0, false, 2, 5}, false, "11011"},
        {"selected backwards", true, {0, false, 5, 2}, true, "11111"},
        {"read-only, selected", true, {kReadOnly, false, 2, 5}, true, "01001"},
        {"read-only, empty", true, {kReadOnly, false, 0, 0}, true, "00001"},
        {"style sheet, selected", true, {0, true, 0, 4}, true, "01001"},
        {"password, selected", true, {kPassword, false, 0, 4}, true, "00111"},
        {"no selection owner", false, {}, true, "00001"},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(enabledStates(EditAbilities::of(c.present ? &c.state : nullptr, c.clipboardHasText)), c.enabled) << c.field;
}

TEST(EditMenu, RowsCaptionsAndCommands)
{
    // One caption for each table row, in row order: the loop below indexes this array up to
    // kEditMenuRows.size().
    const char* const captions[] = {"Cut", "Copy", "Paste", "Delete", "Select All"};
    for (size_t i = 0; i < kEditMenuRows.size(); ++i) {
        const EditMenuRow& row = kEditMenuRows[i];
        EXPECT_EQ(editCaption(row.key), captions[i]) << row.key;
        EditCommand command = EditCommand::kCut;
        ASSERT_TRUE(editCommandNamed(row.name, command)) << row.name;
        EXPECT_EQ(command, row.command) << row.name;
    }
    // Preset so that the check after the loop shows that a failed lookup leaves the output
    // argument alone. Names match whole and by case: "Cut" and "cut " both fail. As "delete" is
    // refused too, the Delete row's command goes by another name.
    EditCommand command = EditCommand::kCopy;
    for (const char* other : {"delete", "Cut", "", "selectall", "cut "})
        EXPECT_FALSE(editCommandNamed(other, command)) << other;
    EXPECT_EQ(command, EditCommand::kCopy);
    // A key without a caption gives an empty string, not an error.
    EXPECT_EQ(editCaption("EDIT__UNDO"), "");
}

// Only the password flag rules a field out: a read-only field with a style sheet still counts,
// while no field at all does not.
TEST(EditMenu, OnlyFieldsThatAreNotPasswordFieldsAreRichTextEditors)
{
    const TextEditState plain {};
    const TextEditState readOnly {TextEditState::kReadOnly, true, 0, 0};
    const TextEditState password {TextEditState::kPassword, false, 0, 0};
    EXPECT_TRUE(isRichTextEditor(&plain));
    EXPECT_TRUE(isRichTextEditor(&readOnly));
    EXPECT_FALSE(isRichTextEditor(&password));
    EXPECT_FALSE(isRichTextEditor(nullptr));
}

} // namespace
} // namespace coreplayer
