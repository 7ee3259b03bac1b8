#pragma once
// The native half of zolvo.display::Stage3D: the window's place for a 3D
// context's back buffer, its position and visibility, and the context
// request script code makes. The request is recorded and attempted on the
// next player tick; this build has no 3D context back end, so every
// attempt ends with an ErrorEvent "error" of id 3702 and context3D stays
// null. A request that fails its checks changes nothing.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/view/ViewStage3D.h"

namespace coreplayer {

class PlayerToplevel;
class StageObject;

class Stage3DObject final : public EventDispatcherObject, public ViewStage3D {
public:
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

    // ---- ViewStage3D ----
    void tick() override;
    void leaveView() override { }

    // ---- Natives ----
    qorex::Atom get_context3D() { return qorex::kNullObjectAtom; }
    void requestContext3D(qorex::String* renderMode, qorex::String* profile);
    void requestContext3DMatchingProfiles(qorex::OxmObject* profiles);
    double get_x() { return m_x; }
    void set_x(double value);
    double get_y() { return m_y; }
    void set_y(double value);
    bool get_visible() { return m_visible; }
    void set_visible(bool value) { m_visible = value; }

private:
    PlayerToplevel* top() const;
    // ArgumentError 3688 without a "context3DCreate" listener.
    void requireCreateListener();
    // The profile's code; ArgumentError 2008 naming "profile" when the
    // content is older than the profile.
    int32_t profileCode(qorex::String* profile, bool& tooNew);
    int32_t contentVersion() const;
    void setCoordinate(double& field, double value);

    KKgc::RCPtr<qorex::OxmObject> m_stage;   // the StageObject
    int32_t m_index = 0;
    bool m_pendingRequest = false;
    int32_t m_requestedRenderMode = 0;
    int32_t m_requestedProfile = -1;
    uint32_t m_profileMask = 0;
    uint32_t m_requestCompatibility = 0;   // the requesting code's compatibility flags
    int32_t m_retryCount = 0;
    double m_x = 0;
    double m_y = 0;
    bool m_visible = true;
};

} // namespace coreplayer
