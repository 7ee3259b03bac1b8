#pragma once
// What an overlay editor shows: a classic text field of its own, with no
// display node, laid out in the editor's frame (device pixels) in the
// editor's font family, weight, posture, size, colour and alignment, and
// holding what the controller shows: the text (U+25CF per unit for secure
// entry) with the composition at the caret, underlined, the selection,
// and the caret while the editor is first responder and 'caretOn' (the
// host times the blink by the player's clock).
//
// It is drawn over pixels that are already there (the rastered stage, a
// bitmap) with device fonts, so nothing of the stage is redrawn for it.
// The field is a collected object; whoever made the view keeps it reachable.

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <string>

namespace render { class LockablePixelStore; }

namespace coreplayer {
namespace text {
class RichEdit;
}
}

namespace textinput {

class RadazEdadPlatform;

class OverlayEditorView {
public:
    explicit OverlayEditorView(coreplayer::text::RichEdit* field) : m_field(field) { }
    coreplayer::text::RichEdit* field() const { return m_field; }

    // Lays the field out for 'platform' in 'frame' (pixels of the place it
    // is drawn in) with the font 'fontPixels' pixels high (at least 1, at
    // most 1600). Only what changed since the last call is laid out again.
    void update(const RadazEdadPlatform& platform, const render::SRECT& frame, int32_t fontPixels, bool caretOn = true);
    // Draws the field as last updated into 'store' (locked), whose pixel
    // (0, 0) is frame pixel (originX, originY).
    void paint(render::LockablePixelStore& store, int32_t originX, int32_t originY);

    // What the field holds now (for checks).
    std::u16string shownText() const;

private:
    coreplayer::text::RichEdit* m_field;
    std::u16string m_text;
    std::u16string m_composition;
    std::string m_face;
    int32_t m_fontPixels = -1;
    uint32_t m_colour = 0, m_style = 0;
    int32_t m_align = -1;
    bool m_multiline = false;
    bool m_laidOut = false;
};

} // namespace textinput
