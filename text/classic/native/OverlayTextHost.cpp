/*
 * Holds the editors laid over a stage, passes first responder status between them, tells them
 * about the keyboard, hands input to the current one and paints those that can be seen. Focus is
 * taken in two steps: becomeFirstResponder only records the editor, and editingBegan then brings
 * the keyboard up; resignFirstResponder undoes both. The editors are held as plain pointers and
 * not owned, so each must detach before it is destroyed. Calls into editors may change the list,
 * so the notification loops walk a copy.
 */
#include "text/classic/native/OverlayTextHost.h"

#include "text/classic/engine/RichEdit.h"
#include "text/classic/native/RadazEdadPlatform.h"

#include <algorithm>
#include <cmath>

namespace textinput {

OverlayTextHost::OverlayTextHost(ViewRect bounds, double screenScale, double keyboardShare)
    : m_bounds(bounds), m_screenScale(screenScale), m_keyboardShare(keyboardShare)
{
}

OverlayTextHost::~OverlayTextHost()
{
    // Editors that outlive the host forget it, quietly.
    m_textInputHook = nullptr;
    // A copy, so that a detach made during forgetStage cannot disturb the loop; the hook is
    // already cleared and stays silent then.
    for (RadazEdadCntlr* editor : std::vector<RadazEdadCntlr*>(m_editors))
        editor->forgetStage();
}

void OverlayTextHost::attach(RadazEdadCntlr& editor)
{
    // Attaching twice keeps the first position, and with it the place in the painting order.
    if (std::find(m_editors.begin(), m_editors.end(), &editor) == m_editors.end())
        m_editors.push_back(&editor);
}

// Without notifications: the editor resigned before, or is being destroyed.
void OverlayTextHost::detach(RadazEdadCntlr& editor)
{
    if (m_firstResponder == &editor) {
        m_firstResponder = nullptr;
        m_keyboardShown = false;
        if (m_textInputHook)
            m_textInputHook(false);
    }
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), &editor), m_editors.end());
}

ViewRect OverlayTextHost::keyboardFrame() const
{
    // Bounds 320 by 480 at the origin with a share of 0.4 give a height of 192, starting at y 288.
    const double height = m_bounds.height * m_keyboardShare;
    return {m_bounds.x, m_bounds.y + m_bounds.height - height, m_bounds.width, height};
}

void OverlayTextHost::post(void (RadazEdadCntlr::*notification)())
{
    // A notification may detach editors: walk a copy, skipping those gone.
    for (RadazEdadCntlr* editor : std::vector<RadazEdadCntlr*>(m_editors))
        if (std::find(m_editors.begin(), m_editors.end(), editor) != m_editors.end())
            (editor->*notification)();
}

void OverlayTextHost::postShow()
{
    const ViewRect frame = keyboardFrame();
    for (RadazEdadCntlr* editor : std::vector<RadazEdadCntlr*>(m_editors))
        if (std::find(m_editors.begin(), m_editors.end(), editor) != m_editors.end())
            editor->keyboardDidShow(frame);
}

void OverlayTextHost::becomeFirstResponder(RadazEdadCntlr& editor)
{
    if (m_firstResponder == &editor)
        return;
    if (m_firstResponder) {
        // The old editor ends its edit; the keyboard stays up.
        RadazEdadCntlr* old = m_firstResponder;
        // Cleared before endEditing, so that a resign or detach coming back from it finds another
        // state and leaves the keyboard up.
        m_firstResponder = nullptr;
        old->endEditing();
    }
    m_firstResponder = &editor;
}

void OverlayTextHost::editingBegan(RadazEdadCntlr& editor)
{
    if (m_firstResponder != &editor)
        return;
    // Only the change from down to up starts text input; an editor taking over just causes another
    // did-show.
    if (!m_keyboardShown && m_textInputHook)
        m_textInputHook(true);
    m_keyboardShown = true;
    postShow();
}

void OverlayTextHost::resignFirstResponder(RadazEdadCntlr& editor)
{
    if (m_firstResponder != &editor)
        return;
    post(&RadazEdadCntlr::keyboardWillHide);
    // Cleared before endEditing, so that a nested resign returns at the test above instead of
    // posting twice.
    m_firstResponder = nullptr;
    editor.endEditing();
    m_keyboardShown = false;
    if (m_textInputHook)
        m_textInputHook(false);
    post(&RadazEdadCntlr::keyboardDidHide);
}

void OverlayTextHost::turn(const ViewRect& bounds)
{
    // With no keyboard up there is nothing to announce, and equal bounds are no turn.
    if (bounds == m_bounds || !m_keyboardShown || !m_firstResponder) {
        m_bounds = bounds;
        return;
    }
    if (m_keyboardHidesOnTurn) {
        // True only during these two posts, so an editor can tell this hide from a real one. The
        // first responder and m_keyboardShown stay as they are, and text input is not stopped.
        m_reorienting = true;
        post(&RadazEdadCntlr::keyboardWillHide);
        post(&RadazEdadCntlr::keyboardDidHide);
        m_reorienting = false;
    }
    // Changed only after the hide posts, which still see the old bounds; postShow then works out
    // the keyboard frame from the new ones.
    m_bounds = bounds;
    postShow();
}

void OverlayTextHost::setClassicKeyboardActive(bool on)
{
    if (on == m_classicKeyboard)
        return;
    m_classicKeyboard = on;
    // While an overlay editor has the keyboard up, only the flag changes and text input is left
    // alone.
    if (!m_keyboardShown && m_textInputHook)
        m_textInputHook(on);
}

void OverlayTextHost::resignAll()
{
    if (m_firstResponder)
        resignFirstResponder(*m_firstResponder);
}

// Without a scroller the stage moves up by as much as the target's bottom
// lies below the visible part, never down past its place; both the
// bounds: back.
void OverlayTextHost::scrollRectIntoView(const ViewRect& target, const ViewRect& visible)
{
    if (m_scroller) {
        m_scroller(target, visible);
        return;
    }
    // A target ending at 400 with the visible part ending at 288 gives an offset of -112; one
    // ending at 200 gives 0.
    const double below = (target.y + target.height) - (visible.y + visible.height);
    m_panOffset = below > 0 ? -below : 0;
}

int32_t OverlayTextHost::panPixels() const { return int32_t(std::lround(m_panOffset * m_screenScale)); }

// Frames in points become device pixels (rounded); the font's size on the
// screen in points likewise.
namespace {

// A visible editor with a view and a frame that is not empty.
bool paints(RadazEdadCntlr& editor)
{
    const ViewRect& f = editor.frame();
    return editor.platform().view() && editor.visible() && f.width > 0 && f.height > 0;
}

} // namespace

bool OverlayTextHost::hasEditorsToPaint() const
{
    return std::any_of(m_editors.begin(), m_editors.end(), [](RadazEdadCntlr* editor) { return paints(*editor); });
}

bool OverlayTextHost::caretOn() const
{
    // The caret is on in the even intervals of kCaretBlinkMs, starting with the one at time 0.
    return !m_clock || (m_clock() / coreplayer::text::RichEdit::kCaretBlinkMs) % 2 == 0;
}

void OverlayTextHost::paintEditors(render::LockablePixelStore& store)
{
    const double s = m_screenScale > 0 ? m_screenScale : 1;
    const bool caret = caretOn();
    for (RadazEdadCntlr* editor : m_editors) {
        if (!paints(*editor))
            continue;
        RadazEdadPlatform& platform = editor->platform();
        OverlayEditorView* view = platform.view();
        const ViewRect& f = editor->frame();
        // The edges are rounded, not the width, so frames that touch in points also touch in
        // pixels. At scale 1.5, x 1 and width 1 give 2 to 3, and a neighbour at x 2 starts at 3.
        const render::SRECT frame {int32_t(std::lround(f.x * s)), int32_t(std::lround((f.x + f.width) * s)),
                                       int32_t(std::lround(f.y * s)), int32_t(std::lround((f.y + f.height) * s))};
        view->update(platform, frame, int32_t(std::lround(platform.pointSize() * s)), caret);
        // With a pan of -224 pixels, row 0 of the store is frame row 224, so an editor at row 300
        // appears at row 76.
        view->paint(store, 0, -panPixels());
    }
}

RadazEdadCntlr* OverlayTextHost::editorAt(double x, double y) const
{
    // Walked backwards because the editor attached last is painted last and lies on top. The pan
    // offset is not applied here, so the point must be in the same unshifted points as the frames.
    for (auto it = m_editors.rbegin(); it != m_editors.rend(); ++it) {
        const ViewRect& f = (*it)->frame();
        if ((*it)->visible() && x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height)
            return *it;
    }
    return nullptr;
}

bool OverlayTextHost::typeText(const std::u16string& text) { return m_firstResponder && m_firstResponder->typeText(text); }

// True means only that an editor received the composition, as with returnKey; typeText and
// deleteBackward pass on the editor's own answer.
bool OverlayTextHost::setComposition(const std::u16string& text)
{
    if (!m_firstResponder)
        return false;
    m_firstResponder->setComposition(text);
    return true;
}

bool OverlayTextHost::returnKey()
{
    if (!m_firstResponder)
        return false;
    m_firstResponder->returnKey();
    return true;
}

bool OverlayTextHost::deleteBackward() { return m_firstResponder && m_firstResponder->deleteBackward(); }

} // namespace textinput
