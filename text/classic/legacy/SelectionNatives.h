#pragma once
// Class 600: the Selection object of TV1/TV2 content, over the display
// list's text focus and its field's selection.
//
//   0, 1, 2  selection begin, end and caret of the focused field (-1
//            without one); the caret is where the selection was extended
//            to, the other end its anchor
//   3        the focused object's path in dot syntax, or null
//   4        set the focus: exactly one argument, else false. Undefined or
//            null clears it; otherwise the argument names a clip, a field,
//            a button or a path to one: from version 6 an edit text, a
//            button, or a clip that acts as a button or whose
//            "focusEnabled" is true; below 6 an edit text, or else the
//            first button in the named node's subtree. A path that names
//            nothing is taken as a variable, and the field bound to it
//            takes the focus. True when the focus moved.
//   5        set the selection (begin, end) of the focused field

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class LegacyClips;
class SObject;

namespace text {
class FieldRegistry;
class RichEdit;
}

class SelectionNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 600;

    SelectionNatives(LegacyClips& clips, text::FieldRegistry& fields) : m_clips(clips), m_fields(fields) { }
    void call(legacy::NativeCall& call) override;

private:
    text::RichEdit* focusedField() const;
    bool setFocus(legacy::NativeCall& call);
    // The node of a clip reference, of what a path names from the call's
    // timeline (the content root without one), or else of the field bound
    // to the variable the path names.
    SObject* namedNode(const legacy::NativeCall& call, const legacy::ScriptAtom& target) const;
    // The node that takes the focus for 'node' under the rules of 'version'.
    static SObject* focusTarget(SObject* node, int32_t version);

    LegacyClips& m_clips;
    text::FieldRegistry& m_fields;
};

} // namespace coreplayer
