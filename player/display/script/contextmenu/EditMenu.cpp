/*
 * Answers what the edit menu shows and permits from constant tables and a field's flags and
 * selection: a row's key leads to its caption, its name to its command, and that command to an
 * ability computed beforehand.
 */
#include "player/display/script/contextmenu/EditMenu.h"

namespace coreplayer {

namespace {

struct Caption {
    std::string_view key;
    std::string_view text;
};

// Keys must match those of kEditMenuRows exactly, or that row's caption comes back empty.
constexpr Caption kCaptions[] = {
    {"EDIT__CUT", "Cut"},
    {"EDIT__COPY", "Copy"},
    {"EDIT__PASTE", "Paste"},
    {"EDIT__DELETE", "Delete"},
    {"EDIT__SELECT_ALL", "Select All"},
};

} // namespace

EditAbilities EditAbilities::of(const TextEditState* field, bool clipboardHasText)
{
    EditAbilities out;
    if (!field)
        return out;
    // A password blocks what would copy text out, not deletion: flags 0x10 with selection 2 to 5
    // and no style sheet give cut and copy false, clear true.
    out.cut = !field->password() && field->editable() && field->hasSelection();
    out.copy = !field->password() && field->hasSelection();
    out.paste = field->editable() && clipboardHasText;
    out.clear = field->hasSelection() && field->editable();
    return out;
}

bool EditAbilities::allows(EditCommand command) const
{
    switch (command) {
    case EditCommand::kCut:
        return cut;
    case EditCommand::kCopy:
        return copy;
    case EditCommand::kPaste:
        return paste;
    case EditCommand::kClear:
        return clear;
    case EditCommand::kSelectAll:
        return selectAll;
    }
    // Reached only by a value outside the enumerators.
    return false;
}

std::string_view editCaption(std::string_view key)
{
    for (const Caption& c : kCaptions)
        if (c.key == key)
            return c.text;
    return {};
}

bool editCommandNamed(std::string_view name, EditCommand& out)
{
    for (const EditMenuRow& row : kEditMenuRows) {
        if (row.name == name) {
            // Written only on a match, which is case-sensitive; otherwise the caller's value
            // stays.
            out = row.command;
            return true;
        }
    }
    return false;
}

bool isRichTextEditor(const TextEditState* field) { return field && !field->password(); }

} // namespace coreplayer
