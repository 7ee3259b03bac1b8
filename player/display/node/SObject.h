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

#include "gc/barriers/RCPtr.h"
#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"
#include "player/display/node/SObjectAuxiliaryData.h"
#include "render/raster/geometry/Matrix.h"
#include "render/raster/geometry/SRect.h"

#include <cstdint>
#include <optional>

namespace KKgc {
class GC;
class GCWeakRef;
}

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class CorePlayer;
class DisplayList;
class ListedTimeline;
class RenderSurface;
class SCharacter;

class SObject final : public KKgc::GCTraceableObject {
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
        kIsMask = 0x200,
        kPlacementInternal = 0x400,
        kChildListChanged = 0x800,
        kPlacementVisibility = 0x1000,
        kDetached = 0x20000,
        kGeneratedName = 0x80000,
        kChangedAlso = 0x100000,
        kOwnsCharacter = 0x200000,
        kScriptSprite = 0x400000,
        kHitEdgesOnly = 0x1000000,
        kWeakPeer = 0x2000000,
        kRemoving = 0x10000000,
        kTv3Movie = 0x80000000,
    };
    static constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;
    static constexpr int32_t kNoTimelineVersion = 32;
    // Video children of a character with this flag are left out of the
    // child array of movies above version 12.
    static constexpr uint8_t kHiddenVideoFlag = 0x40;
    static constexpr int32_t kHiddenVideoAfterVersion = 12;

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
    MATRIX& matrix() { return m_matrix; }
    double xScale = 100.0;
    double yScale = 100.0;
    double rotation = 0.0;
    SRECT drawnBounds;
    ListedTimeline* timeline() const { return m_timeline; }
    // 'owned': deleted with the node (sprites of movies before TV3).
    void setTimeline(ListedTimeline* timeline, bool owned);
    // 32 without a timeline, else its movie's version (0 without a movie).
    int32_t movieVersion() const;
    bool released() const { return m_released; }

    // ---- Script peer ----
    // The node's display object, or null (also once a weakly held one has
    // been collected). Held counted, or through its weak reference when the
    // node has kWeakPeer at the time of the store.
    qorex::OxmObject* displayObject() const;
    void setDisplayObject(qorex::OxmObject* object);

    // ---- Surface ----
    RenderSurface* surface() const { return m_surface; }
    // Counted.
    void setSurface(RenderSurface* surface);
    DisplayList* getDisplayList() const;

    // ---- Change marking ----
    uint32_t modify(uint32_t bits, uint8_t* out = nullptr);
    void propagateChildChanged();
    void invalidateChildArray();
    void buildChildArray();
    int32_t childCount() const { return m_childCount; }
    SObject* childAt(int32_t index) const { return m_childArray->get(uint32_t(index)); }

    // ---- Caches and teardown ----
    void freeCache();
    void freeCacheTree(bool alsoSurfaceStores);
    void release();

    // ---- Auxiliary record ----
    const SObjectAuxiliaryData& aux() const { return *m_aux; }
    bool hasPrivateAux() const { return m_aux != &SObjectAuxiliaryData::sharedDefault(); }
    void ensurePrivateAuxData();
    // Rendered through its own cached surface in 3D (clip depth 0).
    bool is3DRendered() const;
    void setMaskPartner(SObject* partner);
    void setPlacementLink(SObject* link);
    void setBitmapCore(SBitmapCore* core);
    // The caller frees the old block.
    void setDropTargetPath(char* path);
    void setCacheSurface(RenderSurface* surface);
    // Null frees the record.
    void setCacheAsBitmapMatrix(const MATRIX* matrix);
    void setTabIndex(int32_t index);
    void resetTabIndex() { setTabIndex(-1); }
    void setColorTransform(const ColorTransform& ct);
    void setScale9Grid(const SRECT& grid);
    void setVideoFrame(uint16_t frame);
    void setClipDepth(uint16_t depth);
    void setBlendMode(uint8_t mode);
    void setRatio(uint16_t ratio);
    void setFocusRect(uint8_t state);
    void setSmoothChildBitmaps(bool on);

private:
    SObject(KKgc::GC* gc, CorePlayer* player);
    SObjectAuxiliaryData& privateAux();
    void storeNode(SObject** slot, SObject* value);
    void freeCacheOnce();
    void dropPrivateAux();

    KKgc::GC* m_gc;
    CorePlayer* m_player;
    bool m_released = false;
    bool m_ownsTimeline = false;
    int32_t m_characterType = -1;
    SObject* m_parent = nullptr;
    SObject* m_nextSibling = nullptr;
    SObject* m_firstChild = nullptr;
    SCharacter* m_character = nullptr;
    int32_t m_depth = 0;
    uint32_t m_flags = 0;
    std::optional<KKgc::GCList<SObject>> m_childArray;
    MATRIX m_matrix;
    int32_t m_childCount = 0;
    ListedTimeline* m_timeline = nullptr;
    const SObjectAuxiliaryData* m_aux;
    RenderSurface* m_surface = nullptr;
    KKgc::RCPtr<KKgc::RCObject> m_peer;
    KKgc::GCWeakRef* m_weakPeer = nullptr;
};

} // namespace coreplayer
