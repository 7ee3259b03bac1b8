#pragma once
// The shell's window: an SDL2 window of the device's screen (its points ×
// scale; scaled down to fit the screen when it is larger) whose renderer
// shows each presented frame through the screen texture at the stage's
// size as the renderer's logical size: the stage is scaled into the window
// keeping its shape and centred on black, by whole multiples when the window
// holds the stage at least once either way (pixels are repeated, none is
// blended), else by the exact fraction. Pointer positions come in stage
// pixels either way. The window also turns the
// application-level events the window system delivers, turned into the
// platform's lifecycle callbacks: focus lost and gained are resign and
// become active, minimise and restore are background and foreground, a
// quit request (closing the window, SIGINT or SIGTERM) is termination.
// Memory warnings never come from here. A touchscreen's fingers are handed
// on as SDL gives them, for the stage view's touch source (SdlTouchSource.h).
//
// A GL window (openGl) is sized and placed the same way, but a GL display
// context on its X11 display presents the stage into it, scaled and
// centred by the same rule (platform/eagl/WindowPlacement.h). Until its
// first frame is presented the window shows what show() is given (the
// launch image) through a renderer as above; from then on only GL draws
// into it, showScreen turns the window with the stage and the pictures
// handed to show are not shown: what is shown over the stage (the overlay
// editors) comes through the window's GL overlay, in the GL present.

#include "player/session/replay/AppInputLines.h"

#include "platform/eagl/EaglContext.h"

#include <SDL_events.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;

namespace render { class LockablePixelStore; }

namespace shell {

class GlWindowOverlay;
class SdlScreenTexture;

// The left button's press, drag and release in the window, in stage pixels
// (the renderer's logical size), with the modifiers held at a press; a
// cancel when the window loses the button (focus lost).
struct WindowPointer {
    enum class Kind { Press, Drag, Release, Cancel } kind = Kind::Press;
    float x = 0;
    float y = 0;
    int32_t clicks = 1;
    bool control = false;
    bool shift = false;
    double timestamp = 0;   // seconds, SDL's clock
};

// A key that moves the stand-in device: the arrows tilt it, S shakes it,
// Ctrl with the left or right arrow turns it a quarter to that side. Not
// while text input runs: the keys then type.
enum class WindowMotionKey { TiltLeft, TiltRight, TiltUp, TiltDown, Shake, TurnLeft, TurnRight };

// What the keyboard gives while text input runs: committed text, the input
// method's composition (empty: it ended), Return and Backspace.
struct WindowText {
    enum class Kind { Text, Composition, Return, Backspace } kind = Kind::Text;
    std::string text;   // UTF-8
};

// What the window system delivered, in the shell's terms, in the order it came.
struct WindowEvents {
    std::vector<coreplayer::AppEvent> lifecycle;
    std::vector<WindowPointer> pointers;
    std::vector<WindowMotionKey> motions;
    std::vector<WindowText> texts;
    std::vector<SDL_TouchFingerEvent> fingers;   // down, motion, up
    // Set (to the main window's id) while other windows are open: their
    // window events are not the application's, and only their closing is
    // kept (the ids in 'closed'); the main window's closing is a quit, and
    // focus moving between the windows changes nothing.
    uint32_t mainWindow = 0;
    std::vector<uint32_t> closed;
};

class ShellWindow {
public:
    // A window of windowWidth × windowHeight pixels showing a stage of
    // stageWidth × stageHeight. Null, with a message in 'error', when SDL2
    // cannot open the window.
    static std::unique_ptr<ShellWindow> open(const std::string& title, int32_t windowWidth, int32_t windowHeight,
                                             int32_t stageWidth, int32_t stageHeight, std::string& error);
    // A GL window of windowWidth x windowHeight (scaled down to fit the
    // screen as open's) for a stage of stageWidth x stageHeight; null, with
    // a message in 'error', when SDL2 cannot open it or it is no X11
    // window GL can present into.
    static std::unique_ptr<ShellWindow> openGl(const std::string& title, int32_t windowWidth, int32_t windowHeight, int32_t stageWidth,
                                               int32_t stageHeight, std::string& error);
    ~ShellWindow();
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // Shows a picture other than the stage's screen store (the launch
    // image, a composed frame): the whole of it is uploaded. A store of the
    // stage's size turned (its sides swapped) turns the window too.
    void show(const render::LockablePixelStore& store, const uint8_t* pixels);
    // The screen store's rows y0 to y1 as its drawing unlocked them (its
    // upload hook): into the texture while the texture holds that store's
    // picture, otherwise nothing (showScreen then uploads it whole).
    void uploadScreenRows(const render::LockablePixelStore& screen, const uint8_t* firstRow, int32_t y0, int32_t y1);
    // Presents the screen store: its rows are in the texture already when
    // it last showed this store; the whole store is uploaded when it did
    // not (the first present, a new store after a resize, another picture
    // shown since), turning the window as show does. A GL window has
    // presented it already: the call only turns the window with it.
    void showScreen(const render::LockablePixelStore& screen, const uint8_t* pixels);
    // The rows uploaded into the window's textures so far.
    int64_t rowsUploaded() const;
    // The window's pixels as last presented, 0xAARRGGBB, row by row; empty
    // when they cannot be read (a renderer that draws elsewhere than the
    // window's surface, a GL window).
    std::vector<uint32_t> readFrame(int32_t& width, int32_t& height) const;
    // The pointers' positions, window pixels in a GL window, as stage
    // pixels (a renderer's window has them so from SDL already).
    void pointersToStage(std::vector<WindowPointer>& pointers) const;
    // Everything SDL queued since the last call, through translate(): the
    // lifecycle events returned, the other kinds into the lists given (a
    // kind without a list is dropped). For a caller that is no client of
    // the run loop (platform/runloop/SdlEventSource.h).
    std::vector<coreplayer::AppEvent> pump(std::vector<WindowPointer>* pointers = nullptr,
                                           std::vector<WindowMotionKey>* motions = nullptr,
                                           std::vector<WindowText>* texts = nullptr,
                                           std::vector<SDL_TouchFingerEvent>* fingers = nullptr);
    // One event of SDL's queue into 'into': the lifecycle events (the same
    // events as the application lines of an input file), the left button,
    // the device's motion keys (a held key repeats), the typing while text
    // input runs and a touchscreen's fingers; other events are dropped.
    static void translate(const SDL_Event& event, WindowEvents& into);
    // The platform's keyboard: SDL text input starts and stops.
    static void setTextInput(bool on);
    // Full screen is the whole of the desktop's screen (the stage scaled
    // into it and centred as in the window); off, the window's own size
    // again. The last frame is shown again at once. False when the window
    // system refused the change (the state stays as it was).
    bool setFullScreen(bool on);
    bool isFullScreen() const;
    void setTitle(const std::string& utf8);
    // The window's id in SDL's window events.
    uint32_t id() const;
    // A GL window's X11 display and window (none for the others).
    const std::optional<eagl::EaglWindow>& glWindow() const { return m_glWindow; }
    // What a GL window shows over the stage from its next present on (null:
    // the stage alone); nothing for another window.
    void setGlOverlay(std::unique_ptr<GlWindowOverlay> overlay);

private:
    ShellWindow() = default;
    // Opens the SDL2 window, fitted to the screen, with its renderer and a
    // texture of the stage's size; false, with 'error' set, when it cannot.
    bool openWithRenderer(const std::string& title, int32_t windowWidth, int32_t windowHeight, int32_t stageWidth, int32_t stageHeight,
                          std::string& error);
    void dropRenderer();
    // Turns the window (or its size out of full screen) when a picture of
    // width x height is the one shown so far (shownWidth x shownHeight)
    // turned: the stage turned.
    void turnWith(int32_t width, int32_t height, int32_t shownWidth, int32_t shownHeight);
    SDL_Window* m_window = nullptr;
    bool m_videoStarted = false;
    SDL_Renderer* m_renderer = nullptr;
    // Fits the texture to a store's size (turning the window when the
    // store is the texture turned); false when no texture of it can be had.
    bool fitTexture(const render::LockablePixelStore& store);

    std::unique_ptr<SdlScreenTexture> m_texture;
    int64_t m_rowsOfOldTextures = 0;
    // The serial of the screen store whose picture the texture holds; none
    // for another picture or a texture not drawn yet.
    std::optional<int32_t> m_mirroredScreen;
    // The window's size before it went full screen (turned with the stage meanwhile).
    int32_t m_windowedWidth = 0, m_windowedHeight = 0;
    std::optional<eagl::EaglWindow> m_glWindow;
    // The stage a GL window shows, as last presented.
    int32_t m_glStageWidth = 0, m_glStageHeight = 0;
};

} // namespace shell
