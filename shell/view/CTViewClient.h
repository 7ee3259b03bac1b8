#pragma once
// The player view's client over the stage view, its view-side answers:
// the view rectangle (also the stage rectangle) from the stage's content
// size and the screen scale, the screen's pixel size from the view's
// bounds, the orientation names of the stage and of the device, the
// supported orientations, the masking of password text, full screen as
// the last request left it, the first display request taken once, the
// display context by the application's rendering engine, and the
// constant answers of CTViewClientAnswers.h. The player's notes about its
// text fields and its soft-keyboard requests go to the text edit
// controller, once one is given (the fields' notes name the field's
// RichEdit). It keeps nothing per call, so
// a run of any length holds the same client state. No pointer is inside
// the view (a touch screen has no hover). The window side (cursors,
// rectangles of the window) is SdlStageView's.

#include "platform/eagl/EaglContext.h"
#include "player/events/view/ViewClient.h"
#include "shell/view/CTViewClientAnswers.h"
#include "shell/view/ViewDisplayContext.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace textinput {
class TextEditController;
}

namespace shell {

// The orientation values of the stage view and the device.
enum CTOrientation : int32_t {
    kOrientationUnknown = 0,
    kOrientationDefault = 1,
    kOrientationUpsideDown = 2,
    kOrientationRotatedRight = 3,   // the stage's value; the device's 3 is rotated left
    kOrientationRotatedLeft = 4,
};

// "unknown", "upsideDown", "rotatedRight" (3), "rotatedLeft" (4), else "default".
const char* nameOfStageOrientation(int32_t value);
// The same with 3 and 4 the other way round: a device turned left shows
// the stage turned right.
const char* nameOfDeviceOrientation(int32_t value);
// "default" 1, "rotatedLeft" 4, "rotatedRight" 3, "upsideDown" 2, any
// other name (null too) 0.
int32_t valueOfOrientationName(const char* name);

class CTViewClient : public coreplayer::DefaultViewClient {
public:
    static constexpr uint16_t kPasswordMask = 0x25cf;   // BLACK CIRCLE

    using DefaultViewClient::DefaultViewClient;

    // The application's rendering engine (CTPlayerConfiguration); the
    // software engine until set.
    void setRenderingEngineType(int32_t type) { m_renderingEngineType = type; }

    // The constant answers (CTViewClientAnswers.h), in slot order.
#define QX_CT_CONSTANT_ANSWER(slot, type, name, parameters, answer) \
    type name parameters override { return answer; }
    QX_CT_CONSTANT_ANSWERS(QX_CT_CONSTANT_ANSWER)
#undef QX_CT_CONSTANT_ANSWER

    // The text edit controller of the stage view (none: the interface's
    // own answers); not owned.
    void setTextEditController(textinput::TextEditController* controller) { m_textEdit = controller; }
    // The field's bounds and selection, for the controller's editor of it.
    void onEditTextGlobalBoundsChanged(void* field, const render::SRECT& bounds) override;
    bool editTextNeedsNewGlobalBounds(void* field) override;
    void onEditTextSelectionChanged(void* field) override;
    // The controller's keyboard. Neither shown nor hidden while the stage
    // is full screen without interaction.
    bool isSoftKeyboardActive() override;
    bool showSoftKeyboard(bool show) override;
    // The controller's keyboard goes, then the stage view ends editing:
    // 'endEditing' resigns its platform editors.
    bool hideSoftKeyboard() override;
    void setEndEditing(std::function<void()> endEditing) { m_endEditing = std::move(endEditing); }

    // The stage's content size in points and the screen's scale.
    void setContentSize(float width, float height);
    // The view's bounds in points.
    void setBoundsSize(float width, float height);
    void setScreenScale(float scale) { m_screenScale = scale; }
    void setStageOrientation(int32_t value) { m_stageOrientation = value; }
    void setDeviceOrientation(int32_t value) { m_deviceOrientation = value; }

    // (0, width × scale, 0, height × scale), each truncated.
    void getClientRect(render::SRECT& out) override;
    // The stage rectangle: the view rectangle.
    void getDisplayRect(render::SRECT& out) override { getClientRect(out); }
    // (0, bounds width × scale, 0, bounds height × scale) in whole pixels, both.
    void getScreenRect(render::SRECT& screen, render::SRECT& usable) override;
    // Yes the first time, no afterwards: the view's first render sets up the display.
    bool requestRedraw() override;
    void maskPasswordText(uint16_t* characters, int32_t count) override;
    const char* orientation() override { return nameOfStageOrientation(m_stageOrientation); }
    void setOrientation(const char* name) override { m_stageOrientation = valueOfOrientationName(name); }
    const char* deviceOrientation() override { return nameOfDeviceOrientation(m_deviceOrientation); }
    bool autoOrients() override { return m_autoOrients; }
    void setAutoOrients(bool on) override { m_autoOrients = on; }
    // "default", "rotatedLeft", "rotatedRight", "upsideDown", then null.
    const char* const* supportedOrientations() override;
    // The stage view's full screen. There is no status bar to hide here,
    // so the state is the last request's; the interaction flag is the
    // last request's second argument, on until one comes.
    bool isFullScreen() override { return m_fullScreen; }
    void setFullScreen(bool on, bool interactive) override
    {
        m_fullScreen = on;
        m_fullScreenInteraction = interactive;
    }
    bool isFullScreenInteractive() override { return m_fullScreen && m_fullScreenInteraction; }
    // By the rendering engine (ViewDisplayContext.h): for 3 and 4 the GL
    // context of the mode when GL contexts are allowed (on the GL window
    // when one is set), else, as for the others, a software context of the
    // asked size, whose screen stores upload their drawn rows through the
    // screen upload.
    coreplayer::DisplayContext* createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size,
        const render::SRECT& pixelSize) override;
    // Where the screen stores of this client's contexts send their rows
    // (the window's texture); empty: nowhere. Also for contexts made before.
    void setScreenUpload(IOSTextureStore::Upload upload) { *m_screenUploads = std::move(upload); }
    // GL contexts draw headless, or into the GL window when one is set; a
    // window without one shows the rows the software screen uploads (off
    // by default).
    void setGlContextsAllowed(bool on) { m_glContexts = on; }
    // The window GL contexts present into (none: headless).
    void setGlWindow(std::optional<eagl::EaglWindow> window) { m_glWindow = window; }

    int32_t stageOrientation() const { return m_stageOrientation; }

private:
    float m_contentWidth = 0, m_contentHeight = 0;
    float m_boundsWidth = 0, m_boundsHeight = 0;
    bool m_firstDisplayRequestTaken = false;
    float m_screenScale = 1;
    int32_t m_stageOrientation = kOrientationDefault;
    int32_t m_deviceOrientation = kOrientationDefault;
    bool m_autoOrients = false;
    bool m_fullScreen = false;
    bool m_fullScreenInteraction = true;
    int32_t m_renderingEngineType = 1;
    bool m_glContexts = false;
    std::optional<eagl::EaglWindow> m_glWindow;
    ScreenUploads m_screenUploads = std::make_shared<IOSTextureStore::Upload>();
    textinput::TextEditController* m_textEdit = nullptr;
    std::function<void()> m_endEditing;
};

} // namespace shell
