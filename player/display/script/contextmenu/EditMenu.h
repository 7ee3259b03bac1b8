#pragma once
// The default edit menu of an editable text field: five items (Cut, Copy,
// Paste, Delete, Select All) whose enabled states follow the field that
// owns the text selection, each running its editing command when chosen.
//
// The field is read through TextEditState, the record a text field keeps
// of its editing state; without a selection owner (or one without a text
// field record) the four editing items are disabled. Select All is always
// enabled. Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

namespace coreplayer {

// What the edit menu reads of a text field.
struct TextEditState {
    static constexpr uint32_t kReadOnly = 0x08;
    static constexpr uint32_t kPassword = 0x10;

    uint32_t flags = 0;
    bool hasStyleSheet = false;     // a field with a style sheet counts as read-only
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;

    bool password() const { return flags & kPassword; }
    bool editable() const { return !(flags & kReadOnly) && !hasStyleSheet; }
    bool hasSelection() const { return selectionStart != selectionEnd; }
};

enum class EditCommand : uint8_t { kCut, kCopy, kPaste, kClear, kSelectAll };

// Which commands a field allows now; null: no field owns the selection.
struct EditAbilities {
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool clear = false;
    bool selectAll = true;

    static EditAbilities of(const TextEditState* field, bool clipboardHasText);
    bool allows(EditCommand command) const;
};

// A row of the default edit menu.
struct EditMenuRow {
    EditCommand command;
    std::string_view key;       // the UI text key of its caption
    std::string_view name;      // the command as _doCommand takes it
};

inline constexpr std::array<EditMenuRow, 5> kEditMenuRows = {{
    {EditCommand::kCut, "EDIT__CUT", "cut"},
    {EditCommand::kCopy, "EDIT__COPY", "copy"},
    {EditCommand::kPaste, "EDIT__PASTE", "paste"},
    {EditCommand::kClear, "EDIT__DELETE", "clear"},
    {EditCommand::kSelectAll, "EDIT__SELECT_ALL", "selectAll"},
}};

// The caption of a UI text key of the edit menu; empty for other keys.
std::string_view editCaption(std::string_view key);

// The command of a name _doCommand takes; false for any other name.
bool editCommandNamed(std::string_view name, EditCommand& out);

// Whether a field may get the default context menu: it has a text field
// record that is not a password field's.
bool isRichTextEditor(const TextEditState* field);

} // namespace coreplayer
