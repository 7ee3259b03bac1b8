#include "text/classic/native/TextEditController.h"

#include "player/core/input/ZolvoKey.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "text/classic/engine/FieldServices.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/view/FieldRegistry.h"

#include <algorithm>
#include <cmath>

namespace textinput {

using coreplayer::text::RichEdit;

TextEditController::TextEditController(coreplayer::View& view, coreplayer::DisplayList& list,
                                       coreplayer::text::FieldRegistry& fields, OverlayTextHost& keyboard, bool panning)
    : m_view(view), m_list(list), m_fields(fields), m_keyboard(keyboard), m_panning(panning)
{
}

TextEditController::~TextEditController() = default;

RichEdit* TextEditController::focusedEditText() const
{
    coreplayer::SObject* node = m_list.textFocus();
    RichEdit* field = node ? m_fields.fieldOf(*node) : nullptr;
    return field && field->isEditable() ? field : nullptr;
}

RichEdit* TextEditController::liveField()
{
    if (m_field && focusedEditText() != m_field) {
        m_field = nullptr;
        m_text.clear();
    }
    return m_field;
}

// The field's frame in stage-view points: its bounds through its place on
// the stage (twips), then the stage matrix to device sub-pixels, then
// pixels (the list's anti-alias factor) and points (the screen scale).
ViewRect TextEditController::fieldFrame(RichEdit& field) const
{
    coreplayer::SObject* node = field.owner();
    return node ? frameOfStageRect(node->localToGlobalRect(false)) : ViewRect {};
}

ViewRect TextEditController::frameOfStageRect(const render::SRECT& r) const
{
    if (r.isEmpty())
        return {};
    render::SRECT device;
    render::MATRIX::transformRect(m_list.stageMatrix(), r, device);
    const double s = (m_keyboard.screenScale() > 0 ? m_keyboard.screenScale() : 1) * coreplayer::DisplayList::antialiasFactorOf(&m_list);
    return {device.xmin / s, device.ymin / s, (device.xmax - device.xmin) / s, (device.ymax - device.ymin) / s};
}

void TextEditController::editTextGlobalBoundsChanged(const RichEdit* field, const render::SRECT& bounds)
{
    if (!field || field != liveField())
        return;
    m_fieldFrame = frameOfStageRect(bounds);
    scrollEditTextIntoView();
}

// Only a change the editor did not make itself moves its selection.
void TextEditController::editTextSelectionChanged(const RichEdit* field)
{
    if (!field || field != liveField())
        return;
    const int32_t length = int32_t(m_text.size());
    m_selStart = std::clamp(std::min(field->selectionBegin(), field->selectionEnd()), 0, length);
    m_selEnd = std::clamp(std::max(field->selectionBegin(), field->selectionEnd()), 0, length);
}

bool TextEditController::showSoftKeyboard(bool show)
{
    if (m_returning)
        return true;
    RichEdit* field = focusedEditText();
    if (show && m_keyboardActive && field && field == m_field)
        return true;
    // A running session ends first (its text is already in the field).
    if (m_field)
        endSession();
    if (!show || !field) {
        if (m_keyboardActive)
            keyboardDidHide();
        return true;
    }
    // The view answers true unless the activating event was prevented.
    if (!m_view.softKeyboardEvent(coreplayer::View::kSoftKeyboardActivating, 0, 0, 0, 0, false))
        return true;
    m_field = field;
    m_triggerType = 0;
    coreplayer::RichEditView* view = m_fields.richEditOf(*field->owner());
    m_text = view ? view->getTextRange(0, view->textLength(), u"\n") : std::u16string();
    m_maxChars = field->maxChars;
    m_selStart = std::min(field->selectionBegin(), field->selectionEnd());
    m_selEnd = std::max(field->selectionBegin(), field->selectionEnd());
    m_fieldFrame = fieldFrame(*field);
    if (!m_keyboardActive)
        keyboardDidShow();
    return true;
}

// The activate event carries the keyboard in device pixels: x 0, y the
// top of the keyboard, the keyboard's width and height, each scaled by
// the screen scale.
void TextEditController::keyboardDidShow()
{
    m_keyboardActive = true;
    m_keyboard.setClassicKeyboardActive(true);
    if (m_hideOnOrientationChange) {
        (void)m_view.softKeyboardEvent(coreplayer::View::kSoftKeyboardActivating, 0, 0, 0, 0, false);
        m_hideOnOrientationChange = false;
    }
    const ViewRect bounds = m_keyboard.bounds();
    const ViewRect frame = m_keyboard.keyboardFrame();
    const double s = m_keyboard.screenScale();
    m_view.softKeyboardEvent(coreplayer::View::kSoftKeyboardActivate, 0, std::trunc(s * std::trunc(bounds.height - frame.height)),
                             std::trunc(s * frame.width), std::trunc(s * frame.height), false);
    scrollEditTextIntoView();
}

void TextEditController::keyboardTurned()
{
    if (!m_keyboardActive)
        return;
    if (m_systemMajor < 8)
        keyboardDidHide(nullptr, true);
    keyboardDidShow();
}

// The keyboard's owner hears it when there is one; else the focused object
// (as the user's doing), else the object that had the focus.
void TextEditController::keyboardDidHide(coreplayer::EventDispatcherObject* lastFocus, bool reorienting)
{
    m_keyboardActive = false;
    m_keyboard.setClassicKeyboardActive(false);
    if (m_view.softKeyboardOwner()) {
        m_view.softKeyboardEvent(coreplayer::View::kSoftKeyboardDeactivate, 0, 0, 0, 0, m_triggerType != 0);
    } else if (!m_view.keyboardDidHide() && lastFocus) {
        if (coreplayer::StageObject* stage = coreplayer::StageObject::ofList(m_list))
            stage->setSoftKeyboardRect(coreplayer::newScriptRectangle(stage->playerToplevel(), 0, 0, 0, 0));
        coreplayer::PlayerOxmCore* core = lastFocus->playerCore();
        if (core)
            coreplayer::dispatchSoftKeyboardEvent(lastFocus, core->strings().internConstantString("softKeyboardDeactivate"), true, false,
                nullptr, core->strings().internConstantString(m_triggerType != 0 ? "userTriggered" : "contentTriggered"));
    }
    m_triggerType = 0;
    scrollEditTextIntoView();
    m_hideOnOrientationChange = reorienting;
}

void TextEditController::scrollEditTextIntoView()
{
    if (!m_panning)
        return;
    const ViewRect bounds = m_keyboard.bounds();
    if (m_keyboardActive && m_field) {
        ViewRect visible = bounds;
        visible.height -= m_keyboard.keyboardFrame().height;
        ViewRect target = m_fieldFrame;
        target.height = std::min(target.height, visible.height);
        m_keyboard.scrollRectIntoView(target, visible);
    } else {
        m_keyboard.scrollRectIntoView(bounds, bounds);
    }
}

void TextEditController::endSession()
{
    if (liveField())
        setTextAndDispatchEvents();
    m_field = nullptr;
    m_text.clear();
}

// maxChars (when at least 1) and the field's restrict test.
bool TextEditController::shouldChange(uint32_t start, uint32_t length, const std::u16string& replacement)
{
    RichEdit* field = liveField();
    if (!field || (m_changePrevented && m_changePrevented()))
        return false;
    (void)start;
    if (m_maxChars >= 1 && int64_t(m_text.size()) + int64_t(replacement.size()) - int64_t(length) > m_maxChars)
        return false;
    return field->isTextAllowed(replacement.data(), int32_t(replacement.size()), 1) == 1;
}

bool TextEditController::replaceSelection(const std::u16string& with)
{
    const uint32_t start = uint32_t(m_selStart), length = uint32_t(m_selEnd - m_selStart);
    if (!shouldChange(start, length, with))
        return false;
    m_text.replace(start, length, with);
    m_selStart = m_selEnd = int32_t(start + with.size());
    setTextAndDispatchEvents();
    return true;
}

// The editor's whole text replaces the field's as typed input; "change"
// when the HTML text differs; the editor's caret becomes the field's.
void TextEditController::setTextAndDispatchEvents()
{
    RichEdit* field = liveField();
    if (!field || (m_changePrevented && m_changePrevented()))
        return;
    const std::string before = field->getHtmlText();
    field->setSelection(0, field->length(), true, false);
    if (m_text.empty())
        field->deleteSelection();
    else
        field->insertUtf16Text(m_text.data(), int32_t(m_text.size()), true, true);
    if (field->getHtmlText() != before) {
        coreplayer::text::FieldScriptSide* script = field->services() ? field->services()->scriptSide : nullptr;
        if (script && script->hasDisplayObject(*field))
            script->dispatchChange(*field);
    }
    // Forced, so that the caret is scrolled into view even where the
    // insertion left the selection as it was: the field's scroll follows
    // the editor's, which keeps its caret visible.
    if ((field = liveField()))
        field->setSelection(m_selStart, m_selEnd, false, false, false, true);
}

bool TextEditController::typeText(const std::u16string& typed)
{
    if (!liveField() || typed.empty())
        return false;
    std::u16string text = typed;
    if (!(m_field->flags & RichEdit::kMultiline))
        std::replace(text.begin(), text.end(), u'\n', u' ');
    return replaceSelection(text);
}

bool TextEditController::deleteBackward()
{
    if (!liveField())
        return false;
    if (m_selStart == m_selEnd) {
        if (m_selStart == 0)
            return false;
        --m_selStart;
    }
    return replaceSelection(u"");
}

// A multi-line field takes a line break. A single-line one writes back,
// hears Enter down and up, loses the focus, and the keyboard goes as the
// user's doing.
bool TextEditController::returnKey()
{
    RichEdit* field = liveField();
    if (!field)
        return false;
    if (field->flags & RichEdit::kMultiline)
        return replaceSelection(u"\n");
    setTextAndDispatchEvents();
    const coreplayer::ZolvoKey enter(coreplayer::ZolvoKey::kEnter, true);
    m_view.keyDown(enter);
    m_view.keyUp(enter);
    m_triggerType = 1;
    coreplayer::SObject* node = field->owner();
    coreplayer::EventDispatcherObject* focused = node ? coreplayer::EventDispatcherObject::ofNode(node) : nullptr;
    m_field = nullptr;
    m_text.clear();
    // The focus change asks the view's client for the keyboard and then
    // hides it; the Return itself ends the session here.
    m_returning = true;
    m_list.setTextFocus(nullptr, true);
    m_returning = false;
    if (m_keyboardActive)
        keyboardDidHide(focused);
    return true;
}

} // namespace textinput
