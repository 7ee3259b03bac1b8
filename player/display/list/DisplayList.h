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

#include "player/display/list/DisplayPainter.h"
#include "render/bitmaps/core/FloatTriple.h"
#include "render/raster/geometry/ColorTransform.h"
#include "render/raster/geometry/Matrix.h"
#include "render/raster/geometry/SRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KKgc {
class GC;
class GCRoot;
}

namespace coreplayer {

class CorePlayer;
class DisplayContext;
class DisplayEventLists;
class RenderSurface;
class SCharacter;
class SObject;
struct TimelineRegistry;

class DisplayList {
public:
    static constexpr int32_t kMaxUpdateRects = 4;
    static constexpr int32_t kMaxDirectRects = 256;
    static constexpr uint32_t kNoBackground = 0xffffffff;
    static constexpr uint32_t kFocusColour = 0xffffff00;
    static constexpr int32_t kFocusBorderPixels = 3;
    // Nodes whose option bits have this set add nothing to the direct-mode list.
    static constexpr uint8_t kDirectSkipOption = 0x20;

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
    void setPainter(DisplayPainter* painter) { m_painter = painter; }
    DisplayPainter* painter() const { return m_painter; }
    void setTreeWalker(DisplayTreeWalker* walker) { m_walker = walker; }
    int32_t antialiasFactor() const;
    void setAntialiasFactor(int32_t factor);
    // The list's factor, else the player's root list's (when known), else 2.
    static int32_t antialiasFactorOf(const DisplayList* list);
    static int32_t antialiasFactorOfNode(const SObject* node);

    // ---- Dirty region ----
    void invalidateAll();
    // In sub-samples; grown by two pixels.
    void invalidateRect(const SRECT& rect);
    void requestFullUpdate() { m_needsFullUpdate = true; }
    bool needsFullUpdate() const { return m_needsFullUpdate; }

    // ---- The pass ----
    void render();
    void calcRender();
    // 'rects' in pixels.
    void drawDirtyRects(const SRECT* rects, int32_t count);
    // Runs calcRender and answers the rectangles (pixels) a redraw would change.
    int32_t computeUpdateRects(SRECT out[kMaxUpdateRects]);
    void addUpdateRect(const SRECT& rect);
    void clearUpdateRects() { m_updateCount = 0; }
    int32_t updateRectCount() const { return m_updateCount; }
    const SRECT& updateRect(int32_t i) const { return m_updateRects[i]; }
    // The part of the view shown (pixels); empty: no clipping.
    void setVisibleRect(const SRECT& rect) { m_visibleRect = rect; }
    bool rendering() const { return m_rendering; }
    int32_t drawCalls() const { return m_drawCalls; }
    const std::vector<SRECT>& directRects() const { return m_directRects; }

    // ---- Stage ----
    MATRIX& stageMatrix() { return m_stageMatrix; }
    const ColorTransform& stageColorTransform() const { return m_stageColorTransform; }
    uint32_t backgroundColour() const { return m_backgroundColour; }
    void setBackgroundColour(uint32_t argb) { m_backgroundColour = argb; }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    // In stage twips.
    void setFocusRect(const SRECT& rect, SObject* node);
    const SRECT& focusRect() const { return m_focusRect; }
    SObject* focusNodeForDrawing() const { return m_roots.focusForDrawing; }

    // ---- Scale-dependent objects ----
    void addScaleDependent(ScaleDependentObject* object);
    void removeScaleDependent(ScaleDependentObject* object);
    size_t pendingScaleDependents() const { return m_scalePending.size(); }
    size_t doneScaleDependents() const { return m_scaleDone.size(); }

    // ---- Hit-test cache ----
    void clearHitTestCache();

private:
    void collectDirectRects();
    void refreshScaleDependents(const MATRIX& matrix);
    void fillBackground(LockablePixelStore& store, const SRECT& bounds);
    void drawFocusRect(LockablePixelStore& store, const SRECT& bounds);

    // Collected pointers the list holds, scanned as a root.
    struct Roots {
        SObject* root = nullptr;
        SObject* focusForDrawing = nullptr;
        SObject* hitTestResult = nullptr;
    };

    CorePlayer* m_player;
    bool m_transparent = false;
    MATRIX m_stageMatrix;
    ColorTransform m_stageColorTransform;
    Roots m_roots;
    std::unique_ptr<KKgc::GCRoot> m_rootsRoot;
    std::unique_ptr<DisplayEventLists> m_eventLists;
    std::unique_ptr<SCharacter> m_stageCharacter;
    uint32_t m_backgroundColour = kNoBackground;
    int32_t m_backgroundLevel = 0;
    uint32_t m_displayedBackground = kNoBackground;
    SRECT m_focusRect;
    bool m_showFocusRect = true;
    uint8_t m_clipOptions[2] = {};
    std::vector<ScaleDependentObject*> m_scalePending;
    std::vector<ScaleDependentObject*> m_scaleDone;
    double m_lastDeviceScale[2] = { 0.0, 0.0 };
    int64_t m_updateAreas[kMaxUpdateRects] = {};
    SRECT m_updateRects[kMaxUpdateRects];
    int32_t m_updateCount = 0;
    SRECT m_visibleRect;
    bool m_needsFullUpdate = true;
    bool m_hitTestValid = false;
    SPOINT m_hitTestPoint;
    std::vector<SRECT> m_directRects;
    RenderSurface* m_surface;
    DisplayContext* m_target = nullptr;
    DisplayPainter* m_painter = nullptr;
    DisplayTreeWalker* m_walker = nullptr;
    TimelineRegistry* m_timelines = nullptr;
    float m_contentScale = 1.0f;
    SRECT m_zoomRect;
    FloatTriple m_deviceScale[2];
    bool m_rendering = false;
    int32_t m_drawCalls = 0;
    float m_letterboxScale = 1.0f;
    int32_t m_letterboxX = 0;
    int32_t m_letterboxY = 0;
};

} // namespace coreplayer
