#pragma once
// The display tree of one player window: the stage node, the stage
// transform (twips to device sub-samples), the stage surface and its dirty
// region, the view's display context, and the render pass.
//
// Once per redraw the view calls render: calcRender brings the tree up to
// date (the update walk invalidates what changed), the display context
// begins, every dirty rectangle is drawn on its own (drawDirtyRects), the
// rectangles changed on the screen are kept as update rectangles (pixels,
// at most 4), and the context ends. A context that refuses to begin leaves
// the whole surface dirty for the next attempt.
//
// The tree is edited through the statics below (placement, removal, script
// re-parenting, depth swaps) and the seek rebuild, which replays a clip's
// frames into an empty child list and keeps the old nodes that stand for the
// same placements.

#include "base/HiddenPointer.h"
#include "gc/containers/GCList.h"
#include "player/display/list/DisplayPainter.h"
#include "player/display/list/SObject.h"
#include "player/display/list/ScaleFactors.h"
#include "player/display/list/StageViewPort.h"
#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/FloatTriple.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace KKgc {
class GC;
class GCRoot;
class GCWeakRef;
}

namespace render { struct Projection3D; }

namespace coreplayer {

class CorePlayer;
class DisplayContext;
class DisplayEventLists;
class NodeTimeline;
class RenderSurface;
class SCharacter;
struct PlaceRecord;
struct TimelineRegistry;

// A button that the pointer or the keyboard focus tracks: the node (held
// weakly) and what identifies its placement, so that a node placed again for
// the same placement takes the tracking over. Empty: state 1, no parent.
struct ButtonTrackingRecord {
    KKgc::GCWeakRef* tracked = nullptr;
    int32_t state = 1;
    base::HiddenPointer parent;
    SCharacter* character = nullptr;
    uint16_t depth = 0;
    uint16_t ratio = 0;

    // Null when none or collected.
    SObject* trackedNode() const;
    void track(SObject* node);
    // Same depth, parent, character and ratio as the tracked placement.
    bool identifies(const SObject* node) const;
    void clear() { *this = ButtonTrackingRecord(); }
};

class DisplayList {
public:
    static constexpr int32_t kMaxUpdateRects = 4;
    static constexpr int32_t kMaxDirectRects = 256;
    static constexpr uint32_t kNoBackground = 0xffffffff;
    static constexpr uint32_t kFocusColour = 0xffffff00;
    static constexpr int32_t kFocusBorderPixels = 3;
    // Nodes whose option bits have this set add nothing to the direct-mode list.
    static constexpr uint8_t kDirectSkipOption = 0x20;
    // A timeline places a sprite or button under fewer than this many
    // sprites and buttons (the parent counted; SpriteNesting.h), and
    // script's moves keep every node under at most this many ancestors
    // (SObject::addToParentAt), so neither a chain of definitions nor one
    // built by script takes the native recursions over the tree (drawing,
    // bounds, hit tests, events, teardown) past the stack.
    static constexpr int32_t kMaxSpriteNesting = 256;

    // Builds the stage surface and, when the player has a collector (or one
    // is given), the root node.
    explicit DisplayList(CorePlayer* player, KKgc::GC* gc = nullptr);
    ~DisplayList();
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // ---- Tree and owner ----
    SObject* root() const { return m_roots.root; }
    CorePlayer* player() const { return m_player; }
    RenderSurface& surface() const { return *m_surface; }
    // The player's timelines, which teardown of a TV3 node forgets its timeline from.
    TimelineRegistry* timelineRegistry() const { return m_timelines; }
    void setTimelineRegistry(TimelineRegistry* registry) { m_timelines = registry; }
    // Drops the references the list holds to a node that is going away.
    void forgetNode(SObject* node, bool closing);
    // For the node and its subtree: each node draws into the surface its
    // parent's children draw into (the parent's own cached surface when the
    // parent renders in 3D, else the parent's surface; the stage surface
    // for a node without parent), and each own cached surface gets this
    // list as owner. Edit-text and text-line nodes set the second clip option.
    void relinkSurfaces(SObject* node);
    bool clipsText() const { return m_clipOptions[1] != 0; }

    // The broadcast lists and listener counts of its display objects; null
    // for a list without collector.
    DisplayEventLists* eventLists() const { return m_eventLists.get(); }

    // ---- Target and painting seams ----
    // Gives the target's screen store to the surface, which marks all dirty.
    void setRenderTarget(DisplayContext* target);
    DisplayContext* renderTarget() const { return m_target; }
    // The painter is also the raster the render walk draws into.
    void setPainter(DisplayPainter* painter) { m_painter = painter; }
    DisplayPainter* painter() const { return m_painter; }
    int32_t antialiasFactor() const;
    void setAntialiasFactor(int32_t factor);
    // The list's factor, else the player's root list's (when known), else 2.
    static int32_t antialiasFactorOf(const DisplayList* list);
    static int32_t antialiasFactorOfNode(const SObject* node);

    // ---- Dirty region ----
    void invalidateAll();
    // In sub-samples; grown by two pixels.
    void invalidateRect(const render::SRECT& rect);
    // A hit answered before the next full update would see the old tree.
    void requestFullUpdate()
    {
        m_needsFullUpdate = true;
        m_hitTestValid = false;
    }
    bool needsFullUpdate() const { return m_needsFullUpdate; }

    // ---- The pass ----
    void render();
    void calcRender();
    // 'rects' in pixels.
    void drawDirtyRects(const render::SRECT* rects, int32_t count);
    // Runs calcRender and answers the rectangles (pixels) a redraw would change.
    int32_t computeUpdateRects(render::SRECT out[kMaxUpdateRects]);
    void addUpdateRect(const render::SRECT& rect);
    void clearUpdateRects() { m_updateCount = 0; }
    int32_t updateRectCount() const { return m_updateCount; }
    const render::SRECT& updateRect(int32_t i) const { return m_updateRects[i]; }
    // The part of the view shown (pixels); empty: no clipping.
    void setVisibleRect(const render::SRECT& rect) { m_visibleRect = rect; }
    bool rendering() const { return m_rendering; }
    int32_t drawCalls() const { return m_drawCalls; }
    // The dirty rectangles the last render drew.
    int32_t drawnRectCount() const { return m_drawnRects; }
    const std::vector<render::SRECT>& directRects() const { return m_directRects; }

    // The state the walks start from at the root: the stage matrix (twips
    // to sub-samples) and the stage colour transform.
    TransformState rootState() const;
    // Set by 3D surfaces while the change calculation is below them: drawn
    // bounds outside a mask are clipped to it.
    const std::optional<SubsampleRect>& drawnBoundsClip() const { return m_drawnBoundsClip; }
    void setDrawnBoundsClip(const std::optional<SubsampleRect>& clip) { m_drawnBoundsClip = clip; }
    // View points per device pixel.
    float contentScale() const { return m_contentScale; }
    void setContentScale(float scale) { m_contentScale = scale; }
    // The contents scale and browser zoom of the window (stage properties).
    ScaleFactors& scaleFactors() { return m_scaleFactors; }
    const ScaleFactors& scaleFactors() const { return m_scaleFactors; }

    // ---- Stage ----
    render::MATRIX& stageMatrix() { return m_stageMatrix; }
    const render::MATRIX& stageMatrix() const { return m_stageMatrix; }
    // The stage matrix without the anti-alias sub-sampling: stage twips to
    // device pixels (float form for version-8 content, else fixed).
    render::MATRIX deviceMatrix() const;
    // Device pixels per content pixel of the device matrix (its a and d
    // only). While the tree is drawn into a bitmap a scale off 1 by more
    // than 1/10000 counts as exactly 1.
    struct StageScale {
        double x = 1;
        double y = 1;
    };
    StageScale stageScale() const;
    const render::ColorTransform& stageColorTransform() const { return m_stageColorTransform; }
    // The movie's frame (twips); empty without a movie.
    void setMovieFrame(const render::SRECT& frame);
    // The perspective of nodes that have none up to the stage root: 55
    // degrees, centred on the movie's frame, else on 500 × 500 pixels.
    const render::Projection3D& defaultProjection();
    // Set once a node of the list is made a 3D container.
    bool holds3DContent() const { return m_holds3DContent; }
    void setHolds3DContent() { m_holds3DContent = true; }
    uint32_t backgroundColour() const { return m_backgroundColour; }
    uint32_t displayedBackgroundColour() const { return m_displayedBackground; }
    void setBackgroundColour(uint32_t argb) { m_backgroundColour = argb; }
    // Ignored when 'level' is not -1 and the stored level is at least
    // 'level'; else sets the colour (repainting everything when it changes)
    // and keeps a level other than -1 (the background tag passes 1, the
    // Stage's colour setter -1).
    void setBackgroundColor(uint32_t argb, int32_t level);
    int32_t backgroundPriority() const { return m_backgroundLevel; }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // In stage twips.
    void setFocusRect(const render::SRECT& rect, SObject* node);
    const render::SRECT& focusRect() const { return m_focusRect; }
    SObject* focusNodeForDrawing() const { return m_roots.focusForDrawing; }

    // ---- Stage layout and size (DisplayListStage.cpp) ----
    // Scale modes in the low 4 bits of the layout flags (4 to 15 act as
    // exact fit), the alignment bits, and the flag that puts the view
    // rectangle's top-left corner at the origin.
    enum LayoutFlag : uint32_t {
        kShowAll = 0, kNoBorder = 1, kExactFit = 2, kNoScale = 3, kScaleModeBits = 0xf,
        kAlignLeft = 0x10, kAlignRight = 0x20, kAlignTop = 0x40, kAlignBottom = 0x80,
        kPlaceAtOrigin = 0x100, kZoomToView = 0x1000,
    };
    // The view the list is shown in (not owned; null: none).
    void setView(StageViewPort* view) { m_view = view; }
    StageViewPort* view() const { return m_view; }
    uint32_t layoutFlags() const { return m_layoutFlags; }
    void setLayoutFlags(uint32_t flags) { m_layoutFlags = flags; }
    // Whether the platform shows its full context menu (the legacy Stage's
    // showMenu).
    bool showMenu() const { return m_showMenu; }
    void setShowMenu(bool on) { m_showMenu = on; }
    void setLayoutFrozen(bool on) { m_layoutFrozen = on; }
    // The quality options the resize handler sets: anti-aliased edges off,
    // and smoothing (quality flag bit 2).
    void setQualityOptions(bool antialiasOff, bool smoothing)
    {
        m_qualityOptions[0] = antialiasOff;
        m_qualityOptions[1] = smoothing;
    }
    // The raster context's quality flags (bit 0 anti-aliased edges, bit 2
    // smoothing), its tables-stale byte and its copy of the player's
    // rendering option byte.
    uint32_t rasterQualityFlags() const { return m_rasterQuality; }
    bool rasterTablesStale() const { return m_rasterTablesStale; }
    void setRasterTablesStale(bool on) { m_rasterTablesStale = on; }
    void setRenderOption(uint8_t option) { m_playerRenderOption = option; }
    float letterboxScale() const { return m_letterboxScale; }
    int32_t letterboxX() const { return m_letterboxX; }
    int32_t letterboxY() const { return m_letterboxY; }
    // The stage matrix for the movie rectangle (twips) in the view
    // rectangle (pixels) with anti-alias factor 2^'antialiasShift'; a
    // change invalidates everything (onStageChanged).
    void updateStageLayout(const render::SRECT& movie, const render::SRECT& viewRect, int32_t antialiasShift, uint32_t flags);
    void onStageChanged();
    // The stage size scripts see (pixels) and the "resize" events.
    void updateStageSize();
    int32_t stageWidth() const { return m_stageWidth; }
    int32_t stageHeight() const { return m_stageHeight; }
    void refreshFocusRectOnStageChange();
    // The part of the movie (twips) laid out in the view in place of the
    // whole movie; empty: no zoom (the zoom operations: ViewZoom.h).
    const render::SRECT& zoomRect() const { return m_zoomRect; }
    void setZoomRect(const render::SRECT& rect) { m_zoomRect = rect; }
    const render::SRECT& movieFrame() const { return m_movieFrame; }

    // ---- Keyboard focus and tab order (DisplayListFocus.cpp, DisplayListTabOrder.cpp) ----
    // Reasons of the focus operations (the sources of the button state
    // machine): 1 pointer, 2 keyboard, 3 and 4 restoring or script focus,
    // 5 activation of the focused button.
    static constexpr int32_t kFocusByPointer = 1;
    static constexpr int32_t kFocusByKey = 2;
    static constexpr int32_t kFocusRestored = 3;
    static constexpr int32_t kFocusByScript = 4;
    static constexpr int32_t kFocusActivation = 5;
    // Directions of moveFocusInDirection.
    enum class Direction : int32_t { kUp = 0, kDown = 1, kRight = 2, kLeft = 3 };
    using enum Direction;
    struct TabEntry {
        SObject* node;
        SubsampleRect bounds;
        int32_t key;
    };
    SObject* tabFocus() const { return m_roots.tabFocus; }
    const SubsampleRect& tabFocusRect() const { return m_tabFocusRect; }
    void setTabFocus(SObject* node, const SubsampleRect& rect);
    // The copy of the tab focus a key keeps before it moves the focus; a
    // Tab that finds no tab focus starts again from it.
    void saveTabFocus() { m_roots.savedTabFocus = m_roots.tabFocus; m_savedTabFocusRect = m_tabFocusRect; }
    void restoreSavedTabFocus() { setTabFocus(m_roots.savedTabFocus, m_savedTabFocusRect); }
    // The text-input focus (null when none or collected).
    SObject* textFocus() const;
    SObject* announcedFocus() const { return m_roots.announcedFocus; }
    void setAnnouncedFocus(SObject* node) { m_roots.announcedFocus = node; }
    void setTextFocusNode(SObject* node);
    bool showsFocusRect() const { return m_showFocusRect; }
    void setShowFocusRect(bool on) { m_showFocusRect = on; }
    int32_t pointerInFocus() const { return m_pointerInFocus; }
    // The tab-enabled nodes in tab order with their order keys (positions
    // 0, 1, ... once any node has a tab index).
    std::vector<TabEntry> buildTabOrder();
    // Moves the tab focus; with 'report' it answers leaving the list (-1
    // backwards, 1 forwards) instead of wrapping, and 0 when script
    // prevented the move.
    void tabToNext(bool backward, int32_t* report = nullptr);
    void moveFocusInDirection(Direction direction);
    bool pressFocusedButton();
    void relocateTabFocus();
    // True when script prevented the change.
    bool requestFocusChange(SObject* next, int32_t reason, int32_t keyCode);
    void trackFocus(SObject* node, bool down, int32_t reason);
    // The window's focus operation: the focus display, the text focus, the
    // tab focus, then the notifications.
    void setFocus(SObject* node, int32_t reason, int32_t focusInArgument);
    // Gives 'node' (an edit text or null) the text-input focus; 1 when the
    // old or new focus is editable.
    int32_t setTextFocus(SObject* node, bool notify);
    // The focus-change notifications to legacy handlers, Selection
    // listeners and script focus events.
    void announceFocusChange(SObject* node, int32_t focusInArgument);

    // ---- Scale-dependent objects ----
    void addScaleDependent(ScaleDependentObject* object);
    void removeScaleDependent(ScaleDependentObject* object);
    size_t pendingScaleDependents() const { return m_scalePending.size(); }
    size_t doneScaleDependents() const { return m_scaleDone.size(); }

    // ---- Hit testing (DisplayListHitTest.cpp) ----
    // The topmost interactive node under a point in view twips (pixels
    // times 20), or the nearest interactive node within two pixels when
    // nothing is under it; null outside the stage surface. The answer for
    // the last point is cached until the tree changes.
    SObject* hitTest(const render::SPOINT& viewTwips);
    // The last node in drawing order whose own shape lies under the point,
    // whatever the interactivity rules.
    SObject* hitTestShapesAt(const render::SPOINT& viewTwips);
    // View twips to the list's sub-samples.
    render::SPOINT toSubsamples(const render::SPOINT& viewTwips) const;
    // View twips back through the stage matrix (the stage's scale and
    // alignment) to stage twips, in doubles, so that whole and half
    // pixels stay exact; a stage matrix without an inverse leaves the point.
    render::FloatPoint viewToStageTwips(double viewTwipsX, double viewTwipsY) const;
    void clearHitTestCache();

    // ---- Placement (DisplayListPlacement.cpp) ----
    // A new node at the record's depth of 'parent' (null: a root), or null
    // when refused: the parent's timeline is the excluded one, the list is
    // out of order, or the depth is taken in a movie of version 6 or later
    // (older movies insert before the node there). A record without a
    // character aborts the content.
    static SObject* placeObject(CorePlayer* player, SObject* parent, const PlaceRecord& record);
    // Applies the record to the node at its depth; null when there is none
    // or script has moved it.
    static SObject* modifyObject(CorePlayer* player, SObject* parent, const PlaceRecord& record);
    // Constructs or queues the script side of a placed clip.
    static void constructClip(CorePlayer* player, SObject* node);
    // Shows the records of 'state' (1 up, 2 over, 3 down, 4 over) of a button.
    static int32_t setButtonState(CorePlayer* player, SObject* button, int32_t state, bool force);

    // ---- Removal (DisplayListRemoval.cpp) ----
    // The timeline's removal at 'depth' (or of the child whose timeline is
    // 'timeline'); the removed node, or null when none was released.
    static SObject* removeObject(CorePlayer* player, SObject* parent, int32_t depth, NodeTimeline* timeline = nullptr);
    // Takes the node out of 'link': 1 when released, 0 when kept (waiting
    // for its unload actions, or kept alive for script).
    static int32_t removeNode(CorePlayer* player, NodeLink link, DisplayList* list);
    // Script's removal: the subtree leaves its parent and stays alive.
    [[nodiscard]] static TreeEdit removeChildNode(CorePlayer* player, SObject* node, bool dispatch);
    // Swaps (or moves to an empty depth) for the legacy engine; answers 'parentB'.
    static SObject* swapDepths(SObject* parentA, int32_t depthA, SObject* parentB, int32_t depthB);
    // Repaints every drawn node of the subtree (a cached subtree as its cache).
    static void invalidateSubtree(SObject* node);
    // Repaints the node's last drawn area on its surface.
    static void invalidateLastArea(SObject* node);
    // Every script object in the subtree lets its node go, and none is kept alive.
    static bool canReleaseSubtree(const SObject* node);
    void forgetTrackedNode(SObject* node);
    // Repaints the focus rectangle from the node's bounds (or the focus
    // button's); nothing while it is empty.
    void refreshFocusRect(SObject* node);
    // relinkSurfaces for a node that may be in no list.
    static void relinkSubtree(SObject* node, DisplayList* list);

    // ---- Seek rebuild (DisplayListSeekRebuild.cpp) ----
    // Slot 0: the timeline has a list of its own; slot 1: on the root list.
    static constexpr int kRebuildSlots = 2;
    void beginSeekRebuild(SObject* node, int slot);
    void endSeekRebuild(int slot);
    static bool sameTransform(const render::MATRIX& m1, const render::MATRIX& m2, const render::ColorTransform& c1, const render::ColorTransform& c2);
    uint32_t rebuildDepth(int slot) const;
    SObject* rebuildTop(int slot) const;
    bool rebuildInProgress() const { return m_rebuildInProgress; }
    // Set when an edit text placed inside a rebuild must bind its variable again.
    void setRebindText(int slot) { m_rebindText[slot] = true; }

    // ---- The button state machine (DisplayListButtons.cpp) ----
    static constexpr int32_t kButtonTransitions = 9;
    // Sources: 1 the pointer, 2 focus moves, 5 keyboard activation.
    // Moves the tracked button of the source's record for the node now
    // under the pointer (null: none) and the button state; 1 when a
    // transition ran. A roll-out and the next roll-over run in one call.
    int32_t updateButtonState(SObject* node, bool down, int32_t source);
    // Shows the transition's state and runs its effects (nothing runs for
    // a button whose "enabled" is false: it shows its up state).
    void applyButtonTransition(SObject* node, int32_t transition, bool usePointerRecord);
    // The actions, clip events, frame labels and sound of one transition.
    void doButtonTransition(SObject* node, int32_t transition);
    // Queues the actions of every button condition record whose key is
    // 'key' (a character, or a special key id); true when any matched.
    bool queueKeyShortcuts(int32_t key);
    // The pointer record from content version 9 for the pointer, else the focus record.
    ButtonTrackingRecord& trackingRecord(int32_t source);

    // ---- Tracking and totals ----
    ButtonTrackingRecord& focusButton() { return m_roots.focusButton; }
    ButtonTrackingRecord& pointerButton() { return m_roots.pointerButton; }
    int32_t subtreeTotal(int which) const { return m_subtreeTotals[which]; }
    void addSubtreeTotals(int32_t a, int32_t b)
    {
        m_subtreeTotals[0] += a;
        m_subtreeTotals[1] += b;
    }

private:
    bool keepsHitOverCandidate(SObject* hit, SObject* candidate, int32_t bestDistance) const;
    void storeHitTestResult(SObject* node);
    void collectDirectRects();
    void refreshScaleDependents(const render::MATRIX& matrix);
    void fillBackground(render::LockablePixelStore& store, const render::SRECT& bounds);
    void drawFocusRect(render::LockablePixelStore& store, const render::SRECT& bounds);
    // With the player's redraw regions shown, a one-pixel outline of the
    // painted 'bounds' in the player's redraw-region colour, over the paint.
    void drawRedrawOutline(render::LockablePixelStore& store, const render::SRECT& bounds);

    // Collected pointers the list holds, scanned as a root.
    struct Roots {
        SObject* root = nullptr;
        SObject* focusForDrawing = nullptr;
        SObject* hitTestResult = nullptr;
        SObject* tabFocus = nullptr;
        SObject* savedTabFocus = nullptr;
        SObject* announcedFocus = nullptr;
        SObject* textFocus = nullptr;
        KKgc::GCWeakRef* textFocusRef = nullptr;
        ButtonTrackingRecord focusButton;
        ButtonTrackingRecord pointerButton;
        // Per slot, the nodes being rebuilt and, entry for entry, the old
        // child chains they hold aside.
        std::optional<KKgc::GCList<SObject>> rebuildStack[kRebuildSlots];
        std::optional<KKgc::GCList<SObject>> rebuildChains[kRebuildSlots];
    };

    CorePlayer* m_player;
    ScaleFactors m_scaleFactors;
    bool m_transparent = false;
    render::MATRIX m_stageMatrix;
    render::SRECT m_movieFrame;
    std::unique_ptr<render::Projection3D> m_defaultProjection;
    bool m_holds3DContent = false;
    render::ColorTransform m_stageColorTransform;
    Roots m_roots;
    std::unique_ptr<KKgc::GCRoot> m_rootsRoot;
    std::unique_ptr<DisplayEventLists> m_eventLists;
    std::unique_ptr<SCharacter> m_stageCharacter;
    uint32_t m_backgroundColour = kNoBackground;
    int32_t m_backgroundLevel = 0;
    uint32_t m_displayedBackground = kNoBackground;
    render::SRECT m_focusRect;
    bool m_showFocusRect = true;
    uint8_t m_clipOptions[2] = {};
    std::vector<ScaleDependentObject*> m_scalePending;
    std::vector<ScaleDependentObject*> m_scaleDone;
    double m_lastDeviceScale[2] = { 0.0, 0.0 };
    int64_t m_updateAreas[kMaxUpdateRects] = {};
    render::SRECT m_updateRects[kMaxUpdateRects];
    int32_t m_updateCount = 0;
    render::SRECT m_visibleRect;
    bool m_needsFullUpdate = true;
    bool m_hitTestValid = false;
    render::SPOINT m_hitTestPoint;
    std::vector<render::SRECT> m_directRects;
    RenderSurface* m_surface;
    DisplayContext* m_target = nullptr;
    DisplayPainter* m_painter = nullptr;
    std::optional<SubsampleRect> m_drawnBoundsClip;
    TimelineRegistry* m_timelines = nullptr;
    float m_contentScale = 1.0f;
    render::SRECT m_zoomRect;
    render::FloatTriple m_deviceScale[2];
    bool m_rendering = false;
    int32_t m_drawCalls = 0;
    int32_t m_drawnRects = 0;
    StageViewPort* m_view = nullptr;
    uint32_t m_layoutFlags = kShowAll;
    bool m_showMenu = true;
    bool m_layoutFrozen = false;
    bool m_qualityOptions[2] = {};
    uint32_t m_rasterQuality = 0;
    bool m_rasterTablesStale = false;
    uint8_t m_playerRenderOption = 0;
    uint8_t m_renderOption = 0;
    int32_t m_stageWidth = 0;
    int32_t m_stageHeight = 0;
    SubsampleRect m_tabFocusRect;
    SubsampleRect m_savedTabFocusRect;
    int32_t m_pointerInFocus = 0;
    float m_letterboxScale = 1.0f;
    int32_t m_letterboxX = 0;
    int32_t m_letterboxY = 0;
    bool m_rebuildInProgress = false;
    bool m_rebindText[kRebuildSlots] = {};
    int32_t m_subtreeTotals[2] = {};
};

} // namespace coreplayer
