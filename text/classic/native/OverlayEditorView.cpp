/*
 * Fills a rich edit field from the state of an overlay editor and draws it over existing pixels.
 * update compares what the controller and platform show now with the copies kept from its last
 * call and refills the field only when text or style differ; frame, border flags, selection and
 * caret are set on each call. paint draws whatever update left in the field, so it draws nothing
 * until update has run once.
 */
#include "text/classic/native/OverlayEditorView.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/engine/Utf8.h"
#include "text/classic/native/EditorFace.h"
#include "text/classic/native/RadazEdadPlatform.h"

#include <algorithm>

namespace textinput {

using render::SRECT;
using coreplayer::text::ECharFormat;
using coreplayer::text::EParaFormat;
using coreplayer::text::RichEdit;

namespace {

constexpr int32_t kGutter = 2;            // pixels between the frame and the text
// 1600 pixels become 32000 twips, which a signed 16-bit value still holds; 1639 would already pass
// its limit.
constexpr int32_t kMaxFontPixels = 1600;  // the field's sizes are 16-bit twips
constexpr int32_t kVersion = 32;          // a field with no player reads as the newest content

// The codes RadazEdadCodes::shownAlignment gives (left 0, centre 1, right 2).
int32_t paragraphAlignment(int32_t shown)
{
    return shown == 1 ? EParaFormat::kCenter : shown == 2 ? EParaFormat::kRight : EParaFormat::kLeft;
}

} // namespace

void OverlayEditorView::update(const RadazEdadPlatform& platform, const render::SRECT& frame, int32_t fontPixels, bool caretOn)
{
    const RadazEdadCntlr& editor = platform.controller();
    // No family (or an empty one) is the system font, "_sans" here.
    const std::optional<std::u16string>& family = platform.fontFamily();
    const EditorFace chosen = editorFace(family && !family->empty() ? coreplayer::text::utf8Of(*family) : std::string("_sans"),
                                         platform.flag(RadazEdadPlatform::kBoldFlag), platform.flag(RadazEdadPlatform::kItalicFlag));
    const std::string& face = chosen.family;
    const uint32_t style = chosen.style;
    const int32_t pixels = std::clamp(fontPixels, 1, kMaxFontPixels);
    const int32_t align = paragraphAlignment(RadazEdadCodes::shownAlignment(platform.textAlign()));
    // The composition stands in for the selection, the caret after it.
    const int32_t lo = editor.shownSelectionStart(), hi = editor.shownSelectionEnd();
    const std::u16string text = editor.shownText();
    const std::u16string& composition = editor.composition();
    std::u16string shown = text;
    // lo and hi index the text without the composition. With "abcd", a selection from 1 to 3 and
    // the composition "X", the field shows "aXd".
    if (!composition.empty())
        shown.replace(size_t(lo), size_t(hi - lo), composition);

    // Kept apart from a change of text, because a new style also forces the reflow further down
    // even when the layout rectangle stays the same.
    const bool restyled = !m_laidOut || face != m_face || style != m_style || pixels != m_fontPixels ||
                          platform.color() != m_colour || align != m_align || editor.multiline() != m_multiline;
    RichEdit& f = *m_field;
    if (restyled || shown != m_text || composition != m_composition) {
        m_face = face;
        m_style = style;
        m_fontPixels = pixels;
        m_colour = platform.color();
        m_align = align;
        m_multiline = editor.multiline();
        m_text = shown;
        m_composition = composition;
        f.flags = m_multiline ? (RichEdit::kMultiline | RichEdit::kWordWrap) : 0;
        // The format has to be in place before the text goes in, since inserted text takes the
        // field's current character format.
        f.charFormat.setFace(face, kVersion);
        f.charFormat.flags = style;
        f.charFormat.size = -pixels * 20;
        f.charFormat.color = m_colour;
        f.charFormat.invalidateMetrics();
        f.paraFormat.align = align;
        f.deleteRange(0, f.length());
        f.setSelection(0, 0, true, false);
        if (composition.empty()) {
            f.insertText(shown.data(), int32_t(shown.size()), false, true);
        } else {
            // The composition is underlined: it is not text yet.
            f.insertText(text.data(), lo, false, true);
            f.charFormat.flags = style | ECharFormat::kUnderline;
            f.insertText(composition.data(), int32_t(composition.size()), false, true);
            // Without this reset the text after the composition would be underlined too.
            f.charFormat.flags = style;
            f.insertText(text.data() + hi, int32_t(text.size()) - hi, false, true);
        }
    }
    // Set outside the refill, so switching the border or background costs no new layout. A refill
    // has just overwritten all flags, and this puts these two back.
    f.flags = (f.flags & ~(RichEdit::kBorder | RichEdit::kBackground)) |
              (platform.flag(RadazEdadPlatform::kBorderFlag) ? uint32_t(RichEdit::kBorder) : 0u) |
              (platform.flag(RadazEdadPlatform::kBackgroundFlag) ? uint32_t(RichEdit::kBackground) : 0u);
    // The border's box is the frame, in twips through the field's 1/20 scale.
    f.bounds = render::SRECT {frame.xmin * 20, frame.xmax * 20, frame.ymin * 20, frame.ymax * 20};
    render::SRECT inside {frame.xmin + kGutter, frame.xmax - kGutter, frame.ymin + kGutter, frame.ymax - kGutter};
    // A frame narrower than both gutters would give an inverted rectangle, so it collapses to the
    // middle: 10 to 13 gives 12 to 11, and both edges become 11.
    if (inside.xmin > inside.xmax)
        inside.xmin = inside.xmax = (frame.xmin + frame.xmax) / 2;
    if (inside.ymin > inside.ymax)
        inside.ymin = inside.ymax = (frame.ymin + frame.ymax) / 2;
    // setLayoutRect stands first so that it runs on every call; behind the other conditions,
    // short-circuiting would skip it after a restyle.
    if (f.setLayoutRect(inside) || restyled || !m_laidOut)
        f.reflow(0, 0);
    m_laidOut = true;
    // During a composition anchor and caret coincide, so nothing is selected: lo 1 and two
    // composed units put both at 3.
    const int32_t caretAt = composition.empty() ? hi : lo + int32_t(composition.size());
    const int32_t anchor = composition.empty() ? lo : caretAt;
    // Not deferred: the caret is scrolled into view.
    f.setSelection(anchor, caretAt, false, false, false, true);
    f.hasFocus = editor.isFirstResponder();
    f.caretOn = caretOn;
}

void OverlayEditorView::paint(render::LockablePixelStore& store, int32_t originX, int32_t originY)
{
    if (!m_laidOut)
        return;
    platform::fontdraw::DeviceDrawTarget target(store, originX, originY);
    const coreplayer::text::PlatformClipScope scope {&target, render::SRECT::empty()};
    m_field->draw(nullptr, nullptr, nullptr, &scope);
}

std::u16string OverlayEditorView::shownText() const { return m_field->getTextRange16(0, m_field->length(), u"\n"); }

} // namespace textinput
