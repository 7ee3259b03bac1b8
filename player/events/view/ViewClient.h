#pragma once
// The platform side of a View: mouse capture, IME and text editing, the soft
// keyboard, full screen, orientation, redraw requests, the window
// rectangles and the making of display contexts and surfaces. The virtual
// operations keep a fixed slot order (0 and 1 are the destructors); each
// comment gives the slot. Operations without a platform meaning here keep
// their slot under a numbered name. The View owns its client.

#include "player/core/player/CursorImage.h"
#include "player/events/pointer/InputVersionRules.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

class DisplayContext;
// Forward declarations suffice because only pointers to these types appear here.
class View;

// What a client makes for the View; their kinds belong to the platform.
struct PlatformSurface;
// These types stay incomplete in this header, so code that sees only this can pass the pointers
// along but not dereference them.
struct PlatformVideoPlane;
struct PlatformObject;

class ViewClient {
public:
    // A client may start with no View; until setView runs, view() returns null, so an override
    // must check before using it.
    explicit ViewClient(View* view = nullptr) : m_view(view) { }
    // 0, 1
    virtual ~ViewClient() { m_imeEnabled = 0; }
    // Declaring the copy operations deleted also suppresses the implicit moves, so a client stays
    // one object with one back pointer.
    ViewClient(const ViewClient&) = delete;
    ViewClient& operator=(const ViewClient&) = delete;

    virtual void captureMouse() { }                                            // 2
    virtual void releaseMouse() { }                                            // 3
    virtual bool isMouseInside() = 0;                                          // 4
    // Reads a flag that starts at 1, so it answers true until a subclass changes m_imeEnabled.
    virtual bool isIMEEnabled() { return m_imeEnabled != 0; }                  // 5
    virtual bool setIMEEnabled(bool enabled) = 0;                              // 6
    virtual const char* getIMEConversionMode() = 0;                            // 7
    virtual bool setIMEConversionMode(const char* mode) = 0;                   // 8
    // View::endComposition gets here only when platformHandlesIME is false. A false result makes
    // the View flush its own composition text; true skips that flush unless a script client is
    // set.
    virtual bool setCompositionCommit(bool commit) = 0;                        // 9
    // Goes through the virtual setIMEOpen, so a client that overrides only slot 12 gets this reset
    // and closeIME as well. The result of setIMEOpen is dropped.
    virtual void resetIMEForVersion(int contentVersion) { setIMEOpen(versions::resetOpensIME(contentVersion)); }   // 10
    virtual void closeIME() { setIMEOpen(false); }                             // 11
    virtual bool setIMEOpen(bool open) { return false; }                       // 12
    // True makes View::endComposition call resetPlatformIME and return at once; the commit choice
    // is then not passed to the client and the View's own text is not flushed.
    virtual bool platformHandlesIME() { return true; }                         // 13
    virtual void onTextFieldMouse(int32_t a, int32_t b) { }                    // 14
    virtual bool consumesKeys() { return false; }                              // 15
    virtual bool setIMECompositionString(const char* text) { return false; }   // 16
    virtual bool imeDoConversion() { return false; }                           // 17
    // endComposition ignores this result, so returning false does not lead to another way of
    // ending the composition.
    virtual bool resetPlatformIME() { return false; }                          // 18
    virtual void clientHook19(void* a) { }                                     // 19
    virtual void onFocusEditText(void* field) { }                              // 20
    virtual void onEditTextGlobalBoundsChanged(void* field, const render::SRECT& bounds) { }   // 21
    virtual bool editTextNeedsNewGlobalBounds(void* field) { return false; }   // 22
    virtual void onEditTextSelectionChanged(void* field) { }                   // 23
    virtual bool textFieldsKeepFocus() { return false; }                       // 24
    virtual bool hasSoftKeyboard() { return false; }                           // 25
    virtual int32_t clientQuery26() { return 1; }                              // 26
    virtual bool isSoftKeyboardActive() { return true; }                       // 27
    virtual bool showSoftKeyboard(bool show) { return false; }                 // 28
    virtual bool hideSoftKeyboard() { return false; }                          // 29
    virtual void setSoftKeyboardType(int32_t type) { }                         // 30
    virtual bool wantsCaretRect() { return false; }                            // 31
    virtual void maskPasswordText(uint16_t* characters, int32_t count) { }     // 32
    virtual void onTextFieldKey(int32_t special) { }                           // 33
    virtual bool masksPasswordText() { return false; }                         // 34
    virtual bool keepsTextFieldOnFocus(bool focus) { return false; }           // 35
    virtual bool clientQuery36() { return true; }                              // 36
    virtual bool clientQuery37() { return true; }                              // 37
    // Also steers engine choice: in render mode 0 the View asks for engine 1 first only while this
    // is true and hardware is allowed.
    virtual bool isFullScreen() = 0;                                           // 38
    virtual void setFullScreen(bool on, bool interactive) = 0;                 // 39
    // Both conditions must hold, so a flag left true after leaving full screen still gives false.
    virtual bool isFullScreenInteractive() { return isFullScreen() && m_fullScreenInteractive; }   // 40
    virtual bool clientQuery41() { return false; }                             // 41
    virtual bool clientQuery42() { return false; }                             // 42
    virtual const char* orientation() { return nullptr; }                      // 43
    virtual void setOrientation(const char* name) { }                          // 44
    virtual void setAspectRatio(const char* name) { }                          // 45
    virtual const char* deviceOrientation() { return nullptr; }                // 46
    virtual bool autoOrients() { return false; }                               // 47
    virtual void setAutoOrients(bool on) { }                                   // 48
    // The names of the supported orientations, ended by null; null: none.
    virtual const char* const* supportedOrientations() { return nullptr; }     // 49
    // Asked once a usable context exists and before the display list draws. False skips both the
    // drawing and endRender, and the frame is not presented.
    virtual bool canRender() { return true; }                                  // 50
    // Its result becomes the result of View::updateDisplaySize, so false keeps renderFrame from
    // presenting. It is also called when updateDisplaySize was asked not to draw.
    virtual bool endRender() { return true; }                                  // 51
    virtual void redrawNow() { }                                               // 52
    virtual bool requestRedraw() { return false; }                             // 53
    // Called by renderFrame before the context is resized or made. Later steps can fail before
    // endRender, so an override must not count on endRender following each call.
    virtual void beginPaint() { }                                              // 54
    virtual void paintWithoutContext(PlatformSurface* surface) = 0;            // 55
    virtual void stageSizeHook(render::SRECT& out) { }                                 // 56
    // The view's rectangle in device pixels.
    virtual void getClientRect(render::SRECT& out) = 0;                                // 57
    virtual void getDisplayRect(render::SRECT& out) = 0;                               // 58
    virtual void invalidateRect(const render::SRECT& rect) = 0;                        // 59
    virtual bool clientQuery60() = 0;                                          // 60
    virtual void getScreenRect(render::SRECT& screen, render::SRECT& usable) = 0;              // 61
    virtual bool clientQuery62() = 0;                                          // 62
    virtual bool clientQuery63() { return false; }                             // 63
    // The View wraps the result in a unique_ptr, so it must be an object that delete can free.
    // Null means this engine is unavailable: after engine 1 the View tries 0, after 0 it gives up.
    // Both rectangles arrive moved to the origin, so a client rectangle with x 10 to 650 and y 20
    // to 500 is passed as 0 to 640 and 0 to 480.
    virtual DisplayContext* createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size, const render::SRECT& pixelSize) = 0;   // 64
    virtual PlatformSurface* createBitmapSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) = 0;   // 65
    virtual PlatformObject* createPlatformObject(int32_t a) = 0;               // 66
    virtual PlatformVideoPlane* createPlatformVideoPlane(int32_t a) { return nullptr; }   // 67
    virtual bool clientQuery68() { return false; }                             // 68
    // The cursor kind the View chose (View::kCursorHidden ... kCursorIBeam).
    virtual void setCursor(int32_t kind) { }                                   // 69
    // The registered cursor the View chose in place of a kind.
    virtual void setCustomCursor(const CursorImage& image) { }                 // 70

    View* view() const { return m_view; }
    void setView(View* view) { m_view = view; }
    // Set by a platform's setFullScreen.
    void setFullScreenInteractiveFlag(bool on) { m_fullScreenInteractive = on; }

protected:
    int32_t m_imeEnabled = 1;
    // Not owned; the View owns the client, so deleting through this pointer would be wrong.
    View* m_view;
    bool m_reserved = false;
    // Means something only together with isFullScreen, which isFullScreenInteractive checks first.
    bool m_fullScreenInteractive = false;
};

// The client a View has before the platform attaches its own: the pure
// operations answer false, null or nothing, the conversion mode "UNKNOWN",
// the rectangles are empty.
class DefaultViewClient : public ViewClient {
public:
    using ViewClient::ViewClient;

    bool isMouseInside() override { return false; }
    // Leaves m_imeEnabled alone, so isIMEEnabled goes on answering true here whatever is
    // requested.
    bool setIMEEnabled(bool) override { return false; }
    const char* getIMEConversionMode() override { return "UNKNOWN"; }
    bool setIMEConversionMode(const char*) override { return false; }
    bool setCompositionCommit(bool) override { return false; }
    bool isFullScreen() override { return false; }
    void setFullScreen(bool, bool) override { }
    void paintWithoutContext(PlatformSurface*) override { }
    // An empty rectangle counts as 0 by 0 in View::updateDisplaySize, which drops any context it
    // holds and returns false before asking for a new one, so nothing is drawn or presented.
    void getClientRect(render::SRECT& out) override { out = render::SRECT::empty(); }
    void getDisplayRect(render::SRECT& out) override { out = render::SRECT::empty(); }
    void invalidateRect(const render::SRECT&) override { }
    bool clientQuery60() override { return false; }
    void getScreenRect(render::SRECT& screen, render::SRECT& usable) override { screen = usable = render::SRECT::empty(); }
    bool clientQuery62() override { return false; }
    // Null for either engine leaves the View without a context, a case its frame code already
    // handles.
    DisplayContext* createDisplayContext(int32_t, int32_t, const render::SRECT&, const render::SRECT&) override { return nullptr; }
    PlatformSurface* createBitmapSurface(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
    PlatformObject* createPlatformObject(int32_t) override { return nullptr; }
};

} // namespace coreplayer
