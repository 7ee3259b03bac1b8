/*
 * Owns an application window and shows the stage in it, either through SDL's software renderer or,
 * for a GL window, by leaving the picture to a context that presents into the X11 window. Both
 * ways of opening go through openWithRenderer; a GL window drops that renderer at its first
 * showScreen. m_mirroredScreen names the store whose rows the texture holds: uploadScreenRows
 * keeps those rows current, so showScreen can present without a full upload. pump() empties SDL's
 * queue through translate(), which sorts events into separate lists.
 */
#include "shell/view/ShellWindow.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "shell/view/GlWindowOverlay.h"
#include "shell/view/SdlScreenTexture.h"

#include "platform/eagl/WindowPlacement.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace shell {

namespace {

// A window of width x height on this screen: within the screen's usable
// area (the pad's 1536x2048 is taller than most screens), keeping its shape.
void fitToScreen(int32_t& width, int32_t& height)
{
    // Asks for the first display, since there is no window yet whose display could be looked up.
    SDL_Rect usable {};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect {};
    eagl::fitWithin(width, height, usable.w, usable.h);
}

} // namespace

bool ShellWindow::openWithRenderer(const std::string& title, int32_t windowWidth, int32_t windowHeight, int32_t width, int32_t height,
                                   std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    // Remembered so that the destructor quits the subsystems only if they were started here.
    m_videoStarted = true;
    int32_t shownWidth = windowWidth, shownHeight = windowHeight;
    fitToScreen(shownWidth, shownHeight);
    // Whole multiples keep every stage pixel a block of the same colour;
    // a window smaller than the stage is blended down to it.
    const bool wholeMultiples = eagl::placeInWindow(width, height, shownWidth, shownHeight).wholeMultiples;
    // SDL reads this hint when a texture is created, so it has to be set before SdlScreenTexture
    // is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, wholeMultiples ? "nearest" : "linear");
    // The software renderer's pixels reach the screen through the window
    // system's own framebuffer. SDL would otherwise copy them through an
    // OpenGL texture, loading a GL driver for nothing: a driver that keeps
    // its blocks to the end of the process and is unloaded when the video
    // subsystem quits.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, shownWidth, shownHeight, 0);
    if (m_window)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    // Each step runs only if the one before it worked, so a missing texture stands for any failure
    // since the window was created and one check below covers them all.
    if (m_renderer && SDL_RenderSetLogicalSize(m_renderer, width, height) == 0 &&
        SDL_RenderSetIntegerScale(m_renderer, wholeMultiples ? SDL_TRUE : SDL_FALSE) == 0)
        m_texture = std::make_unique<SdlScreenTexture>(m_renderer, width, height);
    if (!m_texture || !m_texture->ok()) {
        // A texture that was made but failed has its own message; otherwise SDL's last error
        // belongs to the step that stopped the chain.
        error = std::string("no window: ") + (m_texture ? m_texture->error() : std::string(SDL_GetError()));
        return false;
    }
    // Typing reaches content only while an editor has the keyboard.
    SDL_StopTextInput();
    return true;
}

std::unique_ptr<ShellWindow> ShellWindow::open(const std::string& title, int32_t windowWidth, int32_t windowHeight,
                                               int32_t width, int32_t height, std::string& error)
{
    std::unique_ptr<ShellWindow> window(new ShellWindow());
    // After a failure the window may be half open; the destructor releases whatever parts exist.
    if (!window->openWithRenderer(title, windowWidth, windowHeight, width, height, error))
        return nullptr;
    return window;
}

std::unique_ptr<ShellWindow> ShellWindow::openGl(const std::string& title, int32_t windowWidth, int32_t windowHeight, int32_t stageWidth,
                                                 int32_t stageHeight, std::string& error)
{
    std::unique_ptr<ShellWindow> window(new ShellWindow());
    // The renderer shows what comes before the first GL present (the
    // launch image) as a software window would; the first frame drops it.
    if (!window->openWithRenderer(title, windowWidth, windowHeight, std::max(1, stageWidth), std::max(1, stageHeight), error))
        return nullptr;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in, and the x11 fields of its union are valid
    // only under the X11 driver.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->m_window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "no GL window: not an X11 window";
        return nullptr;
    }
    // Copies of this EaglWindow share the one composer, so an overlay set later also reaches a
    // context that holds a copy.
    window->m_glWindow = eagl::EaglWindow { info.info.x11.display, info.info.x11.window, std::make_shared<eagl::WindowCompose>() };
    // The same lower limit of 1 that the renderer was given above, since SdlScreenTexture refuses
    // a size of 0.
    window->m_glStageWidth = std::max(1, stageWidth);
    window->m_glStageHeight = std::max(1, stageHeight);
    return window;
}

ShellWindow::~ShellWindow()
{
    // A context still presenting into the window shows no overlay of it.
    if (m_glWindow)
        *m_glWindow->composer = nullptr;
    // Released from the inside out: texture and renderer, then the window they draw into, then the
    // video subsystem.
    dropRenderer();
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void ShellWindow::dropRenderer()
{
    // The count is saved before the texture goes, so rowsUploaded() never falls back.
    if (m_texture)
        m_rowsOfOldTextures += m_texture->rowsUploaded();
    // The texture must go first: destroying the renderer frees its textures, and SdlScreenTexture
    // would then destroy its own a second time. With everything already gone these steps do
    // nothing, which matters because showScreen comes here at each GL frame.
    m_texture.reset();
    m_mirroredScreen.reset();
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
}

void ShellWindow::turnWith(int32_t width, int32_t height, int32_t shownWidth, int32_t shownHeight)
{
    // Only an exact swap of the sides is a turn: 1024 x 768 to 768 x 1024 turns the window, 1024 x
    // 768 to 800 x 600 does not. A square picture has nothing to turn.
    if (width == shownWidth || width != shownHeight || height != shownWidth)
        return;
    if (isFullScreen()) {
        // A full-screen window keeps its size; the remembered size is swapped instead, so the
        // window comes back turned when full screen ends.
        std::swap(m_windowedWidth, m_windowedHeight);
    } else {
        int32_t windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
        // Height is passed as width on purpose: a 640 x 480 window becomes 480 x 640.
        SDL_SetWindowSize(m_window, windowHeight, windowWidth);
    }
}

bool ShellWindow::fitTexture(const render::LockablePixelStore& store)
{
    if (!m_texture)
        return false;
    if (store.width() == m_texture->width() && store.height() == m_texture->height())
        return true;
    // The stage turned: the window turns with it; any other new size is
    // scaled into the window as it is.
    turnWith(store.width(), store.height(), m_texture->width(), m_texture->height());
    // The old texture stays in m_texture until the new one and its logical size have been
    // accepted.
    auto texture = std::make_unique<SdlScreenTexture>(m_renderer, store.width(), store.height());
    if (!texture->ok() || SDL_RenderSetLogicalSize(m_renderer, store.width(), store.height()) != 0)
        return false;
    m_rowsOfOldTextures += m_texture->rowsUploaded();
    m_texture = std::move(texture);
    // The new texture holds no rows yet, so the next showScreen must upload the whole screen.
    m_mirroredScreen.reset();
    return true;
}

void ShellWindow::show(const render::LockablePixelStore& store, const uint8_t* pixels)
{
    // These pixels overwrite whatever screen the texture held, so the mark is dropped and the next
    // showScreen uploads in full.
    m_mirroredScreen.reset();
    if (fitTexture(store) && m_texture->upload(pixels, store.getRowBytes(), 0, store.height()))
        (void)m_texture->present();
}

void ShellWindow::uploadScreenRows(const render::LockablePixelStore& screen, const uint8_t* firstRow, int32_t y0, int32_t y1)
{
    // Changed rows are of use only on top of a full copy of the same screen in the same size. In
    // other cases they can be skipped, because showScreen then uploads all rows.
    if (!m_texture || m_mirroredScreen != screen.serial() || screen.width() != m_texture->width() ||
        screen.height() != m_texture->height())
        return;
    // After a refused upload the texture may lack these rows; dropping the mark makes the next
    // showScreen send everything.
    if (!m_texture->upload(firstRow, screen.getRowBytes(), y0, y1))
        m_mirroredScreen.reset();
}

void ShellWindow::showScreen(const render::LockablePixelStore& screen, const uint8_t* pixels)
{
    if (m_glWindow) {
        // GL presented the stage: what the renderer showed before is gone,
        // and the window turns with the stage.
        dropRenderer();
        // Compared with the stage size of the previous frame, which is replaced right after, so
        // one turn of the stage turns the window once.
        turnWith(screen.width(), screen.height(), m_glStageWidth, m_glStageHeight);
        m_glStageWidth = screen.width();
        m_glStageHeight = screen.height();
        return;
    }
    if (!fitTexture(screen))
        return;
    // The full upload happens once per store; after that the texture relies on uploadScreenRows
    // for changes.
    if (m_mirroredScreen != screen.serial()) {
        // Cleared before the upload, so that a failure does not leave the texture marked as a copy
        // of the earlier screen.
        m_mirroredScreen.reset();
        if (!m_texture->upload(pixels, screen.getRowBytes(), 0, screen.height()))
            return;
        m_mirroredScreen = screen.serial();
    }
    (void)m_texture->present();
}

void ShellWindow::setGlOverlay(std::unique_ptr<GlWindowOverlay> overlay)
{
    if (!m_glWindow)
        return;
    eagl::WindowCompose compose;
    // std::function needs a target that can be copied, which a lambda holding a unique_ptr is not;
    // the overlay therefore moves into a shared_ptr. A null overlay leaves the function empty, and
    // that takes the current overlay away.
    if (overlay)
        compose = [shared = std::shared_ptr<GlWindowOverlay>(std::move(overlay))](int32_t width, int32_t height) {
            return shared->compose(width, height);
        };
    *m_glWindow->composer = std::move(compose);
}

// Adds up all textures so far: 768 rows in a replaced texture and 100 in the present one give 868.
int64_t ShellWindow::rowsUploaded() const { return m_rowsOfOldTextures + (m_texture ? m_texture->rowsUploaded() : 0); }

std::vector<uint32_t> ShellWindow::readFrame(int32_t& width, int32_t& height) const
{
    width = height = 0;
    // A GL window has its picture outside SDL's surface, so the answer is no pixels and a size of
    // 0 x 0.
    if (m_glWindow)
        return {};
    // The software renderer draws into the window's surface, so this is the frame at window size,
    // with any bars around the stage, and not the stage's own size.
    SDL_Surface* const surface = SDL_GetWindowSurface(m_window);
    SDL_Surface* const argb = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!argb)
        return {};
    std::vector<uint32_t> pixels(size_t(argb->w) * size_t(argb->h));
    // Copied row by row, since a surface's pitch may be larger than its width times 4.
    for (int32_t y = 0; y < argb->h; ++y)
        std::memcpy(&pixels[size_t(y) * size_t(argb->w)], static_cast<const uint8_t*>(argb->pixels) + int64_t(y) * argb->pitch,
                    size_t(argb->w) * 4);
    width = argb->w;
    height = argb->h;
    // Only the converted copy is freed; the window's surface belongs to SDL.
    SDL_FreeSurface(argb);
    return pixels;
}

void ShellWindow::pointersToStage(std::vector<WindowPointer>& pointers) const
{
    // While a renderer with a logical size exists, SDL itself converts mouse positions to stage
    // coordinates. Only after a GL window has dropped its renderer do they arrive in window
    // coordinates and need the placement below.
    if (!m_glWindow || m_renderer)
        return;
    int32_t width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    const eagl::WindowPlacement placed = eagl::placeInWindow(m_glStageWidth, m_glStageHeight, width, height);
    // A Cancel has no position of its own, so there is nothing to convert.
    for (WindowPointer& pointer : pointers)
        if (pointer.kind != WindowPointer::Kind::Cancel)
            placed.toPicture(pointer.x, pointer.y, m_glStageWidth, m_glStageHeight);
}

bool ShellWindow::setFullScreen(bool on)
{
    if (on == isFullScreen())
        return true;
    // Read before the switch, because afterwards SDL would answer the full-screen size.
    if (on)
        SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    // Not every window system gives the window its size back.
    if (!on)
        SDL_SetWindowSize(m_window, m_windowedWidth, m_windowedHeight);
    // The picture is drawn again for the changed window without waiting for the next frame. A
    // window that GL presents into has no texture here.
    if (m_texture)
        (void)m_texture->present();
    return true;
}

// The desktop flag contains the plain full-screen bit plus one more, so the whole mask is
// compared; a test for non-zero would also accept the plain mode.
bool ShellWindow::isFullScreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; }

void ShellWindow::setTextInput(bool on)
{
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void ShellWindow::setTitle(const std::string& utf8) { SDL_SetWindowTitle(m_window, utf8.c_str()); }

uint32_t ShellWindow::id() const { return SDL_GetWindowID(m_window); }

void ShellWindow::translate(const SDL_Event& event, WindowEvents& into)
{
    // The reference returned points into the vector and holds only until the next pointer is
    // added; the press case fills in its extra fields at once.
    auto pointer = [&](WindowPointer::Kind kind, int32_t x, int32_t y, uint32_t timestamp) -> WindowPointer& {
        WindowPointer& p = into.pointers.emplace_back();
        p.kind = kind;
        p.x = float(x);
        p.y = float(y);
        p.timestamp = double(timestamp) / 1000;
        return p;
    };
    switch (event.type) {
    case SDL_QUIT:
        into.lifecycle.push_back(coreplayer::AppEvent::Quit);
        return;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            WindowPointer& press = pointer(WindowPointer::Kind::Press, event.button.x, event.button.y, event.button.timestamp);
            // SDL's button events carry no modifiers, so the keyboard's state is read while the
            // press is translated.
            const SDL_Keymod mods = SDL_GetModState();
            press.clicks = event.button.clicks;
            press.control = (mods & KMOD_CTRL) != 0;
            press.shift = (mods & KMOD_SHIFT) != 0;
        }
        return;
    case SDL_MOUSEMOTION:
        if ((event.motion.state & SDL_BUTTON_LMASK) && event.motion.which != SDL_TOUCH_MOUSEID)
            (void)pointer(WindowPointer::Kind::Drag, event.motion.x, event.motion.y, event.motion.timestamp);
        return;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            (void)pointer(WindowPointer::Kind::Release, event.button.x, event.button.y, event.button.timestamp);
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        into.fingers.push_back(event.tfinger);
        return;
    case SDL_TEXTINPUT:
        into.texts.push_back({WindowText::Kind::Text, event.text.text});
        return;
    case SDL_TEXTEDITING:
        into.texts.push_back({WindowText::Kind::Composition, event.edit.text});
        return;
    case SDL_KEYDOWN:
        // While an editor has the keyboard, keys are not motions: S types a letter, which arrives
        // as SDL_TEXTINPUT, instead of shaking. Return and Backspace produce no such text event
        // and are passed on from here.
        if (SDL_IsTextInputActive()) {
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                into.texts.push_back({WindowText::Kind::Return, {}});
            else if (event.key.keysym.sym == SDLK_BACKSPACE)
                into.texts.push_back({WindowText::Kind::Backspace, {}});
            return;
        }
        switch (event.key.keysym.sym) {
        case SDLK_LEFT:
            // Control changes the meaning of the left and right arrows from tilting to turning.
            into.motions.push_back((event.key.keysym.mod & KMOD_CTRL) ? WindowMotionKey::TurnLeft : WindowMotionKey::TiltLeft);
            break;
        case SDLK_RIGHT:
            into.motions.push_back((event.key.keysym.mod & KMOD_CTRL) ? WindowMotionKey::TurnRight : WindowMotionKey::TiltRight);
            break;
        case SDLK_UP: into.motions.push_back(WindowMotionKey::TiltUp); break;
        case SDLK_DOWN: into.motions.push_back(WindowMotionKey::TiltDown); break;
        case SDLK_s: into.motions.push_back(WindowMotionKey::Shake); break;
        default: break;
        }
        return;
    case SDL_WINDOWEVENT:
        break;
    default:
        return;
    }
    // Only window events get this far. With a main window named, closing it quits, while closing
    // another just reports that window's id; with mainWindow 0 a close is ignored here and
    // SDL_QUIT does the job.
    if (into.mainWindow != 0 && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (event.window.windowID == into.mainWindow)
            into.lifecycle.push_back(coreplayer::AppEvent::Quit);
        else
            into.closed.push_back(event.window.windowID);
        return;
    }
    // Focus moving between the application's windows is no change of the
    // application's activity.
    if (into.mainWindow != 0 && (event.window.windowID != into.mainWindow || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                 event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED))
        return;
    // With a main window named, of the cases below only its minimise and restore can still occur;
    // the focus cases serve a mainWindow of 0.
    switch (event.window.event) {
    // The release of a held button may go to another window, so the press is ended by a Cancel;
    // its position 0, 0 means nothing.
    case SDL_WINDOWEVENT_FOCUS_LOST:
        (void)pointer(WindowPointer::Kind::Cancel, 0, 0, event.window.timestamp);
        into.lifecycle.push_back(coreplayer::AppEvent::Resign);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        into.lifecycle.push_back(coreplayer::AppEvent::Active);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        into.lifecycle.push_back(coreplayer::AppEvent::Background);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        into.lifecycle.push_back(coreplayer::AppEvent::Foreground);
        break;
    default:
        break;
    }
}

std::vector<coreplayer::AppEvent> ShellWindow::pump(std::vector<WindowPointer>* pointers, std::vector<WindowMotionKey>* motions,
                                                    std::vector<WindowText>* texts, std::vector<SDL_TouchFingerEvent>* fingers)
{
    WindowEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        translate(event, events);
    // Adds to the end of the caller's list and keeps what is there. A null list means the caller
    // does not want these events; they have left SDL's queue all the same.
    auto handOn = [](auto& from, auto* to) {
        if (to)
            to->insert(to->end(), from.begin(), from.end());
    };
    handOn(events.pointers, pointers);
    handOn(events.motions, motions);
    handOn(events.texts, texts);
    handOn(events.fingers, fingers);
    // A member of a local object is not moved implicitly on return, so without std::move the list
    // would be copied.
    return std::move(events.lifecycle);
}

} // namespace shell
