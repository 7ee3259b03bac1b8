#pragma once
// The native half of zolvo.media::Video: a display node of a video
// character (made by the constructor, or the timeline's) whose frames come
// from an attached camera instance or NetStream. The character's display
// byte keeps smoothing and deblocking.
//
// A NetStream's pictures come through the Video's stream display
// (StreamVideoDisplay), attached to the stream core's playing stream;
// attaching null detaches whatever feeds the node.

#include "gc/barriers/RCPtr.h"
#include "player/display/script/objects/DisplayObject.h"

#include <cstdint>

namespace coreplayer {

class CameraInstance;
class CameraObject;
class SCharacter;
class StreamVideoDisplay;

class VideoObject final : public DisplayObject {
public:
    // The ids of script-made video characters before and from version 10.
    static constexpr uint16_t kScriptVideoId = 0xfff7;
    static constexpr uint16_t kScriptVideoIdV10 = 0xfff3;
    static constexpr int32_t kDefaultWidth = 320;
    static constexpr int32_t kDefaultHeight = 240;

    VideoObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~VideoObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void ctor(int32_t width, int32_t height);
    int32_t get_deblocking();
    void set_deblocking(int32_t value);
    bool get_smoothing();
    void set_smoothing(bool value);
    int32_t get_videoWidth();
    int32_t get_videoHeight();
    void clear();
    void attachNetStream(qorex::Atom netStream);
    void attachCamera(CameraObject* camera);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // The camera instance feeding the node; null when none.
    CameraInstance* source() const;
    // The display a NetStream's pictures reach the node through; null
    // before a stream was attached.
    StreamVideoDisplay* streamDisplay() const { return m_streamDisplay; }

private:
    SCharacter* videoCharacter() const;
    void makeNode();
    void detachSource();
    void detachStream();

    int32_t m_width = 0;
    int32_t m_height = 0;
    KKgc::RCPtr<qorex::OxmObject> m_attached;
    StreamVideoDisplay* m_streamDisplay = nullptr;   // one reference, this object's
};

} // namespace coreplayer

namespace qorex {
using coreplayer::VideoObject;
} // namespace qorex
