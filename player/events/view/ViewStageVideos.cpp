// The view's stage videos: the list the display list's Stage keeps, one
// plane for each, the planes ordered by depth and offered to the display
// context, and the plane at position 0 that the context did not take, which
// the display list composites itself.

#include "player/core/player/PlayerFacts.h"
#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/SObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/view/StageVideoSource.h"
#include "player/events/view/View.h"
#include "player/video/plane/SoftwareVideoPlane.h"

#include <vector>

namespace coreplayer {

namespace {

// Twips to device sub-samples, in doubles.
MatrixD deviceMatrix(const render::MATRIX& m)
{
    MatrixD d;
    if (m.isFloat()) {
        d.a = m.fl.a;
        d.b = m.fl.b;
        d.c = m.fl.c;
        d.d = m.fl.d;
    } else {
        const double one = render::MATRIX::kOne;
        d.a = m.fx.a / one;
        d.b = m.fx.b / one;
        d.c = m.fx.c / one;
        d.d = m.fx.d / one;
    }
    // The translation is copied in both cases. Only the four factors of the fixed form are divided
    // by kOne, so a stored factor equal to kOne becomes 1.0.
    d.tx = m.tx;
    d.ty = m.ty;
    return d;
}

// The placeholder character: a video of 320 by 240 pixels.
constexpr uint16_t kPlaceholderId = uint16_t(-9);
// In twips, in the order xmin, xmax, ymin, ymax: 320 × 20 = 6400 and 240 × 20 = 4800.
constexpr render::SRECT kPlaceholderBounds { 0, 6400, 0, 4800 };

} // namespace

// Gives an entry its node under the root. An entry that already has one is left alone, so a
// repeated call adds nothing; when there is no root or the placement fails, entry.node stays null
// and the other methods allow for that.
void View::placeStageVideoNode(StageVideoEntry& entry)
{
    SObject* root = m_displayList ? m_displayList->root() : nullptr;
    if (!root || entry.node)
        return;
    auto* character = new SCharacter(root->timeline(), kPlaceholderId, kCharVideo, SCharacter::kRuntimeTagCode);
    character->flags |= SCharacter::kFlagRuntime;
    character->bounds = kPlaceholderBounds;
    character->edgeBounds = kPlaceholderBounds;
    PlaceRecord record;
    record.flags = PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix;
    record.character = character;
    // The matrix takes the form, float or fixed, that the player's display tree uses.
    render::MATRIX::setIdentity(record.matrix, m_player && displayTreeOf(*m_player).floatMatrices);
    // Counted up for each node and not reset when the list is cleared. The nodes thus get
    // different depths, which removeStageVideoNode relies on because it removes by depth.
    record.depth = ++m_stageVideoDepth;
    SObject* node = DisplayList::placeObject(m_player, root, record);
    // No node refers to the character after a failed placement, so it is deleted here.
    if (!node) {
        delete character;
        return;
    }
    // Hidden, and left out of the child arrays script code sees.
    node->clearFlags(SObject::kVisible);
    character->flags |= SObject::kHiddenVideoFlag;
    entry.node = node;
}

// Removal goes by depth within the root. The parent test comes first because the depth of a node
// that sits elsewhere could belong to another child of the root.
void View::removeStageVideoNode(SObject* node)
{
    SObject* root = m_displayList ? m_displayList->root() : nullptr;
    if (root && node && node->parent() == root)
        DisplayList::removeObject(m_player, root, node->depth());
}

StageVideoSource* View::stageVideoSource() const
{
    // The Stage is reached through its interface only: no link to the Stage's library.
    SObject* root = m_displayList ? m_displayList->root() : nullptr;
    EventDispatcherObject* stage = root ? EventDispatcherObject::ofNode(root) : nullptr;
    return stage && stage->isStage() ? stage->stageVideoSource() : nullptr;
}

// Without a player the content version counts as 0. The qualified call reaches the free function;
// the bare name would find this member again.
int32_t View::stageVideoPlaneCount()
{
    const int32_t version = m_player ? contentVersionOf(*m_player) : 0;
    return coreplayer::stageVideoPlaneCount(true, displayContext(), m_hardwarePlanesDisabled, version);
}

// Brings the Stage's list to the plane count that holds now and tells whether there are stage
// videos. On a changed count the old list is cleared completely before the new one is made;
// entries are not reused.
bool View::updateStageVideos()
{
    if (!displayContext()) {
        // Stays set through the remake below as well, not just during the resize.
        m_creatingContext = true;
        updateDisplaySize(false);
    }
    const int32_t count = stageVideoPlaneCount();
    StageVideoSource* source = stageVideoSource();
    // A Stage made after the count was taken gets its list too.
    if (!m_remakingStageVideos && (count != m_stageVideoCount || (source && source->stageVideoCount() != count))) {
        // Keeps a nested call from starting a second remake while this one is replacing entries,
        // and makes updateStageVideoPlanes return early meanwhile.
        m_remakingStageVideos = true;
        clearStageVideos();
        // Stored after the clear, which sets the count to 0.
        m_stageVideoCount = count;
        m_stageVideosChanged = true;
        if (source && count != 0) {
            source->remakeStageVideos(count);
            for (int32_t i = 0; StageVideoEntry* entry = source->stageVideoEntry(i); ++i) {
                // The source may have supplied a plane of its own; a new one is made just for an
                // entry without.
                if (!entry->plane)
                    source->adoptStageVideoPlane(i, createStageVideoPlane());
                placeStageVideoNode(*entry);
            }
        }
        m_remakingStageVideos = false;
    }
    m_creatingContext = false;
    // The view's own count answers here, so the result can be true while no Stage exists yet. Once
    // one appears, its differing count triggers the remake above.
    return m_stageVideoCount != 0;
}

// Switches to another context, or back to none with null. The list is cleared before the member
// changes, so displayContext() is still asked under the old setting when the planes are let go.
void View::shareScreen(DisplayContext* screen)
{
    if (screen == m_sharedScreen)
        return;
    // The planes made for the other context go with the list; the next
    // update makes them anew for this one.
    clearStageVideos();
    m_sharedScreen = screen;
    if (screen)
        releaseDisplayContext();
    // Without this, updateStageVideoPlanes would return early and no planes would be made for the
    // new context.
    m_stageVideosChanged = true;
}

// Takes everything down in a fixed order: the planes leave the context, the Stage's list is
// emptied, and the nodes are removed last.
void View::clearStageVideos()
{
    m_videoPlanes.clear(displayContext());
    if (StageVideoSource* source = stageVideoSource()) {
        // The node pointers are copied first because the entries are gone once the list is remade
        // with count 0.
        std::vector<SObject*> nodes;
        for (int32_t i = 0; StageVideoEntry* entry = source->stageVideoEntry(i); ++i)
            nodes.push_back(entry->node);
        // Each StageVideo first lets go of its source, which may still draw
        // into its node, and of its plane.
        source->remakeStageVideos(0);
        for (SObject* node : nodes)
            removeStageVideoNode(node);
    }
    m_stageVideoCount = 0;
}

// Does its work after something has set m_stageVideosChanged, and then redraws the whole display
// list, since planes may have appeared, moved or vanished.
void View::updateStageVideoPlanes()
{
    if (!m_stageVideosChanged || !m_displayList || m_remakingStageVideos)
        return;
    m_displayList->invalidateAll();
    if (!displayContext())
        updateDisplaySize(false);
    StageVideoSource* source = stageVideoSource();
    if (source && updateStageVideos()) {
        // Collected after updateStageVideos, which may have replaced the entries.
        std::vector<StageVideoEntry*> entries;
        for (int32_t i = 0; StageVideoEntry* entry = source->stageVideoEntry(i); ++i)
            entries.push_back(entry);
        m_videoPlanes.update(entries, displayContext(), m_hardwarePlanesDisabled,
                             deviceMatrix(m_displayList->stageMatrix()));
    } else {
        m_videoPlanes.clear(displayContext());
    }
    // Cleared after the update, which sets the flag itself on a remake, and before the
    // availability is sent, so that a change made during the sending is kept for the next call.
    m_stageVideosChanged = false;
    if (source)
        source->sendPendingStageVideoAvailability();
}

render::SRECT View::mapViewport(const double viewport[4], bool visible) const
{
    const MatrixD device = m_displayList ? deviceMatrix(m_displayList->stageMatrix()) : MatrixD();
    return mapStageVideoViewport(viewport, visible, device);
}

void View::detachPlane(int32_t position) { m_videoPlanes.detach(displayContext(), position); }

void View::forgetPlane(const VideoPlane* plane) { m_videoPlanes.forget(plane, displayContext()); }

StageVideoEntry* View::stageVideoAt(int32_t n) const
{
    StageVideoSource* source = stageVideoSource();
    return source && n >= 0 ? source->stageVideoEntry(n) : nullptr;
}

StageVideoEntry* View::findStageVideoFor(const SObject* node) const
{
    // The null test matters: an entry whose placement failed has a null node and would otherwise
    // match a null argument.
    for (int32_t i = 0; StageVideoEntry* entry = stageVideoAt(i); ++i)
        if (node && entry->node == node)
            return entry;
    return nullptr;
}

StageVideoEntry* View::findStageVideoForPlane(const VideoPlane* plane) const
{
    // As above, an entry without a plane must not match a null argument.
    for (int32_t i = 0; StageVideoEntry* entry = stageVideoAt(i); ++i)
        if (plane && entry->plane == plane)
            return entry;
    return nullptr;
}

// The context's own software plane is preferred; the plain one is the last resort, so the result
// is not null.
std::unique_ptr<VideoPlane> View::createSoftwareVideoPlane()
{
    if (!m_hardwarePlanesDisabled && displayContext()) {
        if (std::unique_ptr<VideoPlane> own = displayContext()->createSoftwareVideoPlane())
            return own;
    }
    return std::make_unique<SoftwareVideoPlane>();
}

// Tries the context's video plane, then falls through to the software planes, so an entry gets a
// plane even with hardware planes disabled.
std::unique_ptr<VideoPlane> View::createStageVideoPlane()
{
    if (!m_hardwarePlanesDisabled && displayContext()) {
        if (std::unique_ptr<VideoPlane> gpu = displayContext()->createVideoPlane())
            return gpu;
    }
    return createSoftwareVideoPlane();
}

void View::sendPendingStageVideoAvailability()
{
    if (StageVideoSource* source = stageVideoSource())
        source->sendPendingStageVideoAvailability();
}

// The composited plane is drawn by the display list, so a new picture shows only after its
// rectangle is invalidated. An empty destination is skipped.
void View::invalidateCompositedPlane()
{
    VideoPlane* plane = m_videoPlanes.compositedPlane();
    if (!plane || !plane->dirty() || !m_displayList)
        return;
    const render::SRECT& r = plane->destination();
    if (r.xmax > r.xmin && r.ymax > r.ymin)
        m_displayList->invalidateRect(r);
}

} // namespace coreplayer
