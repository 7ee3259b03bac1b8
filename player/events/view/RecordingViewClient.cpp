/*
 * A view client that writes down the calls it gets as text lines and answers them from fixed
 * values, public fields or the default client. A line starts with the method's name, followed by
 * any logged arguments separated by spaces, which is the form count() relies on. Most methods keep
 * no state. The exceptions are full screen mode, which swaps the client rectangle that later size
 * queries return, and the counter of redraw requests.
 */
#include "player/events/view/RecordingViewClient.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/events/view/View.h"

#include <cstdio>

namespace coreplayer {

namespace {

// The order is xmin, xmax, ymin, ymax, so a 100 by 50 rectangle at the origin reads "0 100 0 50".
std::string rectText(const render::SRECT& r)
{
    return std::to_string(r.xmin) + " " + std::to_string(r.xmax) + " " + std::to_string(r.ymin) + " " + std::to_string(r.ymax);
}

const char* flag(bool on) { return on ? "1" : "0"; }

} // namespace

// Window and screen start with the same size, so entering full screen changes no dimensions until
// one of the two is set differently.
RecordingViewClient::RecordingViewClient(int32_t width, int32_t height)
    : clientRect {0, width, 0, height}, screenRect {0, width, 0, height}
{
}

size_t RecordingViewClient::count(const std::string& name) const
{
    size_t n = 0;
    for (const std::string& line : calls)
        if (line.compare(0, line.find(' '), name) == 0)
            ++n;
    return n;
}

void RecordingViewClient::captureMouse() { record("captureMouse"); }
void RecordingViewClient::releaseMouse() { record("releaseMouse"); }
bool RecordingViewClient::isMouseInside() { record("isMouseInside"); return mouseInside; }
// The call is logged first and then answered by the default client, as getIMEConversionMode(),
// resetIMEForVersion() and closeIME() also do.
bool RecordingViewClient::isIMEEnabled() { record("isIMEEnabled"); return DefaultViewClient::isIMEEnabled(); }
bool RecordingViewClient::setIMEEnabled(bool enabled) { record(std::string("setIMEEnabled ") + flag(enabled)); return false; }
const char* RecordingViewClient::getIMEConversionMode() { record("getIMEConversionMode"); return DefaultViewClient::getIMEConversionMode(); }
// A null mode is logged as empty text. The line then ends in a space, and count() still finds the
// name.
bool RecordingViewClient::setIMEConversionMode(const char* mode) { record(std::string("setIMEConversionMode ") + (mode ? mode : "")); return false; }
// The answer comes from the acceptsCommit field, whatever value is passed in.
bool RecordingViewClient::setCompositionCommit(bool commit) { record(std::string("setCompositionCommit ") + flag(commit)); return acceptsCommit; }
void RecordingViewClient::resetIMEForVersion(int contentVersion) { record("resetIMEForVersion " + std::to_string(contentVersion)); DefaultViewClient::resetIMEForVersion(contentVersion); }
void RecordingViewClient::closeIME() { record("closeIME"); DefaultViewClient::closeIME(); }
bool RecordingViewClient::setIMEOpen(bool open) { record(std::string("setIMEOpen ") + flag(open)); return false; }
bool RecordingViewClient::platformHandlesIME() { record("platformHandlesIME"); return handlesIME; }
void RecordingViewClient::onTextFieldMouse(int32_t a, int32_t b) { record("onTextFieldMouse " + std::to_string(a) + " " + std::to_string(b)); }
bool RecordingViewClient::consumesKeys() { record("consumesKeys"); return false; }
bool RecordingViewClient::setIMECompositionString(const char* text) { record(std::string("setIMECompositionString ") + (text ? text : "")); return false; }
bool RecordingViewClient::imeDoConversion() { record("imeDoConversion"); return false; }
bool RecordingViewClient::resetPlatformIME() { record("resetPlatformIME"); return false; }
void RecordingViewClient::clientHook19(void*) { record("clientHook19"); }
// Pointer arguments are left out of the log here and in the other text field calls, so the lines
// do not depend on memory addresses.
void RecordingViewClient::onFocusEditText(void*) { record("onFocusEditText"); }
void RecordingViewClient::onEditTextGlobalBoundsChanged(void*, const render::SRECT& bounds) { record("onEditTextGlobalBoundsChanged " + rectText(bounds)); }
bool RecordingViewClient::editTextNeedsNewGlobalBounds(void*) { record("editTextNeedsNewGlobalBounds"); return false; }
void RecordingViewClient::onEditTextSelectionChanged(void*) { record("onEditTextSelectionChanged"); }
bool RecordingViewClient::textFieldsKeepFocus() { record("textFieldsKeepFocus"); return false; }
bool RecordingViewClient::hasSoftKeyboard() { record("hasSoftKeyboard"); return softKeyboard; }
int32_t RecordingViewClient::clientQuery26() { record("clientQuery26"); return 1; }
bool RecordingViewClient::isSoftKeyboardActive() { record("isSoftKeyboardActive"); return true; }
// Showing and hiding both answer whether there is a soft keyboard at all. Neither changes any
// state, and isSoftKeyboardActive() stays true after a hide.
bool RecordingViewClient::showSoftKeyboard(bool show) { record(std::string("showSoftKeyboard ") + flag(show)); return softKeyboard; }
bool RecordingViewClient::hideSoftKeyboard() { record("hideSoftKeyboard"); return softKeyboard; }
void RecordingViewClient::setSoftKeyboardType(int32_t type) { record("setSoftKeyboardType " + std::to_string(type)); }
bool RecordingViewClient::wantsCaretRect() { record("wantsCaretRect"); return false; }
// Only the length is logged; the text buffer is left as it was, in keeping with
// masksPasswordText() answering false.
void RecordingViewClient::maskPasswordText(uint16_t*, int32_t count) { record("maskPasswordText " + std::to_string(count)); }
void RecordingViewClient::onTextFieldKey(int32_t special) { record("onTextFieldKey " + std::to_string(special)); }
bool RecordingViewClient::masksPasswordText() { record("masksPasswordText"); return false; }
bool RecordingViewClient::keepsTextFieldOnFocus(bool focus) { record(std::string("keepsTextFieldOnFocus ") + flag(focus)); return false; }
bool RecordingViewClient::clientQuery36() { record("clientQuery36"); return true; }
bool RecordingViewClient::clientQuery37() { record("clientQuery37"); return true; }
bool RecordingViewClient::isFullScreen() { record("isFullScreen"); return fullScreen; }
// Models the window change. With a client of 550 by 400 and a screen of 1920 by 1080, entering
// saves 550 by 400 in windowRect and makes the client 1920 by 1080; leaving restores 550 by 400.
void RecordingViewClient::setFullScreen(bool on, bool interactive)
{
    record(std::string("setFullScreen ") + flag(on) + " " + flag(interactive));
    // The test on fullScreen matters when the mode is requested twice: a second entry would
    // otherwise save the screen size as the window size. An empty screenRect leaves the client
    // size alone.
    if (on && !fullScreen && !screenRect.isEmpty()) {
        windowRect = clientRect;
        clientRect = screenRect;
    } else if (!on && fullScreen && !windowRect.isEmpty()) {
        clientRect = windowRect;
    }
    // Updated after the branches, because they need the previous mode to recognise a real change.
    fullScreen = on;
    // Leaving full screen clears the interactive flag even if the caller passes interactive as
    // true.
    setFullScreenInteractiveFlag(on && interactive);
}
bool RecordingViewClient::isFullScreenInteractive() { record("isFullScreenInteractive"); return fullScreen && m_fullScreenInteractive; }
bool RecordingViewClient::clientQuery41() { record("clientQuery41"); return false; }
bool RecordingViewClient::clientQuery42() { record("clientQuery42"); return false; }
const char* RecordingViewClient::orientation() { record("orientation"); return nullptr; }
void RecordingViewClient::setOrientation(const char* name) { record(std::string("setOrientation ") + (name ? name : "")); }
void RecordingViewClient::setAspectRatio(const char* name) { record(std::string("setAspectRatio ") + (name ? name : "")); }
const char* RecordingViewClient::deviceOrientation() { record("deviceOrientation"); return nullptr; }
bool RecordingViewClient::autoOrients() { record("autoOrients"); return false; }
void RecordingViewClient::setAutoOrients(bool on) { record(std::string("setAutoOrients ") + flag(on)); }
const char* const* RecordingViewClient::supportedOrientations() { record("supportedOrientations"); return nullptr; }
bool RecordingViewClient::canRender() { record("canRender"); return true; }
bool RecordingViewClient::endRender() { record("endRender"); return true; }
void RecordingViewClient::redrawNow() { record("redrawNow"); }
bool RecordingViewClient::requestRedraw()
{
    record("requestRedraw");
    // True only for the request that raises the counter from 0 to 1. Later requests are counted
    // but answer false until the counter is set back to 0.
    return ++redrawRequests == 1;
}
void RecordingViewClient::beginPaint() { record("beginPaint"); }
void RecordingViewClient::paintWithoutContext(PlatformSurface*) { record("paintWithoutContext"); }
void RecordingViewClient::stageSizeHook(render::SRECT&) { record("stageSizeHook"); }
void RecordingViewClient::getClientRect(render::SRECT& out) { record("getClientRect"); out = clientRect; }
// Same rectangle as getClientRect(), so both follow the full screen switch.
void RecordingViewClient::getDisplayRect(render::SRECT& out) { record("getDisplayRect"); out = clientRect; }
void RecordingViewClient::invalidateRect(const render::SRECT& rect) { record("invalidateRect " + rectText(rect)); }
bool RecordingViewClient::clientQuery60() { record("clientQuery60"); return false; }
void RecordingViewClient::getScreenRect(render::SRECT& screen, render::SRECT& usable)
{
    record("getScreenRect");
    // The usable area equals the whole screen; no part is set aside.
    screen = usable = screenRect;
}
bool RecordingViewClient::clientQuery62() { record("clientQuery62"); return false; }
bool RecordingViewClient::clientQuery63() { record("clientQuery63"); return false; }
// Makes a software context for engine 0 when softwareContexts is set. The object is newly
// allocated and not kept here, so it passes to the caller. The second rectangle is neither used
// nor logged.
DisplayContext* RecordingViewClient::createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size, const render::SRECT&)
{
    record("createDisplayContext " + std::to_string(engine) + " " + std::to_string(mode) + " " + rectText(size));
    // The line has already been logged, so refused attempts show up too. The view and its player
    // must exist because the context needs the player's pixel store lock.
    if (!softwareContexts || engine != 0 || !view() || !view()->player())
        return nullptr;
    return new SoftwareDisplayContext(view(), globalsOf(*view()->player()).pixelStoreLock(), size.xmax - size.xmin, size.ymax - size.ymin);
}
PlatformSurface* RecordingViewClient::createBitmapSurface(int32_t width, int32_t height, int32_t format, uint32_t)
{
    // The last argument does not appear in the line, and no surface is ever made.
    record("createBitmapSurface " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(format));
    return nullptr;
}
PlatformObject* RecordingViewClient::createPlatformObject(int32_t a) { record("createPlatformObject " + std::to_string(a)); return nullptr; }
PlatformVideoPlane* RecordingViewClient::createPlatformVideoPlane(int32_t a) { record("createPlatformVideoPlane " + std::to_string(a)); return nullptr; }
bool RecordingViewClient::clientQuery68() { record("clientQuery68"); return false; }
void RecordingViewClient::setCursor(int32_t kind) { record("setCursor " + std::to_string(kind)); }
// Logs the whole image on one line: a 2 by 1 cursor with its hot spot at the origin might read
// "setCustomCursor 2x1 hot 0 0 ff000000 00ffffff".
void RecordingViewClient::setCustomCursor(const CursorImage& image)
{
    std::string line = "setCustomCursor " + std::to_string(image.width) + "x" + std::to_string(image.height) + " hot " +
                       std::to_string(image.hotX) + " " + std::to_string(image.hotY);
    // Each pixel needs a space, eight hex digits and the terminator, 10 characters in all, so 12
    // are enough.
    char hex[12];
    for (uint32_t pixel : image.pixels) {
        // Zero padding gives every pixel the same width, so a value of 255 appears as 000000ff.
        std::snprintf(hex, sizeof hex, " %08x", pixel);
        line += hex;
    }
    record(std::move(line));
}

} // namespace coreplayer
