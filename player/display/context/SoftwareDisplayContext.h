#pragma once
// Kind 0: the software rasteriser draws into a screen store in plain
// memory, and presenting hands the finished frame to a presenter (a file
// writer, a window) under the display lock.

#include "player/display/context/DisplayContext.h"

#include <functional>
#include <memory>

namespace base {
class SpinLock;
}

namespace coreplayer {

class CpuPixelStore;

class SoftwareDisplayContext : public DisplayContext {
public:
    // Called by present with the screen store locked for reading.
    using Presenter = std::function<void(const LockablePixelStore& screen, const uint8_t* pixels)>;

    // 'globalsLock' is the process globals' pixel-store lock.
    SoftwareDisplayContext(View* view, base::SpinLock& globalsLock, int32_t width, int32_t height);
    ~SoftwareDisplayContext() override;

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    LockablePixelStore* getScreenSurface() override;
    DisplayContextKind kind() const override { return DisplayContextKind::Software; }
    bool resizeScreen(int32_t width, int32_t height) override;
    void present() override;
    // A CPU store only when 'flags' allow CPU memory (0x100) and do not ask
    // for the GPU alone; null otherwise, and when the store has no pixels.
    LockablePixelStore* createSurface(int32_t width, int32_t height, int32_t format, int32_t flags) override;

    int32_t presentCount() const { return m_presentCount; }

private:
    base::SpinLock& m_globalsLock;
    std::unique_ptr<CpuPixelStore> m_screen;
    Presenter m_presenter;
    int32_t m_presentCount = 0;
};

} // namespace coreplayer
