#pragma once
// A headless client: a window of a given size that nobody sees. It answers
// like the default client except for what a test sets (the rectangles, full
// screen, the pointer inside, a soft keyboard), and records every call the
// View makes, in order, as one line each ("captureMouse",
// "invalidateRect 0 10 0 10", ...).

#include "player/events/view/ViewClient.h"

#include <string>
#include <vector>

namespace coreplayer {

class RecordingViewClient : public DefaultViewClient {
public:
    // A window of width × height device pixels at the origin.
    RecordingViewClient(int32_t width, int32_t height);

    std::vector<std::string> calls;
    render::SRECT clientRect;
    // What platformHandlesIME answers: the platform composes text itself.
    bool handlesIME = true;
    // What setCompositionCommit answers: the platform ends the composition itself.
    bool acceptsCommit = false;
    // In full screen the client rectangle is the screen's (when one is set);
    // leaving gives back the window's.
    render::SRECT screenRect;
    render::SRECT windowRect;
    bool fullScreen = false;
    // Engine 0 gives a software context of the asked size (else every engine is refused).
    bool softwareContexts = false;
    bool mouseInside = true;
    bool softKeyboard = false;
    int32_t redrawRequests = 0;

    // The recorded calls named 'name' (the line's first word).
    size_t count(const std::string& name) const;

    void captureMouse() override;
    void releaseMouse() override;
    bool isMouseInside() override;
    bool isIMEEnabled() override;
    bool setIMEEnabled(bool enabled) override;
    const char* getIMEConversionMode() override;
    bool setIMEConversionMode(const char* mode) override;
    bool setCompositionCommit(bool commit) override;
    void resetIMEForVersion(int contentVersion) override;
    void closeIME() override;
    bool setIMEOpen(bool open) override;
    bool platformHandlesIME() override;
    void onTextFieldMouse(int32_t a, int32_t b) override;
    bool consumesKeys() override;
    bool setIMECompositionString(const char* text) override;
    bool imeDoConversion() override;
    bool resetPlatformIME() override;
    void clientHook19(void* a) override;
    void onFocusEditText(void* field) override;
    void onEditTextGlobalBoundsChanged(void* field, const render::SRECT& bounds) override;
    bool editTextNeedsNewGlobalBounds(void* field) override;
    void onEditTextSelectionChanged(void* field) override;
    bool textFieldsKeepFocus() override;
    bool hasSoftKeyboard() override;
    int32_t clientQuery26() override;
    bool isSoftKeyboardActive() override;
    bool showSoftKeyboard(bool show) override;
    bool hideSoftKeyboard() override;
    void setSoftKeyboardType(int32_t type) override;
    bool wantsCaretRect() override;
    void maskPasswordText(uint16_t* characters, int32_t count) override;
    void onTextFieldKey(int32_t special) override;
    bool masksPasswordText() override;
    bool keepsTextFieldOnFocus(bool focus) override;
    bool clientQuery36() override;
    bool clientQuery37() override;
    bool isFullScreen() override;
    void setFullScreen(bool on, bool interactive) override;
    bool isFullScreenInteractive() override;
    bool clientQuery41() override;
    bool clientQuery42() override;
    const char* orientation() override;
    void setOrientation(const char* name) override;
    void setAspectRatio(const char* name) override;
    const char* deviceOrientation() override;
    bool autoOrients() override;
    void setAutoOrients(bool on) override;
    const char* const* supportedOrientations() override;
    bool canRender() override;
    bool endRender() override;
    void redrawNow() override;
    bool requestRedraw() override;
    void beginPaint() override;
    void paintWithoutContext(PlatformSurface* surface) override;
    void stageSizeHook(render::SRECT& out) override;
    void getClientRect(render::SRECT& out) override;
    void getDisplayRect(render::SRECT& out) override;
    void invalidateRect(const render::SRECT& rect) override;
    bool clientQuery60() override;
    void getScreenRect(render::SRECT& screen, render::SRECT& usable) override;
    bool clientQuery62() override;
    bool clientQuery63() override;
    DisplayContext* createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size, const render::SRECT& pixelSize) override;
    PlatformSurface* createBitmapSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
    PlatformObject* createPlatformObject(int32_t a) override;
    PlatformVideoPlane* createPlatformVideoPlane(int32_t a) override;
    bool clientQuery68() override;
    void setCursor(int32_t kind) override;
    // "setCustomCursor <w>x<h> hot <x> <y> <pixel> ...", pixels in hex ARGB.
    void setCustomCursor(const CursorImage& image) override;

private:
    void record(std::string line) { calls.push_back(std::move(line)); }
};

} // namespace coreplayer
