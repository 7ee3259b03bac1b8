/*
 * Keeps the properties of one text input and stands between its controller and the script object's
 * callback. Some properties live here and others in the controller, with visibility held in both.
 * The viewport comes in as stage pixels and goes to the controller in points, which needs a host,
 * so the stage must be set first. Events travel the other way, from the controller through the
 * notify methods to the callback; without a callback they are dropped, and the questions among
 * them answer false, meaning not prevented.
 */
#include "text/classic/native/RadazEdadPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace textinput {

// Lengths are compared first, then each unit against the name's byte. In kSoftKeyboardTypes "url"
// gives 2, while "URL" and a null name give -1. The loop stops only at the table's closing null
// entry.
int32_t RadazEdadCodes::codeOf(const char* const* names, const std::u16string* name)
{
    if (!name)
        return -1;
    for (int32_t code = 0; names[code]; ++code) {
        const char* n = names[code];
        if (std::strlen(n) != name->size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name->size() && same; ++i)
            same = (*name)[i] == char16_t(uint8_t(n[i]));
        if (same)
            return code;
    }
    return -1;
}

// Right and end show right-aligned, centre centred, the rest left-aligned.
int32_t RadazEdadCodes::shownAlignment(int32_t code)
{
    if (code == 1 || code == 5)
        return 2;
    return code == 2 ? 1 : 0;
}

// The controller receives a reference to this object while later members are still unset, so its
// constructor must only store it.
RadazEdadPlatform::RadazEdadPlatform(RadazEdadCallback* callback, bool multiline, bool visibleByDefault, bool panning)
    : m_callback(callback), m_controller(*this, multiline, panning), m_flags(visibleByDefault ? kVisibleFlag : 0)
{
    m_controller.setVisible(visibleByDefault);
}

void RadazEdadPlatform::setFlag(uint32_t flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void RadazEdadPlatform::setVisible(bool on)
{
    // visible() reads the flag and the controller keeps its own copy, so both change here; setFlag
    // alone would leave them different.
    setFlag(kVisibleFlag, on);
    m_controller.setVisible(on);
}

void RadazEdadPlatform::setRestrict(std::optional<std::u16string> pattern)
{
    m_restrict = std::move(pattern);
    // The second argument keeps null apart from "": both pass an empty pattern, but only null
    // switches the check off.
    m_controller.setRestrictMap(std::make_unique<RestrictMap>(m_restrict ? *m_restrict : std::u16string(), m_restrict.has_value()));
}

void RadazEdadPlatform::addToStage(NativeTextHost* host, const render::MATRIX& stageMatrix, int32_t antialias, double stageScale)
{
    // The host comes first, because updateViewPort stops after storing the rectangle when there is
    // none.
    m_controller.setStage(host);
    updateViewPort(m_viewPort, &stageMatrix, antialias, stageScale);
}

bool RadazEdadPlatform::removeFromStage(bool v14)
{
    // Read before the editor leaves, since the resignation in setStage may bring keyboard notices
    // that change the flag.
    const bool clear = v14 && m_controller.willDispatchSoftKeyboardDeactivateEvent();
    m_controller.setStage(nullptr);
    return clear;
}

// Stage pixels through the stage matrix (which maps twips) to device
// sub-pixels, then pixels and points; an empty viewport stays empty.
void RadazEdadPlatform::updateViewPort(const render::SRECT& viewPort, const render::MATRIX* stageMatrix, int32_t antialias, double stageScale)
{
    m_viewPort = viewPort;
    NativeTextHost* host = m_controller.stageView();
    if (!stageMatrix || !host)
        return;
    ViewRect frame;
    if (!viewPort.isEmpty()) {
        render::SRECT twips = viewPort;
        render::SRECT::scale(twips, 20);
        render::SRECT device;
        render::MATRIX::transformRect(*stageMatrix, twips, device);
        // A device edge of 80 with screen scale 2 and antialias 4 is divided by 8 and lands at 10
        // points. A scale or factor below its useful range counts as 1, so the divisor is never
        // zero.
        const double s = (host->screenScale() > 0 ? host->screenScale() : 1) * std::max(antialias, 1);
        if (!device.isEmpty())
            frame = {device.xmin / s, device.ymin / s, (device.xmax - device.xmin) / s, (device.ymax - device.ymin) / s};
    }
    // An empty viewport still passes on a zero frame, so the controller does not keep the previous
    // one.
    m_controller.updateViewPort(frame);
    if (stageScale != m_stageScale)
        m_stageScale = stageScale;
    if (m_callback)
        m_callback->onComplete();
}

// integer part of (stage scale x integer part of (size / screen scale) + 0.5).
int32_t RadazEdadPlatform::pointSize() const
{
    NativeTextHost* host = m_controller.stageView();
    const double s = host && host->screenScale() > 0 ? host->screenScale() : 1;
    // Size 25 on a screen of scale 2 is 12.5, cut to 12; a stage scale of 1.3 makes 15.6, which
    // rounds to 16.
    return int32_t(m_stageScale * std::trunc(m_fontSize / s) + 0.5);
}

void RadazEdadPlatform::notifyBeginEditing()
{
    if (m_callback)
        m_callback->onFocusChange(true);
}

void RadazEdadPlatform::notifyEndEditing()
{
    if (m_callback)
        m_callback->onFocusChange(false);
}

bool RadazEdadPlatform::notifyShouldEndEditing() { return m_callback && m_callback->onMouseFocusChange(); }

void RadazEdadPlatform::notifyChange()
{
    if (m_callback)
        m_callback->onChange();
}

bool RadazEdadPlatform::notifySoftKeyboardActivating() { return m_callback && m_callback->onSoftKeyboardActivating(); }

void RadazEdadPlatform::notifySoftKeyboardActivate(const render::SRECT& keyboard)
{
    if (m_callback)
        m_callback->onSoftKeyboardActivate(keyboard);
}

void RadazEdadPlatform::notifySoftKeyboardDeactivate(int triggerType)
{
    if (m_callback)
        m_callback->onSoftKeyboardDeactivate(triggerType == 1 ? "userTriggered" : "contentTriggered");
}

// Enter down, then up; whether either was prevented.
bool RadazEdadPlatform::notifyReturnKey()
{
    if (!m_callback)
        return false;
    // Both answers are stored before they are combined, so a prevented key-down does not keep the
    // key-up from being sent.
    const bool down = m_callback->onKeyEvent(true);
    const bool up = m_callback->onKeyEvent(false);
    return down || up;
}

} // namespace textinput
