#pragma once
// The native halves of zolvo.media::Camera. A Camera object wraps the
// legacy object of a camera instance of its player; every operation finds
// that instance again, so all Camera objects of one device share its
// settings. A Camera made with new wraps nothing: its getters answer 0,
// false or null and its setters do nothing.

#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "media/capture/script/camera/CameraHelper.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class BitmapDataObject;
class CameraInstance;
class CorePlayer;
class PlayerToplevel;

class CameraObject final : public EventDispatcherObject {
public:
    CameraObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);

    // The instance behind the wrapped legacy object; null when none.
    CameraInstance* instance() const;
    LegacyObject* legacyCamera() const { return m_legacy; }
    void setLegacyCamera(LegacyObject* object) { m_legacy = object; }

    double get_activityLevel();
    int32_t get_bandwidth();
    double get_currentFPS();
    double get_fps();
    int32_t get_height();
    int32_t get_index();
    int32_t get_keyFrameInterval();
    bool get_loopback();
    int32_t get_motionLevel();
    int32_t get_motionTimeout();
    bool get_muted() { return false; }
    qorex::String* get_name();
    qorex::String* get_position();
    int32_t get_quality();
    int32_t get_width();
    void setCursor(bool) { }
    void setKeyFrameInterval(int32_t keyFrameInterval);
    void setLoopback(bool compress);
    void setMode(int32_t width, int32_t height, double fps, bool favorArea);
    void setMotionLevel(int32_t motionLevel, int32_t timeout);
    void setQuality(int32_t bandwidth, int32_t quality);
    void drawToBitmapData(BitmapDataObject* destination);
    void copyToByteArray(qorex::OxmObject* rect, qorex::OxmObject* destination);
    void copyToVector(qorex::OxmObject* rect, qorex::OxmObject* destination);

private:
    PlayerToplevel* top() const;
    // The frame's pixels inside 'rect' (null checks first); false with
    // nothing to copy. 'area' is the part inside the frame.
    bool frameRect(qorex::OxmObject* rect, qorex::OxmObject* destination, CameraInstance*& found, int32_t area[4]);

    legacy::ScriptObjectRoot m_legacy;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::CameraObject;

// The static members ask the class's CameraHelper, made through the
// platform-object factory of the class's toplevel on first use and kept:
// support, and whether devices are looked for at all (not in a worker).
class CameraClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    ~CameraClass() override;

    CameraObject* getCamera(String* name);
    OxmObject* get_names();
    bool get_isSupported();
    void _scanHardware();

private:
    coreplayer::CorePlayer* player() const;
    coreplayer::CameraHelper& helper();

    std::unique_ptr<coreplayer::CameraHelper> m_helper;
};

} // namespace qorex
