/*
 * Turns the platform's text input calls into operations on one field. The editing calls change the
 * field first and then run the changed hook, so the redraw is asked for with the new content in
 * place; the questions leave that hook alone.
 */
#include "text/classic/view/FieldTextInput.h"

#include "text/classic/engine/FieldServices.h"
#include "text/classic/engine/RichEdit.h"

#include <algorithm>
#include <string>

namespace coreplayer::text {

bool FieldTextInput::insertText(std::u16string_view text)
{
    if (!m_field.isEditable())
        return false;
    m_field.insertUtf16Text(text.data(), int32_t(text.size()), true, false);
    // Both the services and their script side may be absent, and the text is inserted all the
    // same. The hook runs after the script's handler, so its mark also covers what the handler did
    // to the field.
    if (FieldScriptSide* script = m_field.services() ? m_field.services()->scriptSide : nullptr)
        script->dispatchChange(m_field);
    m_changed();
    return true;
}

void FieldTextInput::updateComposition(std::u16string_view text, int32_t start, int32_t end)
{
    m_field.setCompositionText(std::u16string(text), start, end);
    m_changed();
}

void FieldTextInput::confirmComposition(std::u16string_view text)
{
    m_field.insertInputMethodText(std::u16string(text));
    m_changed();
}

bool FieldTextInput::getTextBounds(int32_t index, render::SRECT& box)
{
    // The variable may have changed the text and the node may have moved, so both are brought up
    // to date before the box is measured.
    m_field.syncFromVariable();
    m_field.updateDeviceMatrix();
    return m_field.textBoundsInPixels(index, box);
}

bool FieldTextInput::getCompositionRange(int32_t& start, int32_t& end)
{
    m_field.getComposition(start, end);
    // An empty range, such as 4 to 4, means no composition, though both outputs are still written.
    return start < end;
}

bool FieldTextInput::getSelectionRange(int32_t& begin, int32_t& end, bool& editable)
{
    // The two ends are put in order: a selection from 7 back to 3 is reported as 3 to 7.
    begin = std::min(m_field.selectionBegin(), m_field.selectionEnd());
    end = std::max(m_field.selectionBegin(), m_field.selectionEnd());
    editable = m_field.isEditable();
    return true;
}

void FieldTextInput::selectRange(int32_t begin, int32_t end)
{
    m_field.selectFromScript(begin, end, m_field.hasTextFocus() || m_field.alwaysShowSelection);
    m_changed();
}

bool FieldTextInput::getTextInRange(int32_t begin, int32_t end, std::u16string& out)
{
    if (end < begin)
        return false;
    out = m_field.getTextRange16(begin, end, nullptr);
    return true;
}

} // namespace coreplayer::text
