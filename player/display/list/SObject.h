#pragma once
// The display node: one per shape, sprite, button, text, bitmap or video in
// a display tree. A collected object of the player's collector; its tree
// links are traced and written through the barrier.
//
// Change marking: modify ORs bits into the node and sets the child-changed
// bit (0x2) on every ancestor up to the first one that already had it; the
// change calculation clears them. Rarely used values live in the auxiliary
// record, shared until the first real change (compare first, then copy).
// release tears the node down once; a second call returns at once.
//
// Tree invariants: siblings are in ascending depth; a node in a child list
// has that list's owner as parent and no kDetached; a node outside every
// list has kDetached (its parent link may stay while removal events run).

#include "gc/barriers/RCPtr.h"
#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"
#include "player/display/drawinglist/DrawingListOwner.h"
#include "player/display/list/SObjectAuxiliaryData.h"
#include "player/display/renderpass/Units.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KKgc {
class GC;
class GCWeakRef;
}

namespace qorex {
class OxmObject;
}

namespace render { class ExternalFrameSource; class RColor; struct REdge; struct Matrix44; struct Projection3D; }

namespace coreplayer {

class CorePlayer;
class DisplayList;
class DrawingList;
class CachedSurface;
class GlyphVisitor;
class MovieCharacter;
struct GlyphRunInfo;
struct GlyphSelection;
class NodeScriptHooks;
class NodeScriptTimeline;
class NodeTimeline;
class RenderPass;
class RenderSurface;
class SCharacter;
class SObject;
struct NearHitRecord;
struct NearPointProbe;
struct TimelineRegistry;
struct TransformState;

// A matrix in doubles, for script's concatenatedMatrix.
struct DoubleMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The result of a tree edit asked for by script. The script layer raises
// the error of the id: Error 2094, ArgumentError 2150, StackOverflowError
// 1023 (the tree would nest deeper than the display walks may recurse).
enum class TreeEdit : int32_t {
    kDone = 0,
    kContentAborted = -1,
    kNestedTooDeep = 1023,
    kRemovalRecursion = 2094,
    kChildOfOwnSubtree = 2150,
};

// A slot that holds a node of a child chain: a parent's first-child link, a
// node's next-sibling link, or an outside slot in rooted memory. Stores go
// through the write barrier of the node that holds the link.
class NodeLink {
public:
    static NodeLink firstChildOf(SObject* parent) { return NodeLink(parent, nullptr, true); }
    static NodeLink nextOf(SObject* node) { return NodeLink(node, nullptr, false); }
    static NodeLink rooted(SObject** slot) { return NodeLink(nullptr, slot, false); }
    SObject* get() const;
    void set(SObject* node) const;
    // The link that holds 'node' in its parent's list; none when absent.
    static std::optional<NodeLink> find(SObject* parent, const SObject* node);

private:
    NodeLink(SObject* holder, SObject** slot, bool firstChild) : m_holder(holder), m_slot(slot), m_firstChild(firstChild) { }
    SObject* m_holder;
    SObject** m_slot;
    bool m_firstChild;
};

class SObject final : public KKgc::GCTraceableObject, public DrawingListOwner {
public:
    enum Flag : uint32_t {
        kChanged = 0x1,
        kChildChanged = 0x2,
        kScriptMoved = 0x4,
        kRendered = 0x8,
        kVisible = 0x10,
        kConstructionQueued = 0x20,
        kBusy = 0x40,
        kClipLayer = 0x80,
        // Dragged (with kScriptMoved) with its origin under the pointer.
        kDragLockCenter = 0x100,
        kIsMask = 0x200,
        kPlacementInternal = 0x400,
        kChildListChanged = 0x800,
        kPlacementVisibility = 0x1000,
        kButtonStateBits = 0xe000,
        kDetached = 0x20000,
        kAreaChanged = 0x40000,
        kGeneratedName = 0x80000,
        kChangedAlso = 0x100000,
        kOwnsCharacter = 0x200000,
        kScriptSprite = 0x400000,
        // Changed since its region last went to a profiling tool (set where
        // the calculation walk rebuilds it or repaints its cached surface).
        kRegionModified = 0x800000,
        kHitEdgesOnly = 0x1000000,
        kWeakPeer = 0x2000000,
        // The script class of this timeline-placed node was refused (or its
        // construction raised): the node is not offered to it again.
        kScriptClassRefused = 0x4000000,
        kBitmapChanged = 0x8000000,
        kRemoving = 0x10000000,
        kForceRecalc = 0x20000000,
        kKeepAlive = 0x40000000,
        kTv3Movie = 0x80000000,
    };
    static constexpr int kButtonStateShift = 13;
    // Any of these means the node is rebuilt by the change calculation;
    // with the child-changed bit, that something below changed.
    static constexpr uint32_t kRebuildBits = kChanged | kChangedAlso | kBitmapChanged;
    static constexpr uint32_t kChangeBits = kRebuildBits | kChildChanged;
    static constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;
    // Video children of a character with this flag are left out of the
    // child array of movies above version 12.
    static constexpr uint8_t kHiddenVideoFlag = 0x40;
    static constexpr int32_t kHiddenVideoAfterVersion = 12;
    // Depths: timelines place at 0..kMaxTimelineDepth, script adds at
    // kScriptDepth, a clip waiting for its unload actions sits at ~depth.
    static constexpr int32_t kMaxTimelineDepth = 16383;
    static constexpr int32_t kScriptDepth = -61440;
    static bool isTimelineDepth(int32_t depth) { return depth >= 0 && depth <= kMaxTimelineDepth; }

    // A node on 'gc' for 'player' (either may be null in tests of the node
    // alone; without a player, version and abort tests read their defaults).
    static SObject* create(KKgc::GC* gc, CorePlayer* player);
    ~SObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Tree ----
    SObject* parent() const { return m_parent; }
    SObject* nextSibling() const { return m_nextSibling; }
    SObject* firstChild() const { return m_firstChild; }
    int32_t depth() const { return m_depth; }
    // Links 'child' (unlinked) into the child list in ascending depth,
    // after the children of the same depth; invalidates the child array.
    void insertChild(SObject* child, int32_t depth);
    // Unlinks 'child' from this node's list; false when it is not a child.
    bool unlinkChild(SObject* child);
    // Empties the child list and answers its first node; the children keep
    // their parent links (a seek rebuild holds them aside).
    SObject* takeChildren();
    void setDepth(int32_t depth) { m_depth = depth; }
    void setParent(SObject* parent) { storeNode(&m_parent, parent); }
    void setNextSibling(SObject* next) { storeNode(&m_nextSibling, next); }
    // This node is 'other' or lies below it.
    bool isDescendantOf(const SObject* other) const;
    // The top of the parent chain is the root node of a display list.
    bool isOnStage() const;
    // This node is the root node of its display list.
    bool isListRoot() const;
    // The node's matrices are in float form: its own is, or the player keeps
    // every matrix so.
    bool usesFloatMatrices() const;
    // The node's depth becomes ~depth; with a parent, the node is linked in
    // before the first child at or above that depth.
    static void moveToRemovedDepth(SObject* parent, SObject* node);
    // Script's add: takes the node out of its parent (with "removed" and
    // "removedFromStage" when the parent changes and 'dispatch'), links it
    // at list position 'index' of 'parent' at the script depth, then sends
    // "added" and "addedToStage". A parent inside the node's own subtree is
    // refused before any event with kChildOfOwnSubtree, and a move that
    // would put a node of the subtree under more than
    // DisplayList::kMaxSpriteNesting ancestors with kNestedTooDeep.
    [[nodiscard]] TreeEdit addToParentAt(SObject* parent, int32_t index, bool dispatch);
    // The sums of the script objects' two counters over the subtree.
    void countSubtree(int32_t& a, int32_t& b) const;
    // The node whose children a seek rebuild is replaying (this node's list
    // first, then the player's root list); null outside a rebuild.
    SObject* seekRebuildParent() const;

    // ---- Subtree teardown ----
    // Removes the children for an unload, keeping the clips that still run
    // an unload handler (and what stays with them); true when something below stays.
    bool unloadChildren();
    // Removes every child; children in 'keep' are only unlinked (and stay
    // alive), the others are torn down.
    void deleteChildren(KKgc::GCList<SObject>* keep, bool releaseOnly);
    // Points the subtree's own cached surfaces and timelines at 'list' (or none).
    void setSubtreeDisplayList(DisplayList* list);

    // ---- Identity ----
    CorePlayer* player() const { return m_player; }
    KKgc::GC* collector() const { return m_gc; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t bits) { m_flags |= bits; }
    void clearFlags(uint32_t bits) { m_flags &= ~bits; }
    int32_t characterType() const { return m_characterType; }
    SCharacter* character() const { return m_character; }
    // Keeps the type copy equal to the character's kind (-1 for none).
    void setCharacter(SCharacter* character, bool owned);
    render::MATRIX& matrix() { return m_matrix; }
    const render::MATRIX& matrix() const { return m_matrix; }
    double xScale = 100.0;
    double yScale = 100.0;
    // Where the node was drawn, in sub-samples of its surface.
    SubsampleRect drawnBounds;
    double rotation = 0.0;
    // 16.16 degrees of the matrix axes; their difference is the skew.
    int32_t xAxisAngle = 0;
    int32_t yAxisAngle = 0;
    // The cached scales, rotation and axis angles from the matrix.
    void recomputeScaleAndRotation();
    // Stores the matrix; from movie version 9 the cached values follow it.
    void setMatrix(const render::MATRIX& m);
    // The legacy property indices of the cached values.
    static constexpr int32_t kPropertyXScale = 2;
    static constexpr int32_t kPropertyYScale = 3;
    static constexpr int32_t kPropertyWidth = 8;
    static constexpr int32_t kPropertyHeight = 9;
    static constexpr int32_t kPropertyRotation = 10;
    // Sets the x or y scale (percent), the width or height (pixels, in the
    // parent's space) or the rotation (degrees) and rebuilds the matrix,
    // keeping the skew. A size marks the node changed when it changed; the
    // scales and rotation leave the marking to the caller.
    void setScaleRotationOrSize(int32_t index, double value);
    NodeTimeline* timeline() const { return m_timeline; }
    // 'owned': the node's own timeline, deleted (or, for TV3 content,
    // forgotten by the player and deleted) with the node; a shared one
    // stays alive while the node points at it. Mirrors the
    // timeline's TV3 flag into kTv3Movie (a null timeline leaves it).
    void setTimeline(NodeTimeline* timeline, bool owned);
    // A timeline the node shares (its parent's); answers kTv3Movie.
    uint32_t setScriptThread(NodeTimeline* timeline) { setTimeline(timeline, false); return m_flags & kTv3Movie; }
    bool ownsTimeline() const { return m_ownsTimeline; }
    // The legacy script side of a node without a timeline of its own (an
    // edit text): null until made, and again once the node is released.
    NodeScriptTimeline* legacyTimeline() const { return m_legacyTimeline.get(); }
    // Made on first use; null for a released node.
    NodeScriptTimeline* ensureLegacyTimeline();
    bool isTv3() const { return (m_flags & kTv3Movie) != 0; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    int32_t buttonState() const { return int32_t((m_flags & kButtonStateBits) >> kButtonStateShift); }
    void setButtonStateBits(int32_t state)
    {
        m_flags = (m_flags & ~uint32_t(kButtonStateBits)) | ((uint32_t(state) << kButtonStateShift) & kButtonStateBits);
    }
    // The script hooks of the node's player; null without.
    NodeScriptHooks* scriptHooks() const;
    // The timelines of the node's display list, else of its player; null without.
    TimelineRegistry* timelineRegistry() const;
    // kNoTimelineVersion (32) without a timeline, else its movie's version
    // (0 without a movie).
    int32_t movieVersion() const;
    bool released() const { return m_released; }

    // ---- Script peer ----
    // The node's display object, or null (also once a weakly held one has
    // been collected). Held counted, or through its weak reference when the
    // node has kWeakPeer at the time of the store.
    qorex::OxmObject* displayObject() const;
    void setDisplayObject(qorex::OxmObject* object);
    // The metadata object of the placement that made the node, held until
    // its display object takes it.
    void setPlaceMetadata(KKgc::RCObject* metadata) { m_placeMetadata.set(m_gc, this, metadata); }
    KKgc::RCObject* placeMetadata() const { return m_placeMetadata.get(); }
    void clearPlaceMetadata() { m_placeMetadata.clear(); }

    // ---- Surface ----
    RenderSurface* surface() const { return m_surface; }
    // Counted.
    void setSurface(RenderSurface* surface);
    DisplayList* getDisplayList() const;

    // ---- Change marking ----
    uint32_t modify(uint32_t bits, uint8_t* out = nullptr);
    void propagateChildChanged();
    void invalidateChildArray();
    // Sets kChildListChanged and moves a cached count that is not 0 by 'delta'.
    void markChildListChanged(int32_t delta);
    // The child array is built and current.
    bool childArrayValid() const { return m_childArray && !(m_flags & kChildListChanged); }
    // Appends to a valid array (a child linked last).
    void appendToChildArray(SObject* child);
    void buildChildArray();
    int32_t childCount() const { return m_childCount; }
    SObject* childAt(int32_t index) const { return m_childArray->get(uint32_t(index)); }

    // ---- Change calculation (SObjectChanges.cpp) ----
    // Frees the caches of what changed under 'parent' (or below an ancestor
    // that changed: 'inherited'), invalidates the old and new drawn areas and
    // recomputes the drawn bounds; clears the change bits.
    void calcRender(const TransformState& parent, uint32_t inherited);
    // The surface this node's children draw into: its own 3D layer, else
    // its drawing surface.
    RenderSurface* childSurface() const;
    // Where a change of the node's pixels inside 'area' (sub-samples of its
    // surface) shows on that surface: grown by the filters of each ancestor
    // drawing through a filtered surface onto the same surface, as a blur
    // spreads what changed beneath it.
    SubsampleRect reachOnSurface(const SubsampleRect& area) const;
    // Where the node draws 'area' (sub-samples of 'aa' per pixel) when it
    // has 2-D filters: out to whole pixels and grown by each filter's
    // margins; 'area' itself without filters.
    render::SRECT filteredArea(render::SRECT area, int32_t aa) const;

    // ---- Scroll rectangle (SObjectScroll.cpp) ----
    // The node's scroll rectangle in its content's twips (placed at the
    // scroll position); false without one.
    bool scrollWindow(render::SRECT& window) const;
    // The matrix the node's content draws with: its own, moved by minus
    // the scroll position when it has a scroll rectangle.
    render::MATRIX contentMatrix() const;
    // Clips what follows to the scroll window under 'content' (the
    // content's device matrix), nested in 'clip'; answers the new clip, or
    // 'clip' without a scroll rectangle.
    render::RColor* pushScrollClip(RenderPass& pass, const render::MATRIX& content, render::RColor* clip);
    // False when 'point' (device) lies outside the scroll window under
    // 'content'; true without a scroll rectangle.
    bool scrollWindowContains(const render::MATRIX& content, const render::SPOINT& point) const;

    // ---- Render walk (SObjectRender.cpp) ----
    void renderNode(RenderPass& pass, const TransformState& parent, render::RColor* clip);
    void updateForRender(RenderPass& pass, const TransformState& state, render::RColor* clip);
    // Device-font text of an edit-text node, drawn into the raster's store
    // over each dirty rectangle once what lies below is painted; with
    // 'paintOnly' (a node outside the dirty rectangles) only that paint.
    void renderDeviceText(RenderPass& pass, const TransformState& state, render::RColor* clip, bool paintOnly = false);
    // Draws a clip layer and what it masks; answers the first sibling after
    // the masked range.
    SObject* updateClipBrackets(RenderPass& pass, const TransformState& state, render::RColor* clip);
    // Makes 'mask's subtree a clip nested in 'clip', which becomes it.
    void pushMaskClip(RenderPass& pass, SObject* mask, render::RColor*& clip, const TransformState* maskState);
    void drawMaskEdges(RenderPass& pass, const TransformState& state, render::RColor* clipSource);
    // False when the node is rendered in 3D. A 3D node below counts with
    // its projected area (skip3DChildren leaves it out), a 2-D node with
    // filters with its filtered area at 'aa' sub-samples a pixel.
    bool subtreeDeviceBounds(const TransformState& state, SubsampleRect& out, int32_t aa);
    // The same for the node's own content and children under 'own' (the
    // node's concatenated state), whether or not the node itself is 3D.
    bool contentDeviceBounds(const TransformState& own, SubsampleRect& out, int32_t aa, bool skip3DChildren = false);
    // A 3D node's projected area where its parent's content lands under
    // 'parentContent' (the projection itself lands on the stage); false
    // when that cannot be worked out.
    bool projectedDeviceBounds(const TransformState& parentContent, SubsampleRect& out);
    // After an early paint: the clips of the enclosing masks and clip
    // layers again.
    void reinstallClips(RenderPass& pass);
    // The subtree's drawn edges as clip edges again.
    void reinstallClipEdges(RenderPass& pass, render::RColor* clipSource);
    static void lendClipEdges(RenderPass& pass, const render::REdge* edges, render::RColor* clipSource);
    // The bitmap-cache record when the node's own surface caches it as a
    // bitmap (not a mask, no 3D); else null.
    const CacheAsBitmapRecord* getBitmapCacheInfo() const;
    // The drew-nothing option bit; written only when it changes.
    void setDrewNothing(bool on);
    bool drewNothing() const;

    // ---- Bounds (SObjectBounds.cpp) ----
    // The node's own bounds under 'm' (in m's target space); children are
    // not included.
    render::SRECT getBounds(const render::MATRIX& m) const;
    // 'fill' under 'm', grown to cover the strokes that 'stroke' adds.
    render::SRECT expandStrokeBounds(const render::SRECT& fill, const render::SRECT& stroke, const render::MATRIX& m, uint32_t strokeMode) const;
    // In the device space of the node's surface; 'localStates' asks for a
    // button's up, over and down states or a sprite's bounds through its own
    // matrix only.
    SubsampleRect getGlobalBounds(bool localStates);
    bool actsAsButton() const;

    // ---- Coordinate mapping (SObjectMapping.cpp) ----
    enum class BoundsMode : int32_t { kWithStrokes = 0, kWithoutStrokes = 1 };
    using enum BoundsMode;
    struct InParentSpace { };
    struct ThroughParents { };
    // The subtree's bounds in the parent's space.
    TwipsRect getStageBounds(InParentSpace, BoundsMode boundsMode);
    // The subtree's bounds through every ancestor and the stage matrix;
    // 'deviceScale' divides by the view's content scale.
    SubsampleRect getStageBounds(ThroughParents, BoundsMode boundsMode, bool deviceScale);
    // The subtree's bounds in 'given', else identity ('useIdentity'), else
    // the node's matrix times 'matrix'.
    render::SRECT subtreeBounds(const render::MATRIX& matrix, bool useIdentity, BoundsMode boundsMode, const render::MATRIX* given = nullptr);
    // The state of the node's parent chain up to the root of its list:
    // matrices and colour transforms, then the stage's; 'deviceScale'
    // removes the view's content scale. A node outside every list maps as
    // far as its parents reach.
    TransformState parentChainState(bool deviceScale) const;
    // Sums of the origin offsets of 3D-layer surfaces above the node.
    render::SPOINT layerOffset() const;
    // Stage points (twips, before the stage matrix; with 'device', device
    // sub-samples after it) to the node's space and back. A node outside
    // any display list maps through its whole parent chain, or, for
    // application content before version 9, not at all. A matrix without
    // an inverse leaves the stage point as it is.
    static constexpr int kMapsOffListFromVersion = 9;
    TwipsPoint globalToLocal(const TwipsPoint& stage, bool device = false) const;
    // The same in floats, for event coordinates that keep their fractions.
    render::FloatPoint globalToLocalF(const render::FloatPoint& stage, bool device = false) const;
    // A pointer's point in view twips (what the View and the input lines
    // give) in the node's space, in twips: through the stage's scale and
    // alignment when the node is on a display list, else taken as stage twips.
    render::FloatPoint viewToLocalF(double viewTwipsX, double viewTwipsY) const;
    TwipsPoint localToGlobal(const TwipsPoint& local, bool device = false) const;
    // The box of 'rect's four corners mapped from 'from's space to 'to's
    // (null: the stage's, in twips); an empty rectangle stays empty.
    static render::SRECT mapRect(const render::SRECT& rect, const SObject* from, const SObject* to);
    bool mapsOffList() const;
    // The subtree's bounds on the stage: stage twips, or with 'toTwips' the
    // view's twips. Content from version 8, and older content under a 3D
    // node, takes them from the stage bounds in whole sub-samples (whole
    // pixels for stage twips); older content maps the subtree through the
    // chain's matrix.
    static constexpr int kStageRectsFromBoundsVersion = 8;
    render::SRECT localToGlobalRect(bool toTwips);
    // Script's concatenatedMatrix: local pixels to stage pixels.
    DoubleMatrix concatenatedMatrix() const;
    render::ColorTransform concatenatedColorTransform() const;
    // Script's pixelBounds: the subtree's bounds on the stage, in pixels.
    PixelsRect pixelBounds();
    // The character's rectangle with or without strokes.
    TwipsRect getLocalBounds(bool withStrokes) const;

    // ---- Hit testing (SObjectHitTest.cpp) ----
    // Points are device sub-samples; 'parent' maps the parent's twips to them.
    // The interactive search below this node: the topmost node that takes
    // pointer input under the point goes into 'hit'. With a record, the
    // nearest shape within its radius is kept too.
    void hitTestTree(SObject*& hit, const TransformState& parent, const render::SPOINT& point, NearHitRecord* record, bool asButton);
    // The shapes of the subtree, without the interactivity rules: 'hit'
    // ends as the last node hit in walk order; 'results' (may be null)
    // receives, in walk order, the nodes whose own shapes are hit.
    void hitTestShapes(SObject*& hit, const TransformState& parent, const render::SPOINT& point, NearHitRecord* record,
                       bool includeInvisible, bool asButton, std::vector<SObject*>* results);
    // The node's own shape under its own 'state'; with 'asButton' only a
    // node that acts as a button, inside its subtree's fills.
    bool hitTestShape(const TransformState& state, const render::SPOINT& point, NearPointProbe* probe, bool asButton);
    // Mode 1: this node when the point lies in the fills of its subtree,
    // else null. Mode 0 (a clip layer): the next sibling when inside, else
    // the first sibling past the masked range. With 'winding', adds the
    // subtree's crossings to it and answers null.
    SObject* hitTestMask(const TransformState& parent, const render::SPOINT& point, int mode, int32_t* winding);
    bool parentIsButton() const;
    // A Sprite ancestor in button mode, below any clip layer.
    bool hasButtonModeAncestor() const;

    // ---- Clip members (DisplayListButtons.cpp) ----
    // A member of the node's TV1/TV2 clip object as a Boolean; 'fallback'
    // without a clip object or when the member is undefined.
    bool getClipBooleanProperty(std::string_view name, bool fallback) const;
    // A menu button: its definition's track flag, or a true "trackAsMenu".
    bool tracksAsMenu() const;

    // ---- 3D transforms (SObject3D.cpp) ----
    // Its own cached surface has a 3D record and one of its 3D flag bits.
    bool is3D() const;
    // The node's own projection, else the nearest ancestor's, else the
    // stage root's default; null when the walk never meets a stage root.
    const render::Projection3D* getPerspectiveProjection() const;
    // Copied; null drops the node's own projection.
    void setPerspectiveProjection(const render::Projection3D* projection);
    SObject* findAncestorWith3D() const;
    // After the node's 2-D or 3-D matrix was set (or it was added to a
    // parent): the nodes between 3D nodes become 3D containers.
    void onMatrixChanged(SObject* ancestor3D);
    // Whether the node or a node below it is 3D.
    bool promote3DDescendants(SObject* ancestor3D);
    void promote3DAncestors(SObject* ancestor3D);
    // Moves the 2-D matrix into a new 3D record and makes the node 3D.
    void make3DContainer();
    // Local twips to the node's surface (point: a local point that must lie
    // inside the 3D bounds of every 3D node on the way). 1 when 'out' holds
    // the matrix; 'out' starts as the identity.
    int getMatrix3D(render::Matrix44& out, const render::SPOINT* point = nullptr, const render::Projection3D* projection = nullptr);
    // 'out' times this node's matrix; 0 when the chain cannot be resolved.
    int getConcatenatedMatrix3D(render::Matrix44& out, const render::SPOINT* point = nullptr, const render::Projection3D* projection = nullptr);
    // Pixels to stage sub-samples: scale 20, then the stage matrix.
    void pixelToStageMatrix(render::MATRIX& out) const;
    // For a 3D node drawn projected: local twips to the eye space of 'p' in
    // stage pixels (the projection centre at the origin, the stage plane at
    // the focal length); inside a 3D node, through that node's matrices.
    // False for other nodes.
    bool eyeMatrix(const render::Projection3D& p, render::Matrix44& out) const;
    // The node's flat content (itself and its subtree, local twips scaled
    // to 'aa' sub-samples per pixel) taken through eyeMatrix and 'p': the
    // target sub-samples it covers, empty when there is nothing to draw.
    SubsampleRect projectedArea(const render::Projection3D& p, int32_t aa);
    // Invalidates the last drawn projected area and, when 'visible', the
    // area the node covers now (SObjectChanges.cpp).
    void invalidateProjection(bool visible);
    // Stores the sub-sample rectangle's size in whole pixels (rounded up)
    // in the own cached surface; a changed size marks the node changed.
    void updateSurfacePixelSize(const render::SRECT& rect);

    // ---- Static text (player/display/text) ----
    // A static text node (type 4) with definition data.
    bool showsStaticText() const;
    // Visits every glyph of the text under 'matrix' (null: the node's own);
    // 1 when the records' end was reached, 0 when a visitor stopped the walk,
    // a font id named no outline font, or the data ended. Bit counts above
    // 32 also mark the content aborted.
    int walkGlyphs(const render::MATRIX* matrix, GlyphVisitor& visitor);
    // The glyph's box in font units (0, -ascent, advance, descent); 1 when
    // the font has layout data.
    static int glyphBox(const MovieCharacter& font, uint32_t glyph, render::SRECT& out);
    // The selection table: made (or remade for another count, its colour
    // kept) on demand; null before any selection call.
    const GlyphSelection* glyphSelection() const { return m_aux->glyphSelection; }
    bool ensureGlyphSelection(int32_t count);
    void setGlyphSelectionColor(int32_t count, uint32_t colour);
    void setGlyphsSelected(int32_t count, int32_t from, int32_t to, bool selected);
    bool anyGlyphSelected(int32_t from, int32_t to) const;
    void clearGlyphSelection();
    // The glyph whose box holds (x, y) (twips of the parent's space) as
    // base + its position, else -1. With 'nearest' and 'best', the glyph
    // whose box centre is nearest (squared distance below *best) is kept.
    int32_t glyphIndexAtPoint(int32_t x, int32_t y, int32_t base, int32_t* nearest, int64_t* best);
    // One record per glyph at positions begin..end; the walk's result.
    int getTextRunInfo(int32_t begin, int32_t end, std::vector<GlyphRunInfo>& out);
    // The characters of positions begin..end (glyphs, and 'separator' where
    // a record starts a new line); false when the text could not be had.
    bool getStaticText(int32_t begin, int32_t end, const char16_t* separator, std::u16string& out, bool& hasBreaks);

    // ---- Caches and teardown ----
    // The node's drawing list changed: marks the node changed, frees its
    // cache and repaints its own 3D surface.
    void drawingChanged();
    void freeCache();
    // The same before the render walk draws the node again after a change
    // (the drawer may keep what serves that draw).
    void freeCacheForRebuild();
    void freeCacheTree(bool alsoSurfaceStores);
    void release();

    // ---- Auxiliary record ----
    const SObjectAuxiliaryData& aux() const { return *m_aux; }
    bool hasPrivateAux() const { return m_aux != &SObjectAuxiliaryData::sharedDefault(); }
    void ensurePrivateAuxData();
    // Rendered through its own cached surface in 3D (clip depth 0).
    bool is3DRendered() const;
    void setMaskPartner(SObject* partner);
    // Pairs the node with 'mask' (null: unpairs it), undoing both nodes'
    // earlier pairs; only the mask carries kIsMask and neither keeps a clip
    // depth. 0 when asked to mask itself.
    int32_t setMask(SObject* mask);
    void setPlacementLink(SObject* link);
    void setBitmapCore(render::SBitmapCore* core);
    // The caller frees the old block.
    void setDropTargetPath(char* path);
    // The node the last drag of this node ended over (null: none).
    void setDropTarget(SObject* target);
    void setCacheSurface(RenderSurface* surface);
    // Null frees the record.
    void setCacheAsBitmapMatrix(const render::MATRIX* matrix);
    void setTabIndex(int32_t index);
    void resetTabIndex() { setTabIndex(-1); }
    void setColorTransform(const render::ColorTransform& ct);
    void setScale9Grid(const render::SRECT& grid);
    void setVideoFrame(uint16_t frame);
    // The frame source of a video node's timeline frames; a reference is
    // held until it is replaced or the node goes.
    void setTimelineVideo(render::ExternalFrameSource* source);
    void setClipDepth(uint16_t depth);
    void setBlendMode(uint8_t mode);
    // The shader instances blend mode 15 runs (owned; null drops them).
    void setBlendShaderInstances(std::unique_ptr<render::BlendShaderInstance> instances);
    void setRatio(uint16_t ratio);
    // -1 unset, 0 off, 1 on.
    void setFocusRect(int32_t option);
    int32_t focusRectOption() const { return (m_aux->optionBits & SObjectAuxiliaryData::kFocusRectUnset) ? -1 : (m_aux->optionBits & 1); }
    void setSmoothChildBitmaps(bool on);
    // The legacy clip's root lock (a flag script code reads and writes).
    void setRootLocked(bool on);
    bool rootLocked() const { return m_aux->optionBits & SObjectAuxiliaryData::kRootLock; }
    // Handed to a compositing pixel store as a layer.
    void setHandedOverAsLayer(bool on);
    bool handedOverAsLayer() const { return m_aux->optionBits & SObjectAuxiliaryData::kHandedOverAsLayer; }
    // The node's drawing list, made empty on first use.
    DrawingList* drawingList() const { return m_aux->drawingList; }
    DrawingList& ensureDrawingList();
    // Replaces the node's drawing list (none removes it), deleting the old
    // one and the edges cached from it.
    void setDrawingList(std::unique_ptr<DrawingList> list);

private:
    friend class NodeLink;
    bool passesMaskTest(const render::SPOINT& point) const;
    bool fillContains(const TransformState& state, const render::SPOINT& point);
    void hitTestChildren(SObject*& hit, const TransformState& state, const render::SPOINT& point, NearHitRecord* record);
    bool hitTestSubtreeAsUnit(SObject* subtree, const TransformState& state, const render::SPOINT& point, NearHitRecord* record,
                              bool includeInvisible);
    bool hitTestButton(const TransformState& state, const render::SPOINT& point, NearHitRecord* record, bool simpleButton);
    SObject(KKgc::GC* gc, CorePlayer* player);
    SObjectAuxiliaryData& privateAux();
    // Sets or clears one bit of the auxiliary option bits.
    void setOptionBit(uint8_t bit, bool on);
    void storeNode(SObject** slot, SObject* value);
    void freeCacheOnce();
    void dropPrivateAux();

    KKgc::GC* m_gc;
    CorePlayer* m_player;
    bool m_released = false;
    bool m_ownsTimeline = false;
    // Counted among the timeline's sharers (never the movie root's).
    bool m_sharesTimeline = false;
    int32_t m_characterType = -1;
    SObject* m_parent = nullptr;
    SObject* m_nextSibling = nullptr;
    SObject* m_firstChild = nullptr;
    SCharacter* m_character = nullptr;
    int32_t m_depth = 0;
    uint32_t m_flags = 0;
    std::optional<KKgc::GCList<SObject>> m_childArray;
    render::MATRIX m_matrix;
    int32_t m_childCount = 0;
    NodeTimeline* m_timeline = nullptr;
    std::unique_ptr<NodeScriptTimeline> m_legacyTimeline;
    std::string m_name;
    const SObjectAuxiliaryData* m_aux;
    RenderSurface* m_surface = nullptr;
    KKgc::RCPtr<KKgc::RCObject> m_peer;
    KKgc::GCWeakRef* m_weakPeer = nullptr;
    KKgc::RCPtr<KKgc::RCObject> m_placeMetadata;
};

// 'node''s content matrix and colour transform applied before 'parent''s:
// the state the render walk carries into the node.
TransformState concatenated(const TransformState& parent, const SObject& node);

} // namespace coreplayer
