#pragma once
// Kind 0: the software rasteriser draws into a screen store in plain
// memory, and presenting hands the finished frame to a presenter (a file
// writer, a window) under the display lock. The screen store is made by
// the context's store maker: a CPU store unless the one who makes the
// context gives a maker of its own (a store that uploads the rows of each
// drawing to a window, say); a resize makes the new store through it too.

#include "player/display/context/DisplayContext.h"

#include <functional>
#include <memory>

namespace base {
class SpinLock;
}

namespace coreplayer {

class SoftwareDisplayContext : public DisplayContext {
public:
    // Called by present with the screen store locked for reading (the
    // unlock after it asks for no write-back or upload).
    using Presenter = std::function<void(const render::LockablePixelStore& screen, const uint8_t* pixels)>;
    // A screen store of the size and format with its pixels, or null.
    using ScreenStoreMaker =
        std::function<std::unique_ptr<render::LockablePixelStore>(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format)>;

    // 'globalsLock' is the process globals' pixel-store lock; no 'maker':
    // CPU stores.
    SoftwareDisplayContext(View* view, base::SpinLock& globalsLock, int32_t width, int32_t height,
                           ScreenStoreMaker maker = nullptr);
    ~SoftwareDisplayContext() override;

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    render::LockablePixelStore* getScreenSurface() override;
    DisplayContextKind kind() const override { return DisplayContextKind::Software; }
    bool resizeScreen(int32_t width, int32_t height) override;
    void present() override;
    // A CPU store only when 'flags' allow CPU memory (0x100) and do not ask
    // for the GPU alone; null otherwise, and when the store has no pixels.
    render::LockablePixelStore* createSurface(int32_t width, int32_t height, int32_t format, int32_t flags) override;

    int32_t presentCount() const { return m_presentCount; }

private:
    base::SpinLock& m_globalsLock;
    ScreenStoreMaker m_maker;
    std::unique_ptr<render::LockablePixelStore> m_screen;
    Presenter m_presenter;
    int32_t m_presentCount = 0;
};

} // namespace coreplayer
