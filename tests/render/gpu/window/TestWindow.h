#pragma once
// The window of the windowed-present tests: an SDL2 window on the X server
// the test runs under (given its first events), the native window a GL
// context presents into, and its pixels read back through X11 against a
// drawable read from GL.

#include "platform/eagl/EaglContext.h"
#include "render/bitmaps/core/LockablePixelStore.h"

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>

namespace render::testing {

class TestWindow {
public:
    TestWindow(const char* title, int32_t width, int32_t height) : m_width(width), m_height(height)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            m_error = SDL_GetError();
            return;
        }
        m_window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_SHOWN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!m_window || !SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) {
            m_error = m_window ? "not an X11 window" : SDL_GetError();
            return;
        }
        m_x11 = info.info.x11.display;
        native = {m_x11, info.info.x11.window, nullptr};
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
    }
    ~TestWindow()
    {
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_Quit();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool ok() const { return m_x11 != nullptr; }
    const std::string& error() const { return m_error; }

    // The pixels whose colour differs from the drawable's (row 0 GL's
    // bottom row), with the first of them in 'first'; -1 when X gives no image.
    int32_t mismatches(LockablePixelStore& drawable, std::string& first) const
    {
        XSync(m_x11, False);
        XImage* image = XGetImage(m_x11, native.nativeWindow, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
        if (!image || !drawable.lock(nullptr, 0)) {
            if (image)
                XDestroyImage(image);
            return -1;
        }
        int32_t count = 0;
        for (int32_t y = 0; y < m_height; ++y) {
            // The window's row 0 is the top.
            const auto* row = reinterpret_cast<const uint32_t*>(drawable.getPixels() + size_t(m_height - 1 - y) * drawable.getRowBytes());
            for (int32_t x = 0; x < m_width; ++x) {
                const uint32_t shown = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
                if (shown != (row[x] & 0xffffff) && count++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        drawable.unlock(false);
        XDestroyImage(image);
        return count;
    }

    eagl::EaglWindow native;

private:
    int32_t m_width;
    int32_t m_height;
    SDL_Window* m_window = nullptr;
    Display* m_x11 = nullptr;
    std::string m_error;
};

} // namespace render::testing
