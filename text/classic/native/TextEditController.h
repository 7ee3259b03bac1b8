#pragma once
// Editing a classic text field through the platform's editor: when an
// editable field has the text focus and wants the keyboard, its text,
// maximum length and selection are copied into a hidden editor placed over
// it; from then on every change of the editor is written back into the
// field (all of its text through the field's typed-input insertion), with
// the field's bubbling "change" when its HTML text changed. The Return key
// of a single-line field writes back, sends Enter down and up to the view,
// clears the focus and hides the keyboard with a user-triggered
// "softKeyboardDeactivate".
//
// The keyboard is the overlay host's (OverlayTextHost): its frame, the
// text-input hook and the panning of the stage. Activating, activate and
// deactivate go through the View as the player's own soft-keyboard events.
//
// Callers hold the player's entry. Every write-back first checks that the
// field still has the text focus; a field that lost it is let go.

#include "text/classic/native/OverlayTextHost.h"

#include <cstdint>
#include <functional>
#include <string>

namespace render { struct SRECT; }

namespace coreplayer {
class DisplayList;
class EventDispatcherObject;
class View;
namespace text {
class FieldRegistry;
class RichEdit;
}
}

namespace textinput {

class TextEditController {
public:
    TextEditController(coreplayer::View& view, coreplayer::DisplayList& list, coreplayer::text::FieldRegistry& fields,
                       OverlayTextHost& keyboard, bool panning);
    ~TextEditController();
    TextEditController(const TextEditController&) = delete;
    TextEditController& operator=(const TextEditController&) = delete;

    // The view client's request: show starts an editing session for the
    // focused field (when its "softKeyboardActivating" is not prevented);
    // hide ends it. Answers whether the request was handled. Requests made
    // while the Return key ends the session change nothing.
    bool showSoftKeyboard(bool show);
    bool isKeyboardActive() const { return m_keyboardActive; }
    // ---- The view client's notes about the player's fields ----
    // The field's bounds (stage twips) changed: while it is the one being
    // edited the editor takes them and the stage is scrolled again.
    void editTextGlobalBoundsChanged(const coreplayer::text::RichEdit* field, const render::SRECT& bounds);
    // Whether the field is the one being edited.
    bool editTextNeedsNewGlobalBounds(const coreplayer::text::RichEdit* field) const { return field && field == m_field; }
    // The field's selection changed: the editor of that field takes it.
    void editTextSelectionChanged(const coreplayer::text::RichEdit* field);
    // The editor's selection (start at most end).
    int32_t selectionStart() const { return m_selStart; }
    int32_t selectionEnd() const { return m_selEnd; }
    const ViewRect& editorFrame() const { return m_fieldFrame; }
    bool editing() const { return m_field != nullptr; }
    // What the hidden editor holds (the field's text while editing).
    const std::u16string& editorText() const { return m_text; }
    // Stage-view points the stage is panned by (0 or negative).
    double panOffset() const { return m_keyboard.panOffset(); }
    // Whether the environment prevents changes now (the application is
    // resigning): no edit is taken and nothing is written back meanwhile.
    void setChangePrevented(std::function<bool()> prevented) { m_changePrevented = std::move(prevented); }

    // The stage view turned with the keyboard up (after the host took the
    // turned bounds): the keyboard shows again in them, sending
    // "softKeyboardActivate" with the new keyboard. Before system version 8
    // it first hides while the view is reorienting, and the show after such
    // a hide sends "softKeyboardActivating" first. From version 8 on the
    // keyboard does not hide on a turn, so its next hide is heard as any
    // hide is (as the overlay editor does).
    void keyboardTurned();
    // The device's system major version (the rules above), 0 until told.
    void setSystemMajorVersion(int version) { m_systemMajor = version; }

    // ---- The keyboard's input while editing; false when not taken ----
    bool typeText(const std::u16string& typed);
    bool deleteBackward();
    bool returnKey();

private:
    coreplayer::text::RichEdit* focusedEditText() const;
    // The field being edited while it still has the text focus, else null
    // (and the session is dropped).
    coreplayer::text::RichEdit* liveField();
    bool shouldChange(uint32_t start, uint32_t length, const std::u16string& replacement);
    bool replaceSelection(const std::u16string& with);
    void setTextAndDispatchEvents();
    void keyboardDidShow();
    // 'lastFocus': the object that had the focus as the keyboard began to
    // hide, heard when nothing has the focus any more.
    void keyboardDidHide(coreplayer::EventDispatcherObject* lastFocus = nullptr, bool reorienting = false);
    void endSession();
    ViewRect fieldFrame(coreplayer::text::RichEdit& field) const;
    // A rectangle of the stage (twips) in stage-view points.
    ViewRect frameOfStageRect(const render::SRECT& stage) const;
    void scrollEditTextIntoView();

    coreplayer::View& m_view;
    coreplayer::DisplayList& m_list;
    coreplayer::text::FieldRegistry& m_fields;
    OverlayTextHost& m_keyboard;
    coreplayer::text::RichEdit* m_field = nullptr;   // kept by the registry while it has the focus
    std::u16string m_text;
    int32_t m_selStart = 0, m_selEnd = 0;
    int32_t m_maxChars = 0;
    ViewRect m_fieldFrame;
    int m_triggerType = 0;
    bool m_keyboardActive = false;
    bool m_returning = false;   // the Return key is ending the session
    bool m_panning;
    int m_systemMajor = 0;
    // The keyboard last hid while the view turned.
    bool m_hideOnOrientationChange = false;
    std::function<bool()> m_changePrevented;
};

} // namespace textinput
