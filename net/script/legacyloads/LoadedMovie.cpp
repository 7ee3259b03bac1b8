/*
 * Keeps one slot of the display tree filled with a succession of movies, each built afresh
 * together with its stream. Loading, unloading and showing an empty movie all begin in makeMovie,
 * so the listener and flags of the load before do not carry over. Reports of bytes and of
 * completion both lead to takePlace, which swaps the new root in once per movie. onFirstFrame then
 * dresses that root as the replaced clip and makes the init pending until takePendingInit fetches
 * it.
 */
#include "net/script/legacyloads/LoadedMovie.h"

#include "gc/roots/GCRoot.h"
#include "net/script/legacyloads/ClipLoaderNatives.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/loading/synthetic/EmptyMovies.h"

namespace coreplayer {

LoadedMovie::LoadedMovie(TimelineHost& host, DisplayList* list, std::string target, Slot slot)
    : m_host(host)
    , m_list(list)
    , m_target(std::move(target))
    , m_slot(std::move(slot))
{
    // The root is registered on the address of m_slot.parent itself, so m_slot must stay in place
    // as long as the root exists. A level has no parent node and needs none.
    if (m_slot.parent && host.player() && host.player()->gc())
        m_parentRoot = std::make_unique<KKgc::GCRoot>(host.player()->gc(), &m_slot.parent, sizeof m_slot.parent);
    makeMovie();
}

LoadedMovie::~LoadedMovie()
{
    // The stream holds a reference to the movie and so goes first; the parent node stays rooted
    // until the movie is torn down.
    m_stream.reset();
    m_movie.reset();
    m_parentRoot.reset();
}

void LoadedMovie::makeMovie()
{
    m_stream.reset();
    m_movie.reset();
    m_movie = std::make_unique<ScriptPlayer>(m_host);
    m_movie->setLoader(this);
    m_movie->setRootParent(m_slot.parent);
    m_movie->attachDisplayList(m_list, false);
    m_movie->setDepth(m_slot.depth);
    // A movie in a clip is a child of the movie that holds the clip (its
    // exports and fonts are searched next).
    if (ScriptThread* holder = m_slot.parent ? LegacyClips::timelineOf(m_slot.parent) : nullptr; holder && holder->movie())
        holder->movie()->addChildMovie(m_movie.get());
    m_stream = std::make_unique<ScriptPlayerStream>(*m_movie);
    m_init.reset();
    m_initPending = false;
    m_placeTaken = false;
}

void LoadedMovie::beginLoad(URLStream& stream, std::unique_ptr<ClipLoaderListener> init)
{
    // This must precede the assignment of m_init, because makeMovie clears it and the new listener
    // would be lost.
    makeMovie();
    m_stream->bind(stream);
    m_init = std::move(init);
}

void LoadedMovie::unload() { makeMovie(); }

void LoadedMovie::showEmpty(const void* context, int32_t version)
{
    makeMovie();
    // Nothing is fetched here: the generated bytes are pushed straight into the movie, with the
    // total set before the open step and the completion reported last.
    const std::vector<uint8_t> bytes = writeEmptyMovie(version);
    ScriptPlayer& movie = *m_movie;
    movie.setMovieSecurityContext(context, false);
    movie.setBytesTotal(int32_t(bytes.size()));
    movie.onOpen();
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    movie.streamComplete(true, version);
}

std::unique_ptr<ClipLoaderListener> LoadedMovie::takePendingInit()
{
    // A listener may be held but not yet pending, while its movie's first frame is awaited. Taking
    // it clears the flag, so a second call gives null.
    if (!m_initPending)
        return nullptr;
    m_initPending = false;
    return std::move(m_init);
}

void LoadedMovie::addBytesLoaded(int32_t) { takePlace(); }

void LoadedMovie::onComplete() { takePlace(); }

void LoadedMovie::takePlace()
{
    ScriptPlayer& movie = *m_movie;
    // Reports keep coming after the first frame. Without the flag a later one would remove
    // whatever is at the slot's depth, by then the new root, and seek to frame 0 again.
    if (m_placeTaken || !firstFrameArrived(movie))
        return;
    // Set before the removal and the seek, so that a report made from within either returns at
    // once.
    m_placeTaken = true;
    if (!isLevel())
        DisplayList::removeObject(m_host.player(), m_slot.parent, m_slot.depth);
    // The root is shown at once, as the root movie's is when it starts.
    movie.seekFrame(0, false);
}

void LoadedMovie::onFirstFrame(ScriptPlayer& movie)
{
    // A movie other than the slot's current one must neither rename the root nor make the current
    // load's init pending.
    if (&movie != m_movie.get())
        return;
    // The root takes the place of the clip it replaced, as a clip: paths
    // name it and pass through it.
    if (SObject* root = movie.displayNode(); root && !isLevel()) {
        // The same character is set again after its kind changes, and the node's ownership flag is
        // passed on as it was.
        if (SCharacter* character = root->character(); character && character->kind == kCharStageRoot) {
            character->kind = kCharSprite;
            root->setCharacter(character, (root->flags() & SObject::kOwnsCharacter) != 0);
        }
        root->setName(m_slot.name);
        if (m_slot.hasMatrix)
            root->setMatrix(m_slot.matrix);
    }
    m_initPending = m_init != nullptr;
}

} // namespace coreplayer
