#pragma once
// The edit state of a focused text field that a timeline seek carries over
// to the field's new instance. Owned by the display list of the movie.

#include <cstdint>

namespace render {

// What the text engine reports of a field when the seek saves it.
struct TextFieldEditState {
    const char* variableName;   // may be null
    int32_t depth;
    int32_t selectionBegin;
    int32_t selectionEnd;
    int32_t scrollH;
    int32_t scrollV;
    bool dragSelecting;
};

class SavedTextFieldState {
public:
    SavedTextFieldState() = default;
    ~SavedTextFieldState() { clear(); }
    SavedTextFieldState(const SavedTextFieldState&) = delete;
    SavedTextFieldState& operator=(const SavedTextFieldState&) = delete;

    // Copies the field's state; null (a node without a text field) clears.
    void save(const TextFieldEditState* field);
    // Frees the path and zeroes the record.
    void clear();

    const char* path() const { return m_path; }
    int32_t depth() const { return m_depth; }
    int32_t selectionBegin() const { return m_selectionBegin; }
    int32_t selectionEnd() const { return m_selectionEnd; }
    int32_t scrollH() const { return m_scrollH; }
    int32_t scrollV() const { return m_scrollV; }
    bool dragSelecting() const { return m_dragSelecting; }

private:
    char* m_path = nullptr;
    int32_t m_depth = 0;
    int32_t m_selectionBegin = 0;
    int32_t m_selectionEnd = 0;
    int32_t m_scrollH = 0;
    int32_t m_scrollV = 0;
    bool m_dragSelecting = false;
};

} // namespace render
