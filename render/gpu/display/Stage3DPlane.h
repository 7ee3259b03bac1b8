#pragma once
// The plane a hardware 3D context presents through in render mode
// "direct": the 3D context renders into the screen framebuffer inside the
// plane's destination rectangle; the plane clears the screen bands around
// it to the stage colour before the first draw after a present, and its
// present draws the software-rendered 2-D frame over the 3D image and
// swaps. While the plane draws itself, the display context's own present
// does nothing. Player thread only.

#include "player/video/plane/VideoPlane.h"
#include "render/3d/gl/Stage3DPresentation.h"
#include "render/raster/primitives/SRect.h"

#include <optional>

namespace render {

class DirectModeDisplayContext;

class Stage3DPlane final : public coreplayer::VideoPlane, public Stage3DPresentation {
public:
    // 'secondary' 0 is the view's own plane.
    Stage3DPlane(DirectModeDisplayContext& context, int32_t secondary);
    ~Stage3DPlane() override;

    // Stage3DPresentation.
    bool prepareDraw(bool allDirty) override;
    uint32_t textureTarget() const override;
    bool needsPowerOfTwo() const override;
    bool hasExtension(const char* name) const override;
    // Composes the screen under the lock, then remembers the context.
    bool attachContext(RenderContext3D* context) override;
    void detach() override;
    bool configureBackBuffer(int32_t value, bool depthAndStencil) override;
    bool bindScreen() override;
    bool readBack(BackBufferReader& reader, LockablePixelStore& store) override;
    bool present() override;
    // The destination's left edge, and the screen height minus its bottom
    // edge (GL's origin is the bottom-left corner).
    int32_t viewportX() const override;
    int32_t viewportY() const override;

    // The back buffer's size; the geometry is applied again.
    void setSize(int32_t width, int32_t height);
    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    // The display context's draws-itself flag: the destination is not
    // empty in either direction.
    void updateDrawsItself();
    bool presentsDirectly() const { return true; }
    bool isPrimary() const { return m_secondary == 0; }
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }
    bool hasContent() const { return m_hasContent; }
    // The back buffer's part shown, set by each present.
    const SRECT& source() const { return m_source; }
    bool needsBorderClear() const { return m_needsBorderClear; }
    int32_t backBufferValue() const { return m_backBufferValue; }
    // The player's rule for back buffers: when set, the depth-and-stencil
    // flag must equal it (its debugger checks with the descriptor's
    // setting); unset, every configuration is acceptable.
    void setRequiredDepthAndStencil(std::optional<bool> required) { m_requiredDepthAndStencil = required; }

private:
    void clearBorderBands();

    DirectModeDisplayContext& m_display;
    RenderContext3D* m_context = nullptr;
    int32_t m_secondary;
    bool m_disposed = false;
    int32_t m_backBufferValue = 0;
    bool m_needsBorderClear = true;
    bool m_hasContent = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::optional<bool> m_requiredDepthAndStencil;
    SRECT m_source { 0, 0, 0, 0 };
};

} // namespace render
