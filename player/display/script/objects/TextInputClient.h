#pragma once
// What the platform's text input asks of the focused text field: typed
// strings, the input method's composition and its commit, and the
// geometry, selection and text questions an input method needs. A text
// field object is one; the input-method bridge asks the display list's
// text focus for it before it turns to a script input-method client.

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    // True when the focused field is editable and took the text.
    virtual bool insertText(std::u16string_view text) = 0;
    virtual void updateComposition(std::u16string_view text, int32_t start, int32_t end) = 0;
    virtual void confirmComposition(std::u16string_view text) = 0;
    // A character's box in whole pixels of the field; false when it has none.
    virtual bool getTextBounds(int32_t index, render::SRECT& box) = 0;
    // True for a composition that is not empty.
    virtual bool getCompositionRange(int32_t& start, int32_t& end) = 0;
    virtual bool verticalTextLayout() = 0;
    virtual bool getSelectionRange(int32_t& begin, int32_t& end, bool& editable) = 0;
    virtual void selectRange(int32_t begin, int32_t end) = 0;
    // Line feeds kept, carriage returns left out; false for end < begin.
    virtual bool getTextInRange(int32_t begin, int32_t end, std::u16string& out) = 0;
};

} // namespace coreplayer
