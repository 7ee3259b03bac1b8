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

#include "gc/barriers/RCPtr.h"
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
class StageVideoStreamDisplay;
class StageVideoStreamLink;
class View;
struct YuvFrameData;

class StageVideoObject final : public EventDispatcherObject {
public:
    StageVideoObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~StageVideoObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A new StageVideo of 'top' (script code cannot make one) for the
    // window of 'list' (may be null).
    static StageVideoObject* create(PlayerToplevel& top, DisplayList* list = nullptr);

    StageVideoEntry& entry() { return m_entry; }
    // Null until the View gives it one.
    VideoPlane* plane() const { return m_plane.get(); }

    // ---- Natives ----
    qorex::OxmObject* get_viewPort();
    void set_viewPort(qorex::OxmObject* rect);
    qorex::OxmObject* get_pan();
    void set_pan(qorex::OxmObject* point);
    qorex::OxmObject* get_zoom();
    void set_zoom(qorex::OxmObject* point);
    int32_t get_depth() { return m_entry.depth; }
    void set_depth(int32_t depth);
    // The plane's frame size, else the size of the frame a camera drew
    // into the placeholder node; 0 without either.
    int32_t get_videoWidth();
    int32_t get_videoHeight();
    // The colour spaces the plane (or, without one, the software planes)
    // shows, asked from index 0 until the first refused; the same vector
    // every time.
    qorex::OxmObject* get_colorSpaces();
    // A NetStream's platform URLs play into the platform player's plane,
    // which this StageVideo then shows in place of its own; the stream's
    // decoded pictures show on the View's own kind of plane (the platform
    // plane goes with the first of them); null (or another source)
    // detaches, and the View's own kind of plane returns.
    void attachNetStream(qorex::Atom netStream);
    // The current source is detached first; a Camera with an instance
    // feeds the placeholder node.
    void attachCamera(qorex::Atom camera);

    // "renderState" with status "software" (1), "accelerated" (2) or
    // "unavailable", the colour space's name and the codec text.
    void dispatchRenderState(int32_t status, int32_t colourSpace, const char* codecInfo);

    // ---- The player's side ----
    // Whether a plane shows this video; a change makes the View rebuild.
    void setInUse(bool inUse);
    bool inUse() const { return m_inUse; }
    // Gives the StageVideo its plane; null takes it away (no longer in use,
    // and the display context lets go of its position in the View's list).
    void setPlane(std::unique_ptr<VideoPlane> plane);
    // The View drops this StageVideo: "renderState" unavailable, then the
    // source is detached, the plane cleared and the node forgotten.
    void dispose();
    qorex::OxmObject* attachedSource() const { return m_attached.get(); }
    // The plane's size or visibility changed: the View places it again.
    void planeChanged() { invalidateView(); }
    // A decoded 4:2:0 picture of the attached stream onto the plane: as its
    // planes to a plane that takes decoded frames (a GL plane; 'accelerated'
    // set), else converted into a software plane's ring, with the
    // conversion of the matrix code and range. False when nothing showed.
    bool showDecodedPicture(const YuvFrameData& picture, int32_t width, int32_t height, int32_t matrixCode, bool fullRange,
                            bool& accelerated);

private:
    PlayerToplevel* top() const;
    // Error 'id' as an ArgumentError (content version 12 and lower) or a RangeError.
    [[noreturn]] void throwParameterError(int32_t id);
    // A Point's coordinates, checked against [low, high]; 'name' for the null error.
    void readPoint(qorex::OxmObject* point, const char* name, double low, double high, double& x, double& y);
    // The View's planes are rebuilt before its next frame.
    void invalidateView();

    void detachSource();
    // The attached stream lets go of the platform plane, which goes (for
    // the View's own kind of plane with 'replacePlane'), then the link.
    void dropStreamLink(bool replacePlane);
    // The same without the decoded pictures' display: the stream stays.
    void dropPlatformPlane(bool replacePlane);

    // The View this StageVideo belongs to, when its display list has one.
    View* view() const;

    // Before the plane: a platform plane reads the link's clock until it goes.
    std::shared_ptr<StageVideoStreamLink> m_streamLink;
    std::unique_ptr<VideoPlane> m_plane;
    bool m_inUse = false;
    bool m_disposed = false;
    KKgc::RCPtr<qorex::OxmObject> m_attached;
    KKgc::RCPtr<qorex::OxmObject> m_colorSpaces;
    StageVideoEntry m_entry;
    DisplayList* m_displayList = nullptr;
    // Declared last: it leaves its stream before the plane goes.
    std::unique_ptr<StageVideoStreamDisplay> m_streamDisplay;
};

} // namespace coreplayer
