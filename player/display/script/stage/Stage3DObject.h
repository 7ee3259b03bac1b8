#pragma once
// The native half of zolvo.display::Stage3D: the window's place for a 3D
// context's back buffer, its position and visibility, and the context
// request script code makes. A request is recorded and attempted on the
// next player tick through the player's 3D-context hook; a core that comes
// back is wrapped in a Context3D and announced with "context3DCreate",
// anything else ends in an ErrorEvent "error" of id 3702. A request that
// fails its checks changes nothing.
//
// The viewport is the back buffer's rectangle on the stage (stage pixels,
// {x0, y0, x1, y1}); after every present the frame is either shown by the
// platform plane or read back into a composition surface.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/view/ViewStage3D.h"
#include "render/3d/script/Context3DHost.h"
#include "render/raster/primitives/SRect.h"

#include <memory>

namespace render { class LockablePixelStore; class RenderContext3D; }

namespace coreplayer {

class Context3DObject;
class PlayerToplevel;
class StageObject;
class View;

class Stage3DObject final : public EventDispatcherObject, public ViewStage3D, public Context3DHost {
public:
    // The largest and smallest x and y.
    static constexpr double kCoordinateMin = -8192;
    static constexpr double kCoordinateMax = 8191;

    Stage3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~Stage3DObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A new Stage3D of 'top' (script code cannot make one).
    static Stage3DObject* create(PlayerToplevel& top);
    // Binds it to the Stage's list at 'index'.
    void attach(StageObject* stage, int32_t index);
    int32_t index() const { return m_index; }
    bool requestPending() const { return m_pendingRequest; }
    int32_t requestedRenderMode() const { return m_requestedRenderMode; }
    int32_t requestedProfile() const { return m_requestedProfile; }
    uint32_t profileMask() const { return m_profileMask; }
    int32_t retryCount() const { return m_retryCount; }
    Context3DObject* context3D() const;
    // {x0, y0, x1, y1} in stage pixels.
    const double* viewport() const { return m_viewport; }
    bool presentedDirectly() const { return m_presentedDirectly; }
    render::LockablePixelStore* compositionSurface() const { return m_compositionSurface.get(); }

    // ---- The Context3D's side ----
    // After each present of 'core': a lost device disposes the context (a
    // listener then gets a new one); otherwise the plane shows the frame or
    // it is read back into the composition surface.
    void afterPresent(render::RenderContext3D* core, bool firstValidFrame) override;
    // A context whose back buffer is configured, not disposed, whose last
    // present showed a cleared frame.
    bool isShowingFrame() const;
    // The viewport in device pixels (origin through the stage matrix).
    render::SRECT deviceViewport() const;

    // ---- Context3DHost ----
    void onBackBufferConfigured() override;
    void contextDisposed(bool recreate) override;
    int32_t viewRenderMode() const override;
    const render::FloatTriple* viewContentScale() const override;

    // ---- ViewStage3D ----
    void tick() override;
    void leaveView() override;

    // ---- Natives ----
    qorex::Atom get_context3D();
    void requestContext3D(qorex::String* renderMode, qorex::String* profile);
    void requestContext3DMatchingProfiles(qorex::OxmObject* profiles);
    double get_x() { return m_x; }
    void set_x(double value);
    double get_y() { return m_y; }
    void set_y(double value);
    bool get_visible() { return m_visible; }
    void set_visible(bool value);

private:
    PlayerToplevel* top() const;
    View* view() const;
    // ArgumentError 3688 without a "context3DCreate" listener.
    void requireCreateListener();
    bool hasCreateListener();
    // The profile's code; ArgumentError 2008 naming "profile" when the
    // content is older than the profile.
    int32_t profileCode(qorex::String* profile, bool& tooNew);
    int32_t contentVersion() const;
    void setCoordinate(double& field, double value);
    // Disposes the context with recreate true and drops it.
    void disposeContext();
    void attemptCreation();
    // Ends the attempt with the 3702 event.
    void refuseCreation();
    // Keeps the requested profiles the core supports; false when none remains.
    bool chooseProfile(render::RenderContext3D& core) const;
    // Recomputes the viewport; the core is placed at its device rectangle
    // (a plane showing the back buffer moves with it).
    void updateViewport();
    void placeCore();
    // Error 3723 for a constrained context whose valid viewport leaves the view's bounds.
    void checkConstrainedBounds();
    void invalidateViewport(const double* viewport);
    bool constrained() const;

    KKgc::RCPtr<qorex::OxmObject> m_stage;   // the StageObject
    int32_t m_index = 0;
    bool m_pendingRequest = false;
    int32_t m_requestedRenderMode = 0;
    int32_t m_requestedProfile = -1;
    uint32_t m_profileMask = 0;
    uint32_t m_requestCompatibility = 0;   // the requesting code's compatibility flags
    int32_t m_retryCount = 0;
    std::unique_ptr<render::LockablePixelStore> m_compositionSurface;
    bool m_presentedDirectly = true;
    KKgc::RCPtr<qorex::OxmObject> m_context3D;   // the Context3DObject
    double m_x = 0;
    double m_y = 0;
    bool m_visible = true;
    double m_viewport[4] = { 0, 0, 0, 0 };
};

} // namespace coreplayer
