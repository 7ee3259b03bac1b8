// Cut, copy, paste and select-all, with the tests a context menu asks.

#include "text/classic/engine/RichEdit.h"

#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/Utf8.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

// Lone carriage returns become line feeds; a 13 10 pair stays.
std::u16string withLineFeeds(const std::u16string& text)
{
    std::u16string out = text;
    // The text keeps its length because each lone return is swapped in place: "a\rb\r\n" becomes
    // "a\nb\r\n". The bounds test comes first, so a return at the very end counts as lone and
    // nothing past the end is read.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == u'\r' && (i + 1 >= out.size() || out[i + 1] != u'\n'))
            out[i] = u'\n';
    return out;
}

std::u16string withoutLineBreaks(const std::u16string& text)
{
    std::u16string out;
    // Nothing replaces a removed break, so "ab\r\ncd" becomes "abcd".
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char16_t c) { return c != u'\r' && c != u'\n'; });
    return out;
}

}

// The ends are compared for inequality, not order, since a selection may run backwards.
bool RichEdit::canCut() const { return !(flags & kPassword) && !isReadOnly() && m_selectionBegin != m_selectionEnd; }

bool RichEdit::canCopy() const { return !(flags & kPassword) && m_selectionBegin != m_selectionEnd; }

bool RichEdit::canPaste() const
{
    const Clipboard* clipboard = m_services ? m_services->clipboard : nullptr;
    return !isReadOnly() && clipboard && clipboard->hasText();
}

bool RichEdit::canClear() const { return !isReadOnly() && m_selectionBegin != m_selectionEnd; }

bool RichEdit::copy()
{
    if (m_selectionBegin == m_selectionEnd)
        return true;
    Clipboard* clipboard = m_services ? m_services->clipboard : nullptr;
    if (!clipboard)
        return true;
    // The plain text is read before any script call below, with the ends put in ascending order.
    const std::u16string text = getTextRange16(std::min(m_selectionBegin, m_selectionEnd),
        std::max(m_selectionBegin, m_selectionEnd), u"\r");
    FieldScriptSide* script = m_services->scriptSide;
    // If richCopy yields nothing, control falls through to the plain text, and the clipboard is
    // not cleared until there is something to put on it.
    if ((flags & kRichClipboard) && script && script->hasDisplayObject(*this))
        if (std::optional<std::string> rich = script->richCopy(*this)) {
            clipboard->clear();
            clipboard->setFormattedText(*rich);
            return true;
        }
    clipboard->clear();
    clipboard->setText(text);
    return true;
}

bool RichEdit::cut()
{
    if (isReadOnly())
        return true;
    // This has to run before the deletion, as it reads the selected text from the field.
    copy();
    // With a selection from 7 back to 3, the range 3 to 7 is deleted and the caret collapses to 3.
    const int32_t start = std::min(m_selectionBegin, m_selectionEnd);
    deleteRange(start, std::max(m_selectionBegin, m_selectionEnd));
    setSelection(start, start, false, true);
    return true;
}

bool RichEdit::insertUserText(const std::u16string& text)
{
    return insertText(text.data(), int32_t(text.size()), true, false);
}

bool RichEdit::paste()
{
    const Clipboard* clipboard = m_services ? m_services->clipboard : nullptr;
    if (isReadOnly() || !clipboard)
        return true;
    const std::optional<std::u16string> plain = clipboard->text();
    if (!plain)
        return true;
    std::u16string text = *plain;
    // A single-line field loses its breaks whatever the movie version; the version only matters
    // for multiline fields.
    if (!(flags & kMultiline))
        text = withoutLineBreaks(text);
    else if (versions::pastesLineFeeds(getMovieVersion()))
        text = withLineFeeds(text);
    FieldScriptSide* script = m_services->scriptSide;
    bool prevented = false;
    if (script && script->hasDisplayObject(*this)) {
        // The script sees the text after line break handling, and a true result stops the
        // insertion.
        prevented = script->dispatchTextInput(*this, utf8Of(text));
        if (!prevented) {
            const std::optional<std::string> rich = clipboard->formattedText();
            // The tests short-circuit, so richPaste runs only with the flag set and formatted text
            // present. Plain text goes in if it returns false.
            if (!(flags & kRichClipboard) || !rich || !script->richPaste(*this, *rich))
                insertUserText(text);
        }
    } else {
        insertUserText(text);
    }
    scrollToCaret();
    // False means only that the script prevented the input; the early exits above return true.
    return !prevented;
}

void RichEdit::selectAll(bool deferScroll)
{
    if (flags & kNoSelect)
        return;
    setSelection(0, m_length, deferScroll, true);
    // A deferred call leaves the horizontal scroll where it was.
    if (!deferScroll)
        scrollH = 0;
    if (nativeSelectionMode)
        dragSelecting = true;
}

} // namespace coreplayer::text
