#pragma once
// The native half of zolvo.display::MovieClip: a Sprite driving the
// timeline of its node (play, stop, gotos by frame, label or scene), the
// frame and scene getters, and frame scripts, which the queued-actions
// phase runs through the frame hooks of DisplayObject. A goto asked for
// while one of the clip's frame scripts runs waits until the script
// returns. Without a timeline (a clip script code made) the natives act on
// a stopped one-frame clip. Scenes and labels: MovieClipScenes.cpp.
//
// FrameLabelObject is the native half of zolvo.display::FrameLabel.

#include "player/display/script/objects/SpriteObject.h"

#include <cstdint>

namespace qorex {
class ArrayObject;
class String;
}

namespace coreplayer {

class ScriptThread;

class MovieClipObject : public SpriteObject {
public:
    MovieClipObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~MovieClipObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    void play();
    void stop();
    void nextFrame();
    void prevFrame();
    void gotoAndPlay(qorex::Atom frame, qorex::String* scene) { gotoFrameOrLabel(frame, scene, true); }
    void gotoAndStop(qorex::Atom frame, qorex::String* scene) { gotoFrameOrLabel(frame, scene, false); }
    void nextScene();
    void prevScene();
    // (frame, function, frame, function, ...): ArgumentError 2001 for fewer
    // than two arguments or an odd count.
    void addFrameScript(qorex::ArrayObject* args);
    int32_t get_currentFrame();
    int32_t get_totalFrames();
    int32_t get_framesLoaded();
    bool get_isPlaying();
    qorex::String* get_currentLabel();
    qorex::String* get_currentFrameLabel();
    qorex::OxmObject* get_scenes();
    qorex::OxmObject* get_currentScene();
    bool get_enabled() { return LegacyMembers::read(legacyMembers().enabled, true); }
    void set_enabled(bool value);
    bool get_trackAsMenu();
    void set_trackAsMenu(bool value) { legacyMembers().trackAsMenu = value ? 1 : 0; }

    // ---- Frame hooks ----
    bool hasFrameScriptNow() override;
    bool hasFrameScript(int32_t frame) override;
    void runDeferredGoto() override;
    void runFrameScript(int32_t frame) override;
    void stopClip() override { stop(); }

    // The node's timeline; null without one.
    ScriptThread* timeline() const;

private:
    // Goes to a frame number or label of the scene; deferred while a frame
    // script of this clip runs.
    void gotoFrameOrLabel(qorex::Atom frame, qorex::String* scene, bool andPlay);
    // The goto of a resolved 0-based frame, deferred while a frame script runs.
    void gotoResolved(int32_t frame, bool andPlay);
    // The queued script actions, for movies of version 10 and later.
    void runQueuedActionsAfterGoto();
    // Goes to 'frame' on the timeline, which stops it, and plays on when
    // asked; false without a timeline.
    bool gotoOnTimeline(int32_t frame, bool andPlay);
    // The 0-based timeline frame (0 without a timeline).
    int32_t timelineFrame() const;

    // ---- Scenes (MovieClipScenes.cpp) ----
    int32_t sceneCount() const;
    int32_t currentSceneIndex() const;
    // First frame (0-based) of scene 'index' (0 without scene data).
    int32_t sceneFirstFrame(int32_t index) const;
    // The scene named 'name'; ArgumentError 2108 when there is none.
    int32_t requireScene(qorex::String* name);
    // The 0-based frame of label 'name' in scene 'index' (-1 for the whole
    // timeline without scene data); ArgumentError 2109 when absent.
    int32_t requireLabel(qorex::String* name, int32_t index);
    // A new Scene of index 'index'; null for an index out of range.
    qorex::OxmObject* makeScene(int32_t index);
    qorex::String* intern(const char* utf8) const;

    KKgc::RCPtr<qorex::OxmObject> m_frameScripts;
    int32_t m_deferredFrame = -1;
    bool m_isPlaying = false;
    bool m_deferredPlay = false;
    bool m_inFrameScript = false;
};

class FrameLabelObject final : public EventDispatcherObject {
public:
    QX_NATIVE_FIELDS;

    FrameLabelObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~FrameLabelObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // "frameLabel" listeners are taken only on FrameLabel objects.
    bool isFrameLabel() const override { return true; }

    // ---- Natives ----
    void ctor(qorex::String* name, int32_t frame);

    // The first frame (0-based) of the scene of the clip it was made for.
    void setSceneFirstFrame(int32_t frame) { m_sceneFirstFrame = frame; }
    int32_t sceneFirstFrame() const { return m_sceneFirstFrame; }
    // The frame it names in the clip, counted from 1.
    int32_t clipFrame() const { return m_sceneFirstFrame + m_frame; }

private:
    KKgc::RCPtr<qorex::String> m_name;
    int32_t m_frame = 0;
    int32_t m_sceneFirstFrame = 0;
};

} // namespace coreplayer
