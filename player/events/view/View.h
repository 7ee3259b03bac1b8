#pragma once
// The player's side of one platform window: the display list shown in it,
// the platform client it talks through, the input filters and the mouse
// pipeline (move, press, release, double click, the button-point step,
// stage panning, cursor and mouse lock), and the touch and gesture entries.
//
// Input arrives in device pixels of the view. A press arrives as a forced
// move and then mouseDown(1); a release as mouseUp(1); a double tap as
// mouseDoubleClick(2). Every entry answers whether it handled the input.
// Main thread only.

#include "player/display/list/PointerInputGate.h"
#include "player/display/list/StageViewPort.h"
#include "player/display/hooks/FieldPointer.h"
#include "player/events/ime/ViewIme.h"
#include "player/events/view/ViewClient.h"
#include "render/bitmaps/core/FloatTriple.h"
#include "player/video/stagevideo/StageVideoPlanes.h"
#include "render/raster/primitives/SRect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qorex {
class OxmObject;
class Telemetry;
}

namespace coreplayer {

class CorePlayer;
class DisplayContext;
class DisplayList;
class EventDispatcherObject;
class SObject;
class CursorTicker;
class FieldTicker;
class RichEditView;
class Stage3DTicker;
class StageVideoSource;
class ViewStage3D;
class VideoPlane;
class ViewInputHost;
struct GestureRecord;
struct PlayerInputState;
struct TouchSample;

class ZolvoKey;

class View final : public StageViewPort, public PointerInputGate {
public:
    // Cursor kinds.
    static constexpr int kCursorHidden = 0;
    static constexpr int kCursorArrow = 1;
    static constexpr int kCursorButton = 2;
    static constexpr int kCursorHand = 3;
    static constexpr int kCursorIBeam = 4;
    // The registered cursor the Mouse class chose (PlayerInputState::customCursor).
    static constexpr int kCursorCustom = 5;

    // An input filter: answering true consumes the event.
    class EventListener {
    public:
        virtual ~EventListener() = default;
        virtual bool onMouseDown(View& view, int32_t x, int32_t y) { return false; }
        virtual bool onMouseMove(View& view, int32_t x, int32_t y) { return false; }
        virtual bool onMouseUp(View& view, int32_t x, int32_t y) { return false; }
    };

    // Installs the default client. 'host' (not owned) is the player's
    // input dispatch; null: the display list's hit tests and buttons
    // (DisplayListInputHost).
    View(CorePlayer* player, DisplayList* displayList, ViewInputHost* host = nullptr);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    CorePlayer* player() const { return m_player; }
    DisplayList* displayList() const { return m_displayList; }
    ViewClient& client() const { return *m_client; }
    // Deletes the present client; the View owns the new one.
    void setViewClient(std::unique_ptr<ViewClient> client);
    void setInputHost(ViewInputHost* host);
    ViewInputHost& inputHost() const { return *m_host; }

    // Filters are offered events in the order they were added.
    void addEventListener(EventListener* listener);
    void removeEventListener(EventListener* listener);
    bool hasEventListeners() const { return m_listeners != nullptr; }

    bool mouseMove(int32_t x, int32_t y, bool force, bool synthetic);
    bool mouseDown(int32_t x, int32_t y, int clickCount);
    bool mouseUp(int32_t x, int32_t y, int clickCount);
    bool mouseDoubleClick(int32_t x, int32_t y, int clickCount);
    bool mouseWheel(int32_t x, int32_t y, int32_t delta);
    // Moves button states and focus to what is under the point.
    bool buttonPoint(int32_t x, int32_t y, bool mouseIsDown, int clickCount);
    // The frame step's re-test: when the pointer state counts as known
    // (pressed or released on a device with a cursor, else only pressed),
    // no modal state is set and the pointer was last over this view's
    // list, the button states follow what is now under the last pointer
    // point and the pointer input refreshes its roll-over state there.
    bool retestButtons(bool deviceHasCursor);
    bool touchEvent(const TouchSample& touch);
    bool gestureEvent(const GestureRecord& gesture);

    // The cursor kind now: forced, hidden, the tracked object's (a button
    // or a button-mode sprite: 2, or 1 when its useHandCursor is false, the
    // answer kept for that object), else hand over a pan area or arrow.
    int updateCursor();
    // updateCursor's kind to the player's platform cursor and the client;
    // a registered cursor hands the client its frame due now.
    void refreshCursor();
    // The frame of the registered cursor shown now that is due by the
    // player's clock, handed to the client when it changed (once per tick).
    void tickCursor();
    int cursor() const { return m_cursor; }
    bool canUpdateCursor();
    bool isMouseLocked();
    void setMouseLock(bool wanted);

    // ---- The stage port (ViewStagePort.cpp) ----
    void getClientRect(render::SRECT& out) override { m_client->getClientRect(out); }
    void getUnscaledClientRect(render::SRECT& out) override { m_client->getDisplayRect(out); }
    bool isFullScreen() override { return m_client->isFullScreen(); }
    bool getScreenRect(render::SRECT& out) override;
    bool hasGpuRenderer() override;
    void invalidateStage() override;
    void antialiasChanged() override { }
    void refreshStage(int mode) override;
    void endTextInput() override;
    bool needsBackgroundFill() override;
    bool isKeyboardActive() override { return m_client->isSoftKeyboardActive(); }
    void setKeyboardActive(bool show) override;
    void notifyReadOnlyFocus() override { }
    void notifyNoTextFocus() override { }
    void setRelatedFocusObject(const void* object) override { m_relatedFocusObject = object; }
    VideoPlane* compositedVideoPlane() override { return m_videoPlanes.compositedPlane(); }
    const std::vector<VideoPlane*>* takenVideoPlanes() override { return &m_videoPlanes.takenPlanes(); }
    bool isPointerInputWithheld() const override { return m_pointerInputWithheld; }
    // Starts or stops withholding pointer input from the display list (only
    // where the player allows it); the player hears of each change.
    void setPointerInputWithheld(bool withheld);
    const void* relatedFocusObject() const { return m_relatedFocusObject; }
    // Renders and presents now (refresh mode 1); set by the shell that presents.
    void setRenderNow(void (*render)(View&)) { m_renderNow = render; }

    // ---- Keys (ViewKeys.cpp) ----
    // Each key becomes the player's current key. keyDown sends "keyDown"
    // (cancelable; prevented: true, and the next key press is suppressed);
    // keyUp sends "keyUp", from content version 8 only after a key-down.
    bool keyDown(const ZolvoKey& key);
    bool keyUp(const ZolvoKey& key);
    // The character of a key-down ('force': even when suppressed): Escape
    // leaves full screen, the edit keys send their commands, then the focus
    // keys, then "textInput" to the focused object. True when handled.
    bool keyPress(const ZolvoKey& key, bool force = false);
    // Tab (Shift-Tab backwards) and the arrows move the tab focus, Enter
    // and Space press the focused button; true when the focus took the key.
    bool handleFocusKeys(const ZolvoKey& key);
    // The text field that has the text focus of the View's display list;
    // null when none.
    RichEditView* focusedField() const;
    // Pointer input for text fields (ViewTextFields.cpp): a press on an
    // edit-text node gives it the text focus and the press; its moves and
    // the release follow it. True when the field used the event.
    bool fieldPointer(FieldPointer kind, int32_t x, int32_t y, int clickCount);
    // Once per player tick: the focused field's drag scrolling.
    void tickFields();
    // A KeyboardEvent's charCode for the key.
    static uint32_t charCodeOf(const ZolvoKey& key);
    bool isFullScreenInteractive() { return m_client->isFullScreenInteractive(); }
    bool isIMEEnabled() { return m_client->isIMEEnabled(); }
    bool setIMEEnabled(bool on) { return m_client->setIMEEnabled(on); }
    // The input-method client and composition of this window (ImeBridge).
    ViewIme& ime() { return m_ime; }
    // A focus change ends the composition (ViewComposition.cpp): nothing
    // while the input method is suspended; a platform that composes by
    // itself is asked to reset its input method; otherwise the platform is
    // asked to commit (or drop) it, and when it will not, or a script client
    // composes, flushComposition.
    void endComposition(bool commit);
    // The composition text (empty when there is none) goes, when committed,
    // to the focused object, which hands it to the script client; the text
    // and clauses are cleared either way.
    void flushComposition(bool commit);

    // The visible part of the stage and the stage itself, in device pixels
    // (the window's layout sets them); an empty pan rectangle: no panning.
    void setPanRect(const render::SRECT& rect) { m_panRect = rect; }
    const render::SRECT& panRect() const { return m_panRect; }
    void setStageDeviceRect(const render::SRECT& rect) { m_stageDeviceRect = rect; }

    uint32_t renderMode() const { return m_renderMode; }

    // ---- Display context and rendering (ViewDisplay.cpp) ----
    // Render modes: 0 auto, 1 cpu, 2 gpu, 3 direct, 4 windowless, 5 transparent.
    // A change releases the context; the next frame makes one for the mode.
    void setRenderMode(uint32_t mode);
    // The screen shared with the View when one is, else the View's own.
    DisplayContext* displayContext() const { return m_sharedScreen ? m_sharedScreen : m_displayContext.get(); }
    // A screen someone else draws and presents (a session's), which the
    // View uses from then on in place of a context of its own for its
    // stage videos: their planes are that screen's and it takes them.
    // Null stops sharing. The owner keeps it alive while shared.
    void shareScreen(DisplayContext* screen);
    // A context from the client for a window of 'rect' (device pixels):
    // engines 1 (hardware) then 0 (software) for "gpu" and "direct" (and
    // "auto" in full screen), else 0 only, and 0 only when the settings disable
    // hardware acceleration. Null for an empty rectangle or when every
    // engine was refused.
    std::unique_ptr<DisplayContext> createDisplayContextForMode(const render::SRECT& rect);
    // Fits the context to the client's rectangle (made on first use,
    // resized when the size changed: the list all dirty and laid out
    // again), then with 'render' draws the list's dirty rectangles. False
    // when there is no context or nothing could be drawn.
    bool updateDisplaySize(bool render);
    void attachDisplayContext(std::unique_ptr<DisplayContext> context);
    void releaseDisplayContext();
    // One frame: the dirty rectangles drawn and, when any was, presented.
    void renderFrame();
    void present();

    // ---- Full screen (ViewFullScreen.cpp) ----
    // Asks the client to switch, with inFullScreenChange set meanwhile. A
    // client that switched at once is reported to onFullScreen here; one
    // that switches later calls onFullScreen itself.
    void requestFullScreen(bool on, bool interactive);
    bool inFullScreenChange() const { return m_inFullScreenChange; }
    // The client switched: the stage is laid out again for the client's
    // new rectangle, then "fullScreen" goes to the Stage of the display
    // list (FullScreenEvent with both flags).
    void onFullScreen(bool full, bool interactive);
    // The device turns from 'before' to 'after': a StageOrientationEvent
    // for the Stage, "orientationChanging" (cancelable; true when
    // prevented) or "orientationChange". False without a Stage. Linux
    // devices never turn; a platform shell that turns calls these.
    bool orientationChanging(const char* before, const char* after);
    bool orientationChanged(const char* before, const char* after);
    // The aspect the content or the application asked the view to keep:
    // "portrait" 1, "landscape" 2, anything else 0 (as the device holds
    // it); the client is told the name. The full-screen size of either
    // engine's Stage answers in this orientation.
    void setAspectRatio(const char* name);
    int32_t orientationMode() const { return m_orientationMode; }

    // ---- Soft keyboard (ViewSoftKeyboard.cpp) ----
    // Reports of the platform's on-screen keyboard. Kinds: 0 it went away,
    // 1 it shows over the area (view pixels), 2 it is about to show
    // (cancelable). A deactivation goes to the owner while the owner still
    // needs a keyboard, the focused object as related object, and ends the
    // ownership; otherwise the event goes to the focused object with the
    // owner as related object (kind 0 then sends nothing). The Stage's
    // softKeyboardRect is the area (kind 1) or empty. False when there was
    // no one to tell or the event was prevented.
    static constexpr int kSoftKeyboardDeactivate = 0;
    static constexpr int kSoftKeyboardActivate = 1;
    static constexpr int kSoftKeyboardActivating = 2;
    bool softKeyboardEvent(int kind, double x, double y, double width, double height, bool userTriggered);
    // The user hid the keyboard: an empty softKeyboardRect and a user
    // "softKeyboardDeactivate" for the focused object. False without one.
    bool keyboardDidHide();
    // The object the keyboard was brought up for (held until a deactivation).
    void setSoftKeyboardOwner(qorex::OxmObject* owner) { m_softKeyboardOwner = owner; }
    qorex::OxmObject* softKeyboardOwner() const { return m_softKeyboardOwner; }

    // ---- Stage3D (ViewStage3D.cpp) ----
    // The window's one Stage3D (index 0; no other index exists here). The
    // View roots the object; it is stepped once per player tick while the
    // View has a display context. Giving the slot another object tells the
    // old one it left the View.
    void setStage3D(int32_t index, qorex::OxmObject* object, ViewStage3D* slot);
    qorex::OxmObject* stage3D(int32_t index) const { return index == 0 ? m_stage3D : nullptr; }
    void tickStage3Ds();
    // The view's content-scale vector (scale x, scale y, product; all 1
    // until a platform shell sets them), which a 3D back buffer asking for
    // the best resolution follows.
    const render::FloatTriple& contentScaleVector() const { return m_contentScaleVector; }
    void setContentScaleVector(float scaleX, float scaleY) { m_contentScaleVector.set(scaleX, scaleY); }
    // The client's bounds rectangle that a constrained 3D context must stay
    // inside: the phone's clients, and so Linux's, report the empty one.
    render::SRECT obscuredRect() const { return render::SRECT::empty(); }

    // ---- Stage video (ViewStageVideos.cpp) ----
    // The window's StageVideos are kept by the display list's Stage; the
    // View places a node for each, orders their planes by depth and offers
    // them to the display context, or composites the first itself.
    // Whether StageVideos may use the display context's own planes: on by
    // default; an embedder with a GL screen (qvxrun) turns it off unless
    // the "DisableHWVideoPlanes" setting is on.
    void setHardwareVideoPlanesDisabled(bool disabled) { m_hardwarePlanesDisabled = disabled; }
    bool hardwareVideoPlanesDisabled() const { return m_hardwarePlanesDisabled; }
    // Planes the window offers.
    int32_t stageVideoPlaneCount();
    // Remakes the list when the plane count changed (not while it is being
    // remade); true when it is not empty.
    bool updateStageVideos();
    void clearStageVideos();
    // Rebuilds the planes after invalidateStageVideos (once per change).
    void updateStageVideoPlanes();
    void invalidateStageVideos() { m_stageVideosChanged = true; }
    render::SRECT mapViewport(const double viewport[4], bool visible) const;
    void detachPlane(int32_t position);
    // A StageVideo's plane goes: the display list composites it no more and
    // the display context lets go of it.
    void forgetPlane(const VideoPlane* plane);
    StageVideoEntry* stageVideoAt(int32_t n) const;
    StageVideoEntry* findStageVideoFor(const SObject* node) const;
    StageVideoEntry* findStageVideoForPlane(const VideoPlane* plane) const;
    // The context's own software plane when hardware planes are allowed
    // and it offers one, else a new SoftwareVideoPlane.
    std::unique_ptr<VideoPlane> createSoftwareVideoPlane();
    // A StageVideo's plane: the context's GPU plane when hardware planes
    // are allowed and it makes one, else createSoftwareVideoPlane's.
    std::unique_ptr<VideoPlane> createStageVideoPlane();
    int32_t stageVideoCount() const { return m_stageVideoCount; }
    int32_t attachedPlaneCount() const { return m_videoPlanes.attachedCount(); }
    bool stageVideosChanged() const { return m_stageVideosChanged; }
    bool creatingContext() const { return m_creatingContext; }
    // False when the settings forbid hardware rendering.
    bool allowsHardware() const { return m_allowHardware; }
    // The Stage's "stageVideoAvailability" event, when one was asked for.
    void sendPendingStageVideoAvailability();
    // Invalidates the composited plane's destination when it has a new frame.
    void invalidateCompositedPlane();

private:
    // The Stage's keeper of StageVideo records, or null without a Stage.
    StageVideoSource* stageVideoSource() const;
    // The entry's hidden placeholder node under the root, at the next
    // stage-video depth; and its removal.
    void placeStageVideoNode(StageVideoEntry& entry);
    void removeStageVideoNode(SObject* node);
    int trackedCursor(SObject* tracked);
    PlayerInputState& input() const;
    // The telemetry sink of the player's VM core, or null.
    qorex::Telemetry* telemetry() const;
    enum class PointerFilter { Down, Move, Up };
    bool filtersConsume(PointerFilter kind, int32_t x, int32_t y);
    bool refusesInput() const;
    bool pointerBlocked() const;
    void panTo(int32_t x, int32_t y);
    void setProcessButtonDown(bool down);
    bool refusesKeys() const;
    // The focused object's dispatcher; without focus the root's, unless 'focusOnly'.
    EventDispatcherObject* keyTarget(bool focusOnly) const;
    // A KeyboardEvent of 'type' (bubbling) at the key target; true when prevented.
    bool dispatchKey(const ZolvoKey& key, const char* type, bool cancelable);

    CorePlayer* m_player;
    DisplayList* m_displayList;
    std::unique_ptr<ViewClient> m_client;
    std::unique_ptr<ViewInputHost> m_ownHost;
    ViewInputHost* m_host;
    std::unique_ptr<std::vector<EventListener*>> m_listeners;
    int m_cursor = kCursorArrow;
    uint32_t m_renderMode = 0;
    bool m_mouseLocked = false;
    bool m_inFullScreenChange = false;
    int32_t m_orientationMode = 0;
    std::unique_ptr<DisplayContext> m_displayContext;
    DisplayContext* m_sharedScreen = nullptr;
    bool m_suppressNextKeyPress = false;
    int32_t m_keysDown = 0;
    render::SRECT m_panRect;
    render::SRECT m_stageDeviceRect;
    const void* m_relatedFocusObject = nullptr;
    void (*m_renderNow)(View&) = nullptr;
    ViewIme m_ime;
    qorex::OxmObject* m_softKeyboardOwner = nullptr;
    KKgc::GCRoot m_softKeyboardOwnerRoot;
    qorex::OxmObject* m_stage3D = nullptr;
    KKgc::GCRoot m_stage3DRoot;
    ViewStage3D* m_stage3DSlot = nullptr;
    render::FloatTriple m_contentScaleVector;
    std::unique_ptr<Stage3DTicker> m_stage3DTicker;
    // The registered cursor's frame the client was last handed, or
    // kNoCursorFrame while it shows a kind.
    static constexpr size_t kNoCursorFrame = size_t(-1);
    size_t m_cursorFrame = kNoCursorFrame;
    std::unique_ptr<CursorTicker> m_cursorTicker;
    std::unique_ptr<FieldTicker> m_fieldTicker;
    bool m_pointerOnField = false;
    // The last field pressed (compared, never read), when, and the count.
    const SObject* m_lastFieldPress = nullptr;
    int64_t m_lastFieldPressMs = 0;
    int32_t m_fieldPressCount = 0;
    StageVideoPlanes m_videoPlanes;
    int32_t m_stageVideoCount = 0;
    int32_t m_stageVideoDepth = 0;
    bool m_stageVideosChanged = true;
    bool m_creatingContext = false;
    // Set while the StageVideo list is remade: script code that a disposed
    // StageVideo's event runs finds the list as it is.
    bool m_remakingStageVideos = false;
    bool m_allowHardware = true;
    bool m_hardwarePlanesDisabled = true;
    bool m_pointerInputWithheld = false;
};

} // namespace coreplayer
