#pragma once
// Class 600: the Selection object of TV1/TV2 content, over the display
// list's text focus and its field's selection.
//
//   0, 1, 2  selection begin, end and caret of the focused field (-1
//            without one); the caret is where the selection was extended
//            to, the other end its anchor
//   4        set the focus: exactly one argument, else false. Undefined or
//            null clears it; otherwise the argument names a clip or a path:
//            from version 6 an edit text, a button, or a clip that acts as
//            a button or whose "focusEnabled" is true; below 6 an edit text,
//            or else the first button in the named node's subtree. True
//            when the focus moved.
//   5        set the selection (begin, end) of the focused field
//
// Paths name timelines; edit texts and buttons have none here, so they take
// the focus only through a clip's subtree below version 6. Index 3 (the
// focused object's path) and the focus of a field found by its bound
// variable are not built: 3 answers nothing, and a path naming no
// timeline gives false.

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
    // The node of a clip reference, or of the timeline a path names from
    // the call's timeline (the content root without one).
    SObject* namedNode(const legacy::NativeCall& call, const legacy::ScriptAtom& target) const;
    // The node that takes the focus for 'node' under the rules of 'version'.
    static SObject* focusTarget(SObject* node, int32_t version);

    LegacyClips& m_clips;
    text::FieldRegistry& m_fields;
};

} // namespace coreplayer
