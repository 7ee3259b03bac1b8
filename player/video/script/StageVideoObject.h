#pragma once
// The native half of zolvo.media::StageVideo: the window's record of one
// stage video (viewport, pan and zoom, depth, visibility, mapped viewport,
// placeholder node) and the plane the View gave it. Linux has no hardware
// planes, so that plane is a software one.
//
// The setters check their argument first and leave the object unchanged
// when they throw; a change makes the View rebuild its planes before the
// next frame. Errors 2004 and 2006 are ArgumentErrors for content of
// version 12 and lower, RangeErrors from 13.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/video/plane/VideoPlane.h"
#include "player/video/stagevideo/StageVideoPlanes.h"

#include <memory>

namespace qorex {
class ClassClosure;
}

namespace coreplayer {

class DisplayList;
class PlayerToplevel;

class StageVideoObject final : public EventDispatcherObject {
public:
    StageVideoObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~StageVideoObject() override;

    // A new StageVideo of 'top' (script code cannot make one) for the
    // window of 'list' (may be null).
    static StageVideoObject* create(PlayerToplevel& top, DisplayList* list = nullptr);

    StageVideoEntry& entry() { return m_entry; }
    // Null until the View gives it one.
    VideoPlane* plane() const { return m_plane.get(); }
    void adoptPlane(std::unique_ptr<VideoPlane> plane);

    // ---- Natives ----
    qorex::OxmObject* get_viewPort();
    void set_viewPort(qorex::OxmObject* rect);
    qorex::OxmObject* get_pan();
    void set_pan(qorex::OxmObject* point);
    qorex::OxmObject* get_zoom();
    void set_zoom(qorex::OxmObject* point);
    int32_t get_depth() { return m_entry.depth; }
    void set_depth(int32_t depth);
    // The plane's frame size; 0 without a plane.
    int32_t get_videoWidth();
    int32_t get_videoHeight();

private:
    PlayerToplevel* top() const;
    // Error 'id' as an ArgumentError (content version 12 and lower) or a RangeError.
    [[noreturn]] void throwParameterError(int32_t id);
    // A Point's coordinates, checked against [low, high]; 'name' for the null error.
    void readPoint(qorex::OxmObject* point, const char* name, double low, double high, double& x, double& y);
    // The View's planes are rebuilt before its next frame.
    void invalidateView();

    std::unique_ptr<VideoPlane> m_plane;
    StageVideoEntry m_entry;
    DisplayList* m_displayList = nullptr;
};

} // namespace coreplayer
