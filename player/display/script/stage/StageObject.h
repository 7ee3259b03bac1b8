#pragma once
// The native half of zolvo.display::Stage: the script peer of a display
// list's root node. It reads and changes the list's presentation state
// (layout flags, background, stage size, focus) and the player's (frame
// rate, quality, full-screen source rectangle); the platform questions
// (display state, full-screen size, orientation) go to its StageSupport.
//
// Members that change the window first check that the running code may
// reach the code that made the Stage (the root movie's): SecurityError 2070.
//
// Settings: StageSettings.cpp; full screen, orientation and focus:
// StagePlatform.cpp; children: StageChildren.cpp.

#include "player/display/script/objects/ContainerObject.h"
#include "player/display/stagesupport/StageSupport.h"
#include "player/events/view/StageVideoSource.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

namespace qorex {
class String;
}

namespace coreplayer {

class CorePlayer;
class DisplayList;
class InteractiveObject;
class PlayerOxmCore;

class StageObject final : public ContainerObject, public StageVideoSource {
public:
    StageObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~StageObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The Stage of 'list': a new one for its root node, made as code of
    // the running code context (its owner), its display list attached.
    // Script errors of the construction propagate.
    static StageObject* create(PlayerOxmCore& core, PlayerToplevel& top, DisplayList& list);
    // The Stage of the list's root, or null.
    static StageObject* ofList(const DisplayList& list);

    bool isStage() const override { return true; }
    void attachDisplayList(DisplayList* list);
    DisplayList* getDisplayList() const { return m_displayList; }
    StageSupport& stageSupport() const { return *m_support; }
    void setSoftKeyboardRect(qorex::OxmObject* rect);
    void setSoftKeyboardArea(double x, double y, double width, double height) override;
    StageVideoSource* stageVideoSource() override { return this; }

    // SecurityError 2070 unless the running code may reach the Stage's owner.
    void requireOwnerPermissions();
    // The owner check, then the player's stage-size hook (none here) and
    // the list's stage-size recomputation, which sends "resize".
    void setStageSize(int32_t width, int32_t height, int32_t which);

    // ---- Natives: settings (StageSettings.cpp) ----
    double get_frameRate();
    // 0 and below become 0.01, 1000 and above 1000.
    void set_frameRate(double value);
    qorex::String* get_quality();
    void set_quality(qorex::String* value);
    qorex::String* get_scaleMode();
    void set_scaleMode(qorex::String* value);
    qorex::String* get_align();
    void set_align(qorex::String* value);
    int32_t get_stageWidth();
    void set_stageWidth(int32_t value);
    int32_t get_stageHeight();
    void set_stageHeight(int32_t value);
    uint32_t get_color();
    void set_color(uint32_t color);
    bool get_stageFocusRect();
    void set_stageFocusRect(bool on);
    bool get_showDefaultContextMenu();
    void set_showDefaultContextMenu(bool value);
    double get_contentsScaleFactor();
    double get_browserZoomFactor();
    qorex::String* get_colorCorrection() { return nullptr; }
    void set_colorCorrection(qorex::String*) { }
    qorex::String* get_colorCorrectionSupport();
    qorex::String* get_displayContextInfo() { return nullptr; }
    bool get_mouseLock();
    void set_mouseLock(bool value);
    qorex::OxmObject* get_softKeyboardRect() { return m_softKeyboardRect.get(); }
    bool get_wmodeGPU();
    void invalidate();

    // ---- Natives: full screen, orientation, focus (StagePlatform.cpp) ----
    qorex::String* get_displayState();
    void set_displayState(qorex::String* value);
    qorex::OxmObject* get_fullScreenSourceRect();
    void set_fullScreenSourceRect(qorex::OxmObject* value);
    uint32_t get_fullScreenWidth();
    uint32_t get_fullScreenHeight();
    bool get_allowsFullScreen();
    bool get_allowsFullScreenInteractive();
    qorex::String* get_orientation();
    void set__orientation(qorex::String* value);
    void set__aspectRatio(qorex::String* value);
    qorex::String* get_deviceOrientation();
    bool get_autoOrients();
    void setAutoOrients(bool value);
    qorex::OxmObject* get_supportedOrientations();
    // The window's StageVideos (StageVideos.cpp): the View's list, which
    // the Stage keeps.
    qorex::OxmObject* get_stageVideos();
    // The window's Stage3Ds (StageVideos.cpp): made on the first request and
    // held; on the device one Stage3D at index 0, which the View keeps in
    // its slot; none in a worker.
    qorex::OxmObject* get_stage3Ds();
    int32_t stageVideoCount() override;
    StageVideoEntry* stageVideoEntry(int32_t n) override;
    void remakeStageVideos(int32_t count) override;
    void adoptStageVideoPlane(int32_t n, std::unique_ptr<VideoPlane> plane) override;
    // A listener for "stageVideoAvailability" asks for an event: sent by
    // sendPendingStageVideoAvailability once the View has a display context.
    void listenerAdded(qorex::String* type) override;
    void sendPendingStageVideoAvailability() override;
    // 0 "noError", 1 "wModeIncompatible", 2 "userDisabled", 3 "oldDriver"; other reasons "unavailable".
    void dispatchStageVideoAvailability(bool available, int32_t reason, const char* driver);
    // The NativeWindow the stage was told of (the shell's initial window for
    // the main stage), else null.
    qorex::Atom get__nativeWindow() { return m_nativeWindow ? m_nativeWindow->atom() : qorex::kNullObjectAtom; }
    void setNativeWindow(qorex::OxmObject* window);
    InteractiveObject* get_focus();
    void set_focus(InteractiveObject* object);
    void _assignFocus(InteractiveObject* object, qorex::String* direction);
    bool isFocusInaccessible();

    // ---- Natives: children (StageChildren.cpp) ----
    DisplayObject* removeChildAt(int32_t index);
    void swapChildrenAt(int32_t index1, int32_t index2);

private:
    // The display object of the child at 'index' (RangeError 2006 outside
    // the list); null for a node without one. SecurityError 2047 naming
    // 'operation' when the running code may not reach it.
    DisplayObject* reachableChild(int32_t index, const char* operation);
    qorex::String* intern(const char* text);
    CorePlayer* corePlayer() const;
    int32_t stageExtent(bool width);
    // The list's layout after a setting changed (cause 2).
    void relayout();

    DisplayList* m_displayList = nullptr;
    std::unique_ptr<StageSupportView> m_ownView;   // when the list has no view
    std::unique_ptr<StageSupport> m_support;
    KKgc::RCPtr<qorex::OxmObject> m_softKeyboardRect;
    KKgc::RCPtr<qorex::OxmObject> m_nativeWindow;
    KKgc::RCPtr<qorex::OxmObject> m_stageVideoObjects;   // Vector.<StageVideo>, the View's list in order
    KKgc::RCPtr<qorex::OxmObject> m_stageVideos;         // the vector last answered
    KKgc::RCPtr<qorex::OxmObject> m_stage3Ds;            // Vector.<Stage3D>, made once
    bool m_showDefaultContextMenu = true;
    bool m_stageVideoAvailabilityPending = false;
};

// The Stage class object. This player runs on the device, whose Stage
// may change orientation.
class StageClass final : public qorex::ClassClosure {
public:
    using qorex::ClassClosure::ClassClosure;
    bool get_supportsOrientationChange() { return true; }
};

} // namespace coreplayer
