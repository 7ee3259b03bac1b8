#pragma once
// What a Context3D asks of the Stage3D that owns it (the Stage3D sits
// above the 3D script classes and implements this).

#include <cstdint>

namespace render {
class RenderContext3D;
struct FloatTriple;
} // namespace render

namespace coreplayer {

class Context3DHost {
public:
    virtual ~Context3DHost() = default;
    // A configureBackBuffer was applied: viewport, bounds check, repaint.
    virtual void onBackBufferConfigured() = 0;
    // The context was disposed; with 'recreate' a listener gets a new one.
    virtual void contextDisposed(bool recreate) = 0;
    // The render mode of the stage's view: 0 auto, 1 cpu, 2 gpu, 3 direct.
    virtual int32_t viewRenderMode() const = 0;
    // The content-scale vector of the stage's view; null without a display list.
    virtual const render::FloatTriple* viewContentScale() const = 0;
    // After each present of 'core' (firstValidFrame: the first cleared
    // frame since an uncleared one): shows the frame or handles a lost device.
    virtual void afterPresent(render::RenderContext3D* core, bool firstValidFrame) { }
};

} // namespace coreplayer
