#pragma once
// The plane a hardware 3D context presents through in render mode
// "direct", and the owner of the GL context it shares with the 2-D screen:
// the 3D context either renders into the screen framebuffer inside the
// plane's destination rectangle (on screen), or into a back buffer of its
// own that the plane's present draws into the destination (off screen,
// stored upside down). The bands of the screen around the destination are
// cleared to the stage colour once per frame; the present draws the
// software-rendered 2-D frame over the 3D image and swaps. While the plane
// draws itself, the display context's own present does nothing.
//
// Every scope of 3D GL work takes the display context's lock; when
// someone other than the 3D context held it last, the plane's ownership
// record says so and the 3D context's next scope is dirty. The plane is a
// GPU resource of the display context: when the display context lets go
// of its GL objects (a loss) or goes, the 3D context is lost and every
// further piece of GL work fails. Player thread only.

#include "player/display/context/SurfaceLink.h"
#include "player/video/plane/VideoPlane.h"
#include "render/3d/gl/GLStage3DHost.h"
#include "render/raster/primitives/SRect.h"

#include <optional>

namespace render {

class DirectModeDisplayContext;

class Stage3DPlane final : public coreplayer::VideoPlane, public GLStage3DHost, public coreplayer::SurfaceLink {
public:
    // 'secondary' 0 is the view's own plane.
    Stage3DPlane(DirectModeDisplayContext& context, int32_t secondary);
    ~Stage3DPlane() override;

    // Stage3DPresentation.
    bool prepareDraw(bool allDirty, bool& stateTouched) override;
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

    // GLContextHost: the display context's lock and GL context.
    bool lock() override;
    void unlock() override;
    GLOwnershipRecord& ownershipRecord() override { return m_record; }
    bool makeCurrent(bool dirty) override;
    void releaseCurrent() override { }
    const ApplicationActivity* activity() const override { return m_activity; }
    // GLRenderTargetHost: the screen framebuffer of an on-screen back buffer.
    bool drawsOnScreen() const override { return m_drawsOnScreen; }
    bool configureFramebuffer(int32_t width, int32_t height, int32_t antiAlias, bool depthAndStencil) override;
    bool bindFramebuffer() override { return bindScreen(); }
    void prepareDelete() override { }
    // GLStage3DHost.
    int32_t glMajorVersion() const override;
    bool contextLost() const override;
    // SurfaceLink: the display context lost its GL objects or is going;
    // an attached 3D context's objects went with them.
    void releaseGpuResources() override { m_lost = m_lost || m_context; }
    // The 3D context's GL objects do not come back: it stays lost.
    bool restoreOrTest() override { return true; }
    bool presentBackBuffer(GLRenderTarget3D& backBuffer) override;
    // The new destination; the bands around it are cleared before the next draw.
    void placeBackBuffer(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // A texture plane of the display context; none once unusable.
    std::unique_ptr<GLVideoSource3D> createVideoSource() override;

    // Whether the 3D context draws into the screen framebuffer (a window)
    // or into a back buffer of its own (headless). Set before the context
    // is made.
    void setDrawsOnScreen(bool on) { m_drawsOnScreen = on; }
    // The GL ES major version reported instead of the driver's (0: the driver's).
    void setReportedGlMajorVersion(int32_t major) { m_reportedMajor = major; }
    void setActivity(const ApplicationActivity* activity) { m_activity = activity; }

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
    // Disposed, or its display context lost its GL objects or is gone.
    bool unusable() const { return m_disposed || m_lost || !owner(); }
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
    void makeDestinationOpaque();
    // Draws an off-screen back buffer into the destination, upside down.
    bool drawBackBuffer(GLRenderTarget3D& backBuffer);
    // Depth and stencil buffers for the screen framebuffer when it has none.
    bool giveScreenDepthAndStencil();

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
    GLOwnershipRecord m_record;
    const ApplicationActivity* m_activity = nullptr;
    bool m_drawsOnScreen = true;
    int32_t m_reportedMajor = 0;
    bool m_lost = false;
    // The depth-stencil renderbuffer given to the screen, and its size.
    uint32_t m_screenDepthStencil = 0;
    int32_t m_screenDepthStencilWidth = 0;
    int32_t m_screenDepthStencilHeight = 0;
};

} // namespace render
