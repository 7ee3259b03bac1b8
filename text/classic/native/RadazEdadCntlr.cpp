/*
 * Runs one overlay text editor: its text and selection, the start and end of an edit, and its
 * answers to the soft keyboard. Typed text, backspace and a multi-line Return all meet in
 * replaceSelection, which asks shouldChangeText before it touches the text and reports the change
 * afterwards; setText goes round both. m_editing marks an edit between beginEditing and
 * endEditing, while first-responder status is asked of the host each time. Platform notifications
 * are direct calls that may come back into the controller, so state is set before them and the
 * host pointer is tested again after them.
 */
#include "text/classic/native/RadazEdadCntlr.h"

#include "text/classic/native/RadazEdadPlatform.h"

#include <algorithm>

namespace textinput {

namespace {

constexpr char16_t kSecureMark = u'\u25cf';   // BLACK CIRCLE

} // namespace

RadazEdadCntlr::RadazEdadCntlr(RadazEdadPlatform& platform, bool multiline, bool panning)
    : m_platform(platform), m_multiline(multiline), m_panning(panning)
{
}

// Quietly: a destructor tells no script of anything.
RadazEdadCntlr::~RadazEdadCntlr()
{
    if (m_host)
        m_host->detach(*this);
}

void RadazEdadCntlr::setStage(NativeTextHost* host)
{
    // Setting the same host again must not resign and detach an editor that is in use.
    if (host == m_host)
        return;
    if (m_host) {
        // The old host is asked to resign the editor while it still holds it; only then is the
        // editor detached and the pointer replaced.
        if (m_host->isFirstResponder(*this))
            m_host->resignFirstResponder(*this);
        m_host->detach(*this);
    }
    m_host = host;
    if (m_host)
        m_host->attach(*this);
}

// The platform's should-begin answer: full screen without interaction and
// a read-only editor refuse; a keyboard already up for a classic field is
// taken over; otherwise "softKeyboardActivating" may refuse.
void RadazEdadCntlr::beginEditing()
{
    if (!m_host || m_editing)
        return;
    if (m_host->fullScreenWithoutInteraction() || !m_editable)
        return;
    if (!m_host->classicKeyboardActive() && m_platform.notifySoftKeyboardActivating())
        return;
    // Set before the host and the callback are called, so that a nested beginEditing returns at
    // once and a nested endEditing finds an edit to end.
    m_editing = true;
    m_host->becomeFirstResponder(*this);
    m_platform.notifyBeginEditing();
    // The focus callback may have ended the edit or taken the editor off its stage; the keyboard
    // is then not asked for.
    if (m_host && m_editing)
        m_host->editingBegan(*this);
}

void RadazEdadCntlr::endEditing()
{
    if (!m_editing)
        return;
    // Cleared first, so that a second endEditing reached through the resignation or the focus
    // callback does nothing and focus-out is reported once per edit.
    m_editing = false;
    m_composition.clear();
    if (m_host && m_host->isFirstResponder(*this))
        m_host->resignFirstResponder(*this);
    m_platform.notifyEndEditing();
}

bool RadazEdadCntlr::editable() const
{
    if (m_disableInteraction || (m_host && m_host->fullScreenWithoutInteraction()))
        return false;
    return m_editable;
}

void RadazEdadCntlr::setEditable(bool on)
{
    // Stored before the edit ends, so a focus-out callback that calls beginEditing is already
    // refused.
    m_editable = on;
    if (!on)
        endEditing();
}

void RadazEdadCntlr::setDisableInteraction(bool on)
{
    // Kept apart from m_editable, so turning this off again brings back whatever setEditable last
    // stored.
    m_disableInteraction = on;
    if (on)
        endEditing();
}

void RadazEdadCntlr::setText(std::u16string text)
{
    if (!m_multiline)
        std::replace(text.begin(), text.end(), u'\t', u' ');
    m_text = std::move(text);
    const int32_t n = int32_t(m_text.size());
    // The selection keeps its place where it can: with the caret at 5, a new text of 2 units moves
    // it to 2. replaceSelection relies on both ends lying within the text.
    m_selStart = std::min(m_selStart, n);
    m_selEnd = std::min(m_selEnd, n);
}

std::u16string RadazEdadCntlr::shownText() const
{
    // One mark per UTF-16 unit keeps selection indices valid for the shown string too; a character
    // stored as a surrogate pair shows two marks.
    return m_secure ? std::u16string(m_text.size(), kSecureMark) : m_text;
}

// A single-line control reports no selection.
int32_t RadazEdadCntlr::selectionStartIndex() const { return m_multiline ? std::min(m_selStart, m_selEnd) : -1; }

int32_t RadazEdadCntlr::selectionEndIndex() const { return m_multiline ? std::max(m_selStart, m_selEnd) : -1; }

// Each end above the length (as unsigned, so also below 0) becomes the
// length. A single-line editor takes only a select-all, from version 15.
void RadazEdadCntlr::setSelection(int32_t a, int32_t b)
{
    // With 5 units of text, (-1, 2) gives 5 and 2, so the selection is [2, 5): a negative index
    // means the end, not the start. For the same reason (0, -1) counts as a select-all. On a
    // single-line editor any other range leaves the selection as it was.
    const uint32_t n = uint32_t(m_text.size());
    const uint32_t ua = uint32_t(a) > n ? n : uint32_t(a);
    const uint32_t ub = uint32_t(b) > n ? n : uint32_t(b);
    const int32_t start = int32_t(std::min(ua, ub)), end = int32_t(std::max(ua, ub));
    if (m_multiline) {
        m_selStart = start;
        m_selEnd = end;
    } else if (m_versions.v15 && start == 0 && end == int32_t(n) && n != 0) {
        m_selStart = 0;
        m_selEnd = end;
    }
}

bool RadazEdadCntlr::shouldChangeText(uint32_t start, uint32_t length, const std::u16string& replacement) const
{
    // Zero means no limit. With a limit of 5 and a text of 10 units set by script, deleting one
    // unit leaves 9: refused under v14, allowed before it because the text does not grow.
    const uint32_t max = uint32_t(m_platform.maxChars());
    if (max != 0) {
        const uint32_t current = uint32_t(m_text.size());
        const uint32_t after = current - length + uint32_t(replacement.size());
        if ((m_versions.v14 || after > current) && after > max)
            return false;
    }
    (void)start;
    // A pure deletion adds no units, so the restrict map has no say in it.
    if (replacement.empty() || !m_restrict)
        return true;
    return m_restrict->allows(replacement);
}

bool RadazEdadCntlr::replaceSelection(const std::u16string& with)
{
    // The ends may be stored in either order. Replacing [1, 3) of "abcd" by "X" gives "aXd" with
    // the caret at 2; the text and caret are final before the change is reported, so the callback
    // reads the new state.
    const uint32_t start = uint32_t(std::min(m_selStart, m_selEnd));
    const uint32_t length = uint32_t(std::max(m_selStart, m_selEnd)) - start;
    if (!shouldChangeText(start, length, with))
        return false;
    m_text.replace(start, length, with);
    m_selStart = m_selEnd = int32_t(start + with.size());
    m_platform.notifyChange();
    return true;
}

bool RadazEdadCntlr::typeText(const std::u16string& typed)
{
    if (!isFirstResponder())
        return false;
    // Committed text takes the place of the composition, which goes even if the edit is then
    // refused.
    m_composition.clear();
    std::u16string text = typed;
    if (!m_multiline)
        std::replace(text.begin(), text.end(), u'\t', u' ');
    return replaceSelection(text);
}

bool RadazEdadCntlr::deleteBackward()
{
    if (!isFirstResponder())
        return false;
    // A bare caret is widened to the unit before it, so caret 3 removes [2, 3) and ends at 2. At
    // position 0 nothing is deleted and no change is reported.
    if (m_selStart == m_selEnd) {
        if (m_selEnd == 0)
            return false;
        m_selStart = m_selEnd - 1;
    }
    return replaceSelection(u"");
}

void RadazEdadCntlr::returnKey()
{
    if (!isFirstResponder())
        return;
    if (m_multiline) {
        replaceSelection(u"\n");
        return;
    }
    if (m_platform.notifyReturnKey())
        return;
    // Set before endEditing, because the resignation may hide the keyboard at once and
    // keyboardDidHide reads the trigger.
    m_deactivateTrigger = 1;
    endEditing();
}

// Reported only by the first responder: the editor is panned into view
// above the keyboard, then the activate event carries the keyboard's
// area in device pixels.
void RadazEdadCntlr::keyboardDidShow(const ViewRect& keyboard)
{
    if (!isFirstResponder())
        return;
    const double scale = m_host->screenScale();
    // Edges are cut to whole points before scaling and cut again after it. At scale 1.5, x 10.7
    // gives 15, and a right edge of 31.3 gives 46.
    render::SRECT area;
    area.xmin = int32_t(int32_t(keyboard.x) * scale);
    area.ymin = int32_t(int32_t(keyboard.y) * scale);
    area.xmax = int32_t(int32_t(keyboard.x + keyboard.width) * scale);
    area.ymax = int32_t(int32_t(keyboard.y + keyboard.height) * scale);
    if (area.xmax <= area.xmin || area.ymax <= area.ymin)
        area = render::SRECT::empty();
    if (m_orientationChanging) {
        (void)m_platform.notifySoftKeyboardActivating();
        m_orientationChanging = false;
    }
    panStageForVisibility(keyboard);
    m_platform.notifySoftKeyboardActivate(area);
}

// Noted before the keyboard goes, since the editor may have resigned by the time keyboardDidHide
// runs.
void RadazEdadCntlr::keyboardWillHide() { m_dispatchDeactivate = isFirstResponder(); }

void RadazEdadCntlr::keyboardDidHide()
{
    if (m_versions.v15)
        m_dispatchDeactivate = true;
    else if (!m_dispatchDeactivate)
        return;
    m_platform.notifySoftKeyboardDeactivate(m_deactivateTrigger);
    // Reset after the report, so a later hide not caused by Return is not reported as the user's.
    m_deactivateTrigger = 0;
    if (m_panning && m_host)
        m_host->scrollRectIntoView(m_host->bounds(), m_host->bounds());
    m_orientationChanging = m_host && m_host->isReorienting();
}

void RadazEdadCntlr::panStageForVisibility(const ViewRect& keyboard)
{
    if (!m_panning || !m_host)
        return;
    // The keyboard's height is taken off the bottom: bounds of 600 and a keyboard of 250 leave
    // 350, and a taller editor is cut to 350 so that it can fit.
    ViewRect visible = m_host->bounds();
    visible.height -= keyboard.height;
    ViewRect target = m_frame;
    target.height = std::min(target.height, visible.height);
    m_host->scrollRectIntoView(target, visible);
}

} // namespace textinput
