#pragma once
// Class 900: the methods of TV1/TV2 movie clips by index. The clip is
// `this`; its timeline is the clip object's and its node the timeline's.
// Depths cross as script depths: a node's stored depth is the script depth
// plus TV2Natives::kDepthOffset. Every method without the timeline, node or
// arguments it needs does nothing and leaves the result undefined (a hit
// test false); nothing raises. Objects among the arguments are converted
// before anything changes.
//
// Indexes: 0 attach, 1 swap depths, 2 local to global, 3 global to local,
// 4 hit test, 5 bounds, 6 bytes total, 7 bytes loaded, 10 depth, 11 mask, 12 play, 13 stop, 14 next
// frame, 15 previous frame, 16 go to and play, 17 go to and stop, 18
// duplicate, 19 remove, 20 start drag, 21 stop drag, 22 next highest
// depth, 23 clip at a depth, 24 content version, 25 attach a bitmap, 26
// rectangle, 200 / 201
// tab index, 300 / 301 the root lock flag; the display properties 401 to 406 (cache as bitmap, opaque
// background, scroll rectangle), 419 / 420 transform and 500 / 501 blend
// mode (ClipDisplayProperties.cpp).

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class LegacyClips;
class SObject;
class ScriptThread;

class ClipNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 900;
    // attachClip's modes.
    static constexpr int kCreate = 0;
    static constexpr int kAttach = 1;
    // Movies of this version and older get no result from attach and
    // duplicate, and may attach below the lowest script depth.
    static constexpr int32_t kLastResultlessVersion = 5;
    // The character of created empty clips in every movie.
    static constexpr uint16_t kEmptyClipId = 65530;

    explicit ClipNatives(LegacyClips& clips) : m_clips(clips) { }

    void call(legacy::NativeCall& call) override;

    // Places a new clip in 'timeline' (an exported symbol, or an empty
    // clip for kCreate) from the call's arguments; the result is the new
    // clip unless the running code is of version 5 or older.
    void attachClip(legacy::NativeCall& call, int mode, ScriptThread* timeline);
    // The display properties of a node by the clip's indexes (401 to 406,
    // 419, 420, 500, 501), which buttons share; ClipDisplayProperties.cpp.
    void displayProperty(legacy::NativeCall& call, SObject* node);
    // The same for a call of another class whose index stands for the
    // clips' 'clipIndex' (a button's or a text field's).
    void displayPropertyAs(legacy::NativeCall& call, SObject* node, int32_t clipIndex);
    // The tab index of a node: read, or with 'write' set from the first
    // argument (undefined and null: none).
    static void tabIndex(legacy::NativeCall& call, SObject* node, bool write);
    static void rootLock(legacy::NativeCall& call, SObject* node, bool write);

private:
    void swapDepths(legacy::NativeCall& call, ScriptThread& timeline);
    void mapPoint(legacy::NativeCall& call, SObject* node, bool toGlobal);
    void hitTest(legacy::NativeCall& call, ScriptThread& timeline);
    void bounds(legacy::NativeCall& call, ScriptThread& timeline, bool withStrokes);
    void setMask(legacy::NativeCall& call, ScriptThread& timeline);
    void gotoFrame(legacy::NativeCall& call, ScriptThread& timeline, bool play);
    void duplicate(legacy::NativeCall& call, ScriptThread& timeline);
    void remove(legacy::NativeCall& call, ScriptThread& timeline);
    void startDrag(legacy::NativeCall& call, SObject* node);
    void nextHighestDepth(legacy::NativeCall& call, SObject* node);
    void clipAtDepth(legacy::NativeCall& call, SObject* node);
    void attachBitmap(legacy::NativeCall& call, ScriptThread& timeline);
    void loadProgress(legacy::NativeCall& call, ScriptThread& timeline, bool total);
    // ClipAudio.cpp.
    void attachAudio(legacy::NativeCall& call, ScriptThread& timeline);

    LegacyClips& m_clips;
};

} // namespace coreplayer
