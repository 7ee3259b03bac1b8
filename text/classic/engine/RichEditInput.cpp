// Text from input methods and the restrict filter: the composition range a
// platform's input method edits, its commit as typed text, what the field
// reports of its caret and editing rectangle, and what gaining and losing
// the text focus does to the selection.

#include "text/classic/engine/RichEdit.h"

#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/RestrictSet.h"
#include "text/classic/engine/Utf8.h"

#include <algorithm>

namespace coreplayer::text {

// Swaps provisional input method text in and out of the field and moves the selection for focus
// changes and script calls. Composition text goes in through insertText, and the composition range
// marks it so that the next update or the commit can select and replace it. The last selection
// pair is the second shared state: setFocus and selectFromScript write it, and restoreSelection
// reads it. Several methods change the real selection for a moment, so the order of saving,
// calling setSelection and putting values back matters.
void RichEdit::setRestrict(const std::u16string* pattern)
{
    if (pattern) {
        restrictPattern = *pattern;
        hasRestrict = true;
    } else if (!versions::keepsEmptyRestriction(getMovieVersion())) {
        // A null pattern leaves the flag as it was here; just the stored text is dropped.
        if (hasRestrict)
            restrictPattern.clear();
    } else {
        restrictPattern.clear();
        hasRestrict = true;
    }
}

int32_t RichEdit::isTextAllowed(const char16_t* units, int32_t n, int32_t check)
{
    // Any check value but 1 lets the text through without building the filter. An empty run passes
    // too.
    if (check != 1)
        return 1;
    const RestrictFilter filter(restrictPattern, hasRestrict, getMovieVersion());
    for (int32_t i = 0; i < n; ++i)
        if (!filter.allowsEitherCase(units[i]))
            return 0;
    return 1;
}

void RichEdit::selectComposition()
{
    // An empty range leaves the selection alone, so the insertText call that follows replaces what
    // the user had selected, or inserts at the caret.
    if (compositionBegin < compositionEnd)
        setSelection(compositionBegin, compositionEnd, false, false, true, false);
}

void RichEdit::setCompositionText(const std::u16string& text, int32_t a, int32_t b)
{
    if (isReadOnly())
        return;
    suppressComposition = true;
    selectComposition();
    // Passing false for userInput keeps maxChars, the restrict pattern and overwrite mode away
    // from provisional text; they apply when commitCompositionText passes true.
    insertText(text.data(), int32_t(text.size()), false, true);
    compositionEnd = m_selectionEnd;
    // The range is measured back from the caret insertText leaves. With 3 units ending at 5 it is
    // 2 to 5, and a = 1, b = 3 then select 3 to 5.
    compositionBegin = std::max(0, m_selectionEnd - int32_t(text.size()));
    setSelection(compositionBegin + a, compositionBegin + b, false, false, true, false);
    suppressComposition = false;
}

void RichEdit::commitCompositionText(const std::u16string& text)
{
    suppressComposition = true;
    selectComposition();
    insertText(text.data(), int32_t(text.size()), true, true);
    writeVariable();
    // Emptying the range makes a later selectComposition do nothing, so the committed text is not
    // replaced by the next composition.
    compositionBegin = compositionEnd = 0;
    setSelection(m_selectionBegin, m_selectionEnd, false, false, true, true);
    suppressComposition = false;
}

void RichEdit::insertInputMethodText(const std::u16string& text)
{
    if (isReadOnly() || compositionBegin >= compositionEnd)
        return;
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    if (script && script->hasDisplayObject(*this)) {
        // The script is asked before the text goes in and told of the change after it. A cancelled
        // event commits an empty string, and no change is dispatched.
        const bool cancelled = script->dispatchTextInput(*this, utf8Of(text));
        commitCompositionText(cancelled ? std::u16string() : text);
        if (!cancelled)
            script->dispatchChange(*this);
        return;
    }
    // Legacy content would queue the node's change action here; no legacy
    // action list reaches text fields yet.
    commitCompositionText(text);
}

void RichEdit::reportCaret(bool)
{
    // The platform's view client neither edits natively nor wants the
    // caret rectangle here, so there is nothing to hand over.
}

void RichEdit::reportEditRect()
{
    // Without native editing the rectangle is never reported.
    reportedRect = {0x7ffffff, 0x7ffffff, 0x7ffffff, 0x7ffffff};
}

bool RichEdit::setFocus(bool gained)
{
    hasFocus = gained;
    if (gained) {
        reportCaret(false);
    } else {
        FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
        if (script && script->hasDisplayObject(*this))
            rememberSelection();
        if (!alwaysShowSelection) {
            // The pair is held across the collapse and written back, so restoreSelection finds the
            // selection from before the focus left.
            const int32_t lastBegin = lastSelectionBegin, lastEnd = lastSelectionEnd;
            setSelection(0, 0, true, false, false, false);
            lastSelectionBegin = lastBegin;
            lastSelectionEnd = lastEnd;
        }
    }
    setTextInteractionMode(0);
    needsRedraw = true;
    return false;
}

void RichEdit::rememberSelection()
{
    lastSelectionBegin = m_selectionBegin;
    lastSelectionEnd = m_selectionEnd;
}

void RichEdit::restoreSelection()
{
    // Both ends negative means nothing is remembered, and the whole text is selected.
    if (lastSelectionBegin < 0 && lastSelectionEnd < 0)
        setSelection(0, m_length, false, false, true, false);
    else
        setSelection(lastSelectionBegin, lastSelectionEnd, false, false, true, false);
}

void RichEdit::selectFromScript(int32_t begin, int32_t end, bool shown)
{
    if (versions::recordsScriptSelections(getMovieVersion())) {
        setSelection(begin, end, false, !shown, true, false);
    } else if (shown) {
        setSelection(begin, end, false, false, true, false);
    } else {
        const int32_t lo = std::min(m_selectionBegin, m_selectionEnd);
        const int32_t hi = std::max(m_selectionBegin, m_selectionEnd);
        setSelection(begin, end, false, true, true, false);
        // Read between the two calls: the pair left by the script's selection outlives the return
        // of the visible one. Since lo and hi are ordered, a selection from 7 back to 3 returns as
        // 3 to 7.
        const int32_t lastBegin = lastSelectionBegin, lastEnd = lastSelectionEnd;
        setSelection(lo, hi, true, false, false, false);
        lastSelectionBegin = lastBegin;
        lastSelectionEnd = lastEnd;
    }
}

bool RichEdit::hasTextFocus() const
{
    // Testing the list first keeps a field without an owner from matching a list whose focus is
    // null.
    DisplayList* list = m_owner ? m_owner->getDisplayList() : nullptr;
    return list && list->textFocus() == m_owner;
}

} // namespace coreplayer::text
