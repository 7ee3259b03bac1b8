/*
 * Keeps a private copy of a text field's edit state; the path string is the one heap block it
 * owns, freed before each replacement and again by clear, which the destructor runs.
 */
#include "render/bitmaps/core/SavedTextFieldState.h"

#include "base/text/strings/CStringUtils.h"
#include "base/vmpi/VMPIAlloc.h"

namespace render {

void SavedTextFieldState::save(const TextFieldEditState* field)
{
    if (!field) {
        clear();
        return;
    }
    VMPI_free(m_path);
    m_path = field->variableName ? base::strdupAlloc(field->variableName) : nullptr;
    m_depth = field->depth;
    m_selectionBegin = field->selectionBegin;
    m_selectionEnd = field->selectionEnd;
    m_scrollH = field->scrollH;
    m_scrollV = field->scrollV;
    m_dragSelecting = field->dragSelecting;
}

void SavedTextFieldState::clear()
{
    VMPI_free(m_path);
    // Nulled so that a later save or the destructor does not free the same block twice.
    m_path = nullptr;
    m_depth = m_selectionBegin = m_selectionEnd = m_scrollH = m_scrollV = 0;
    m_dragSelecting = false;
}

} // namespace render
