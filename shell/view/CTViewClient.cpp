/*
 * Answers the player's queries about view size, orientation and display from state that the
 * setters leave in the client, and converts points to pixels only when a rectangle is asked for.
 * Text-field notes and keyboard requests are forwarded to the text edit controller; without one,
 * the notes are dropped and the keyboard calls fall back to the base class. Hiding the keyboard
 * runs through the same path as showing it, then calls the end-editing callback.
 */
#include "shell/view/CTViewClient.h"

#include "shell/view/ViewDisplayContext.h"
#include "text/classic/native/TextEditController.h"

#include <cstring>

namespace shell {

namespace {

const char* nameOf(int32_t value, bool device)
{
    switch (value) {
    case kOrientationUnknown:
        return "unknown";
    case kOrientationUpsideDown:
        return "upsideDown";
    case 3:
        // Only 3 and 4 depend on the flag: 4 reads "rotatedLeft" for the stage but "rotatedRight"
        // for the device.
        return device ? "rotatedLeft" : "rotatedRight";
    case 4:
        return device ? "rotatedRight" : "rotatedLeft";
    default:
        return "default";
    }
}

} // namespace

const char* nameOfStageOrientation(int32_t value) { return nameOf(value, false); }

const char* nameOfDeviceOrientation(int32_t value) { return nameOf(value, true); }

int32_t valueOfOrientationName(const char* name)
{
    struct Entry {
        const char* name;
        int32_t value;
    };
    static constexpr Entry kNames[] = {
        { "default", kOrientationDefault },
        { "rotatedLeft", kOrientationRotatedLeft },
        { "rotatedRight", kOrientationRotatedRight },
        { "upsideDown", kOrientationUpsideDown },
    };
    for (const Entry& e : kNames) {
        // The null test must come before strcmp. An unmatched name gives 0, so setOrientation with
        // one makes orientation() report "unknown", not the previous value.
        if (name && !std::strcmp(name, e.name))
            return e.value;
    }
    return kOrientationUnknown;
}

void CTViewClient::setContentSize(float width, float height)
{
    m_contentWidth = width;
    m_contentHeight = height;
}

void CTViewClient::setBoundsSize(float width, float height)
{
    m_boundsWidth = width;
    m_boundsHeight = height;
}

void CTViewClient::getScreenRect(render::SRECT& screen, render::SRECT& usable)
{
    screen = {0, int32_t(m_boundsWidth * m_screenScale), 0, int32_t(m_boundsHeight * m_screenScale)};
    usable = screen;
}

bool CTViewClient::requestRedraw()
{
    const bool first = !m_firstDisplayRequestTaken;
    m_firstDisplayRequestTaken = true;
    return first;
}

void CTViewClient::getClientRect(render::SRECT& out)
{
    out.xmin = 0;
    // The product is truncated, not the size: 100.5 points at scale 1.5 is 150.75, so 150 pixels.
    out.xmax = int32_t(m_contentWidth * m_screenScale);
    out.ymin = 0;
    out.ymax = int32_t(m_contentHeight * m_screenScale);
}

void CTViewClient::maskPasswordText(uint16_t* characters, int32_t count)
{
    // Overwrites the caller's buffer one unit for one, so the length is kept; a null buffer or a
    // count of 0 or less changes nothing.
    for (int32_t i = 0; characters && i < count; ++i)
        characters[i] = kPasswordMask;
}

coreplayer::DisplayContext* CTViewClient::createDisplayContext(int32_t, int32_t, const render::SRECT& size,
    const render::SRECT&)
{
    // The engine type set on the client decides, not the arguments. The upload holder is shared,
    // which lets setScreenUpload reach contexts that already exist.
    return displayContextForEngine(view(), m_renderingEngineType, size, m_screenUploads, m_glContexts, m_glWindow ? &*m_glWindow : nullptr);
}

const char* const* CTViewClient::supportedOrientations()
{
    // Static, so the returned pointer stays valid after the call; the null entry marks the end, as
    // no count is returned.
    static const char* const kSupported[] = { "default", "rotatedLeft", "rotatedRight", "upsideDown", nullptr };
    return kSupported;
}

namespace {

// The cast is unchecked: the field must really point to a RichEdit.
const coreplayer::text::RichEdit* richEditOf(void* field) { return static_cast<const coreplayer::text::RichEdit*>(field); }

} // namespace

void CTViewClient::onEditTextGlobalBoundsChanged(void* field, const render::SRECT& bounds)
{
    if (m_textEdit)
        m_textEdit->editTextGlobalBoundsChanged(richEditOf(field), bounds);
}

bool CTViewClient::editTextNeedsNewGlobalBounds(void* field) { return m_textEdit && m_textEdit->editTextNeedsNewGlobalBounds(richEditOf(field)); }

void CTViewClient::onEditTextSelectionChanged(void* field)
{
    if (m_textEdit)
        m_textEdit->editTextSelectionChanged(richEditOf(field));
}

bool CTViewClient::isSoftKeyboardActive() { return m_textEdit ? m_textEdit->isKeyboardActive() : DefaultViewClient::isSoftKeyboardActive(); }

bool CTViewClient::showSoftKeyboard(bool show)
{
    if (!m_textEdit)
        return DefaultViewClient::showSoftKeyboard(show);
    // This also stops a hide request, since hideSoftKeyboard passes through here with false.
    if (isFullScreen() && !isFullScreenInteractive())
        return false;
    return m_textEdit->showSoftKeyboard(show);
}

bool CTViewClient::hideSoftKeyboard()
{
    const bool hidden = m_textEdit ? showSoftKeyboard(false) : DefaultViewClient::hideSoftKeyboard();
    // Runs even when the keyboard request was refused; the result is taken beforehand and does not
    // depend on the callback.
    if (m_endEditing)
        m_endEditing();
    return hidden;
}

} // namespace shell
