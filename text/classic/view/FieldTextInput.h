#pragma once
// The platform's text input of one field (TextInputClient): typed strings,
// the input method's composition and its commit, and the box, selection
// and text questions, answered by the field itself. The input-method
// bridge asks the text focus for its field's one, so a field answers
// whether or not it has a script object. Each operation that changes the
// field tells its 'changed' hook (the node is drawn again). Main thread only.

#include "player/display/script/objects/TextInputClient.h"

#include <functional>

namespace coreplayer::text {

class RichEdit;

class FieldTextInput final : public TextInputClient {
public:
    FieldTextInput(RichEdit& field, std::function<void()> changed) : m_field(field), m_changed(std::move(changed)) { }

    // Editable fields only: the text as typed input at the selection,
    // then the field's "change".
    bool insertText(std::u16string_view text) override;
    void updateComposition(std::u16string_view text, int32_t start, int32_t end) override;
    // The commit with its "textInput" and "change".
    void confirmComposition(std::u16string_view text) override;
    bool getTextBounds(int32_t index, render::SRECT& box) override;
    bool getCompositionRange(int32_t& start, int32_t& end) override;
    bool verticalTextLayout() override { return false; }
    bool getSelectionRange(int32_t& begin, int32_t& end, bool& editable) override;
    // As the script's setSelection.
    void selectRange(int32_t begin, int32_t end) override;
    bool getTextInRange(int32_t begin, int32_t end, std::u16string& out) override;

private:
    RichEdit& m_field;
    std::function<void()> m_changed;
};

} // namespace coreplayer::text
