#pragma once
// The native half of zolvo.media::StageVideo: the window's record of one
// stage video (viewport, pan and zoom, depth, visibility, mapped viewport)
// and the software plane that shows it. Linux has no hardware planes, so
// every stage video has a software plane of its own.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "player/video/stagevideo/StageVideoPlanes.h"

#include <memory>

namespace qorex {
class ClassClosure;
}

namespace coreplayer {

class PlayerToplevel;

class StageVideoObject final : public EventDispatcherObject {
public:
    StageVideoObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~StageVideoObject() override;

    // A new StageVideo of 'top' (script code cannot make one).
    static StageVideoObject* create(PlayerToplevel& top);

    StageVideoEntry& entry() { return m_entry; }
    SoftwareVideoPlane& plane() { return *m_plane; }

private:
    std::unique_ptr<SoftwareVideoPlane> m_plane;
    StageVideoEntry m_entry;
};

} // namespace coreplayer
