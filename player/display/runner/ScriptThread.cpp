// A timeline's life: construction, reset, what it is attached to, the
// display code's operations, and its death.

#include "player/display/runner/ScriptThread.h"

#include "gc/roots/GCRoot.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/ExternalHost.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/LifeGuard.h"
#include "player/display/runner/SceneData.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/timeline/TimelineRegistry.h"

namespace coreplayer {

namespace {

// Carries a timeline from its registration with the player to its teardown, and looks after the
// root node it may hold. The destructor tells observers first, then cuts the registry, callbacks
// and weak handle, and releases the root node last. Notices to the surroundings go through
// seams(), which falls back to defaults once the host is gone. Questions about content are passed
// to m_movie and get a neutral answer while there is none.
TimelineRegistry* registryOf(CorePlayer* player) { return player ? player->displayTree().timelines : nullptr; }

}

ScriptThread::ScriptThread(TimelineHost& host)
    : m_host(host)
    , m_player(host.player())
{
    // Set before reset(), which changes only single bits and leaves this one standing.
    m_flags = kRestarted;
    reset();
    if (TimelineRegistry* registry = registryOf(m_player))
        registry->registerTimeline(this);
    if (m_player)
        m_parser.attachCollector(m_player->gc());
}

ScriptThread::~ScriptThread()
{
    // Lets an operation still running on this timeline learn that it was destroyed underneath it.
    if (m_deathFlag)
        *m_deathFlag = true;
    seams().stopStreamSound(*this);
    detachStreamSound();
    for (TimelineObserver* observer : m_observers) {
        if (observer)
            observer->timelineDying(*this);
    }
    if (TimelineRegistry* registry = registryOf(m_player))
        registry->forgetTimeline(this);
    dropExternalCallbacks();
    // Holders may keep the handle longer than the timeline lives, so its pointer is cleared rather
    // than left dangling.
    if (m_handle)
        m_handle->timeline = nullptr;
    releaseRootNode();
}

void ScriptThread::dropExternalCallbacks()
{
    // The registry is the root player's, as long as it is a platform player
    // (during its own destruction it no longer is, and its registry is gone).
    auto* root = m_player ? dynamic_cast<CTPlayer*>(rootPlayerOf(*m_player)) : nullptr;
    ExternalCallbackRegistry* callbacks = root ? root->existingExternalCallbacks() : nullptr;
    // With no callback active or replaced there is nothing to remove, and the VM core is not
    // needed.
    if (!callbacks || (callbacks->activeCount() == 0 && callbacks->replacedCount() == 0))
        return;
    PlayerOxmCore* core = m_player->oxmCore();
    callbacks->removeFor(this, core && core->currentCompatibilityFlags().has(0x400));
}

namespace {

// Takes 'node' out of the tree and releases it with its subtree, quietly.
void releaseQuietly(SObject* node)
{
    // A node that was released before is left alone, so releasing twice does nothing.
    if (node->released())
        return;
    DisplayList::invalidateSubtree(node);
    if (DisplayList* list = node->getDisplayList()) {
        // The subtree is counted while it is still whole, and its totals are taken off the list
        // before the node is unlinked and its children deleted.
        int32_t a = 0, b = 0;
        node->countSubtree(a, b);
        list->addSubtreeTotals(-a, -b);
    }
    if (SObject* parent = node->parent())
        parent->unlinkChild(node);
    DisplayList::relinkSubtree(node, nullptr);
    node->deleteChildren(nullptr, false);
    node->setParent(nullptr);
    node->release();
}

} // namespace

void ScriptThread::releaseRootNode()
{
    SObject* node = m_rootHold.node;
    if (!node)
        return;
    SObject* lifted = m_rootHold.lifted;
    // The hold is emptied before anything is released, so a nested call finds no node and returns.
    m_rootHold = RootHold();
    clearFlag(kOwnsRootNode);
    if (displayNode() == node)
        setDisplayNode(nullptr);
    // A lifted bitmap sits under the root's former parent and no longer below the root, so it
    // needs a release of its own.
    if (lifted)
        releaseQuietly(lifted);
    releaseQuietly(node);
    m_rootRoot.reset();
}

SObject* ScriptThread::liftImageContent()
{
    SObject* root = displayNode();
    // A second call answers the bitmap lifted before. Without one, this answers null for a root
    // the timeline does not hold or a movie that is not an image.
    if (m_rootHold.lifted || !root || root != m_rootHold.node || !m_movie || !m_movie->isImageMovie())
        return m_rootHold.lifted;
    SObject* parent = root->parent();
    SObject* shown = root->firstChild();
    if (!parent || parent != m_rootParent || !shown || shown->characterType() != kCharBitmapNode)
        return nullptr;
    // Counts the siblings before the root: if the root is the third child the index is 2, and the
    // bitmap takes that place.
    int32_t index = 0;
    for (SObject* c = parent->firstChild(); c && c != root; c = c->nextSibling())
        ++index;
    // The parent is checked again after the move; if the bitmap did not end up there, the root
    // stays where it is.
    if (shown->addToParentAt(parent, index, true) != TreeEdit::kDone || shown->parent() != parent)
        return nullptr;
    // Stored in the memory the collector's root covers, so the bitmap stays reachable from here.
    m_rootHold.lifted = shown;
    // Quietly: the root was never the content.
    (void)DisplayList::removeChildNode(m_player, root, false);
    return shown;
}

void ScriptThread::holdRootNode(SObject* node)
{
    m_rootHold.node = node;
    // One collector root covers the whole hold, both the node and the lifted bitmap. It is made
    // again after releaseRootNode has dropped it.
    if (!m_rootRoot && m_player && m_player->gc())
        m_rootRoot = std::make_unique<KKgc::GCRoot>(m_player->gc(), &m_rootHold, sizeof m_rootHold);
    setFlag(kOwnsRootNode);
}

void ScriptThread::reset()
{
    // Stands before frame 0, so no frame counts as entered yet.
    m_currentFrame = -1;
    m_currentLabel = nullptr;
    clearFlag(kEnded | kSkipAdvance | kCatchingUp);
    m_dataLength = 0;
    m_parser.attach(nullptr, 0, 0);
    m_frameCount = 0;
    m_seekResult = Result::Done;
    m_pendingBytecodeTag = -1;
    m_handedTags.clear();
    setFlag(kLoop | kPlaying | kPlayingCompanion);
}

TimelineSeams& ScriptThread::seams() const
{
    static TimelineSeams defaults;
    // Once the host is gone m_host refers to a dead object, so it must not be touched; the shared
    // defaults answer instead.
    return m_hostGone ? defaults : m_host.seams();
}

void ScriptThread::streamSoundTransformChanged() { seams().soundTransformChanged(*this); }

// True for every timeline of a closing or aborted player, but for an aborted extension library
// only in timelines of that movie.
bool ScriptThread::closing() const
{
    return (m_player && (m_player->isClosing() || m_player->contentAborted())) || (m_movie && m_movie->libraryAborted());
}

void ScriptThread::abortContent() const
{
    // A broken extension library ends only itself: the application's
    // content plays on without it.
    if (m_movie && m_movie->isExtensionLibrary()) {
        m_movie->abortLibrary();
        return;
    }
    if (m_player)
        m_player->setContentAborted();
}

legacy::ClipScriptObject* ScriptThread::attachMovie(ScriptPlayer* movie, bool create)
{
    m_movie = movie;
    // A movie is itself a timeline, so comparing addresses tells its main timeline from its
    // sprites.
    m_mainTimeline = movie && static_cast<ScriptThread*>(movie) == this;
    if (create && !clipObject())
        seams().makeClipObject(*this);
    return clipObject();
}

legacy::ClipScriptObject* ScriptThread::attachDisplayList(DisplayList* list, bool create)
{
    // The base class is named explicitly: the override with one argument calls this method, and
    // going through it would recurse without end.
    if (list != displayList())
        NodeTimeline::attachDisplayList(list);
    if (create && !clipObject())
        seams().makeClipObject(*this);
    return clipObject();
}

// The tags are read from the movie's own buffer, so the movie must be attached first. The data
// length holds the end position and not a size: a span from 100 to 180 stores 180.
void ScriptThread::attachSpan(int32_t start, int32_t end, int32_t frames)
{
    if (m_movie)
        m_parser.attachShared(m_movie->parser(), start, end);
    m_firstTagPos = start;
    m_dataLength = end;
    m_fileOffsetBase = m_movie ? m_movie->fileOffsetBase() : 0;
    m_frameCount = frames;
}

std::shared_ptr<TimelineHandle> ScriptThread::handle()
{
    // Made on first request and then shared, so the destructor has a single handle to clear.
    if (!m_handle)
        m_handle = std::make_shared<TimelineHandle>(TimelineHandle { this });
    return m_handle;
}

std::array<ActionList, 4>& ScriptThread::ensureImportLists()
{
    if (!m_importLists)
        m_importLists = std::make_unique<std::array<ActionList, 4>>();
    return *m_importLists;
}

// ---- NodeTimeline ----

int32_t ScriptThread::movieVersion() const { return m_movie ? m_movie->version() : 0; }

bool ScriptThread::isTv3Content() const { return m_movie && m_movie->runsVmCode(); }

TimelineRegistry* ScriptThread::timelineRegistry() const { return registryOf(m_player); }

void ScriptThread::frameConstructed() { seams().frameConstructed(*this); }

const void* ScriptThread::securityContext() const { return m_movie ? m_movie->movieSecurityContext() : nullptr; }

// A sprite has no dictionary of its own; ids are looked up in its movie's, and without a movie
// nothing is found.
SCharacter* ScriptThread::findCharacter(uint16_t id) const { return m_movie ? m_movie->dictionary().find(id) : nullptr; }

} // namespace coreplayer
