// The movie's timeline half: construction and teardown, the bytes a test
// or the loader attaches, frames loaded, relatives and characters.

#include "player/display/runner/ScriptPlayer.h"

#include "base/vmpi/VMPIAlloc.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/core/movie/RootMovie.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/ScriptPlayerHandle.h"
#include "player/display/runner/TimelineHost.h"
#include "player/loading/container/QvxContainerReader.h"
#include "player/loading/synthetic/SoundMovies.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

namespace {

// Keeps one movie's loaded state in step with the bytes that have arrived. attachMovieBytes copies
// the bytes into the timeline's parser, and readHeaderAndCount parses the header once and passes
// the amount on to setAvailable. That walks the tags with a parser of its own, resuming at
// m_countedTo, and raises m_framesLoaded, from which lastLoadedFrame derives the timeline's limit.
// Parent and child links are plain pointers without ownership, so both sides are updated together
// and the destructor unhooks them.
constexpr int32_t kFileHeaderBytes = 8;
constexpr int32_t kShowFrame = 1;

}

ScriptPlayer::ScriptPlayer(TimelineHost& host)
    : SpriteThread(host)
{
    attachMovie(this, false);
    m_id = host.addMovie(this);
}

ScriptPlayer::~ScriptPlayer()
{
    // The nodes go before the characters they show.
    releaseRootNode();
    // Other holders may keep the record after the movie is gone, so the pointer is cleared before
    // the movie's own reference is released.
    if (m_handleRecord) {
        m_handleRecord->m_movie = nullptr;
        m_handleRecord->release();
    }
    seams().movieUnloaded(*this);
    if (ScriptPlayer* parent = parentMovie())
        parent->removeChildMovie(this);
    // Sets the parent directly, because removeChildMovie would erase from m_children while this
    // loop walks it.
    for (ScriptPlayer* child : m_children)
        child->setParentMovie(nullptr);
    if (m_importCounted)
        host().importEnded();
    host().removeMovie(this);
}

bool ScriptPlayer::isImageMovie() const
{
    switch (m_contentKind) {
    case ContentKind::Jpeg:
    case ContentKind::Png:
    case ContentKind::Gif:
    case ContentKind::JpegXr:
    case ContentKind::Qtf:
        return true;
    default:
        return false;
    }
}

bool ScriptPlayer::attachMovieBytes(const uint8_t* movie, int32_t length, int32_t available)
{
    // The length test comes first: it guarantees that the signature and the version byte read
    // below lie inside the buffer.
    if (!movie || length < kFileHeaderBytes || std::memcmp(movie, "XVQ", 3) != 0)
        return false;
    auto* copy = static_cast<uint8_t*>(VMPI_alloc(size_t(length)));
    std::memcpy(copy, movie, size_t(length));
    parser().attachOwned(copy, length);
    m_totalLength = length;
    m_version = movie[3];
    m_contentKind = ContentKind::Movie;
    m_headerRead = true;
    available = std::clamp(available, 0, length);
    readHeaderAndCount(available);
    if (!m_headerParsed) {
        parser().setPosition(0);
        return false;
    }
    return true;
}

void ScriptPlayer::readHeaderAndCount(int32_t available)
{
    if (!m_headerParsed) {
        parser().setPosition(kFileHeaderBytes);
        // An incomplete header leaves m_headerParsed false and counts nothing, so a later call
        // starts again right after the file header.
        if (!parseMovieHeader(parser(), available, m_header))
            return;
        m_headerParsed = true;
        setFirstTagPos(m_header.firstTagPosition);
        setFrameCount(m_header.frameCount);
        setFileOffsetBase(0);
        m_countedTo = m_header.firstTagPosition;
        m_framesLoaded = 0;
        // Only the root movie sets the player-wide frame rate, version and stage size.
        if (isRootMovie() && player()) {
            RootMovie& root = rootMovieRecordOf(*player());
            root.frameRate = m_header.framesPerSecond();
            root.version = m_version;
            int32_t width = 0, height = 0;
            getFrameSize(width, height);
            root.width = width;
            root.height = height;
        }
    }
    setAvailable(available);
}

void ScriptPlayer::setAvailable(int32_t available)
{
    // A total of -1 means no length is known yet, so there is nothing to clamp against.
    if (m_totalLength < 0)
        return;
    available = std::clamp(available, 0, m_totalLength);
    setDataLength(available);
    // Complete ShowFrame tags of the main timeline count as loaded frames.
    StreamParser counter;
    counter.attachShared(parser(), m_countedTo, available);
    for (;;) {
        const int32_t code = counter.getTag(available);
        // Counting a streamed load aborts on a corrupt tag header; a movie
        // attached from memory leaves that to the timeline's own tag loop.
        if (code == -2 && m_container)
            abortContent();
        if (code < 0)
            break;
        counter.setPosition(counter.end());
        // Moves only past an accepted tag. The next call resumes at the tag that stopped this one,
        // and no frame is counted twice.
        m_countedTo = counter.position();
        if (code == kShowFrame) {
            ++m_framesLoaded;
            handleClipEvent(kDataClipEvent);
        }
    }
    // While m_growingBytes is set, m_totalLength is the buffer's room and not the movie's end, so
    // reaching it does not mean everything has arrived.
    m_fullyLoaded = available >= m_totalLength && !m_growingBytes;
    // A stopped timeline that asked for frames not loaded then goes there now.
    if (hasFlag(kWaitingForFrames)) {
        // Cleared before the jump, so a wait set again during gotoFrame is kept. A playing
        // timeline just drops the request.
        clearFlag(kWaitingForFrames);
        if (!playing())
            gotoFrame(pendingGotoFrame());
    }
}

int32_t ScriptPlayer::lastLoadedFrame() const
{
    // Complete data lets the timeline read every frame its tags hold, up to
    // the End tag and past the header's count.
    if (m_fullyLoaded)
        return kAllFramesLoaded;
    // Turns a count into a 0-based index: 3 loaded frames give 2, and none gives -1.
    return m_framesLoaded - 1;
}

bool ScriptPlayer::isRootMovie() const { return host().rootMovie() == this; }

ScriptPlayerHandle* ScriptPlayer::getHandle()
{
    if (!m_handleRecord)
        m_handleRecord = new ScriptPlayerHandle(this);
    // The reference count is not raised here; a caller that keeps the record must call
    // addReference.
    return m_handleRecord;
}

bool ScriptPlayer::getFrameSize(int32_t& width, int32_t& height) const
{
    if (m_status != QvxLoadStatus::Ok || !m_headerParsed)
        return false;
    // Integer division drops the remainder: a span of 11000 gives 550, and so does 11019. On
    // failure the arguments keep the caller's values.
    width = (m_header.frame.xmax - m_header.frame.xmin) / 20;
    height = (m_header.frame.ymax - m_header.frame.ymin) / 20;
    return true;
}

void ScriptPlayer::setDebugId(const uint8_t* id16)
{
    std::memcpy(m_debugId, id16, sizeof m_debugId);
    m_hasDebugId = true;
}

void ScriptPlayer::removeCharacter(uint16_t id, bool free) { m_dictionary.remove(id, free, player()); }

void ScriptPlayer::addChildMovie(ScriptPlayer* child)
{
    if (!child || child == this || std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return;
    // Must run before the new link is made, since removeChildMovie sets the child's parent to
    // null.
    if (ScriptPlayer* old = child->parentMovie())
        old->removeChildMovie(child);
    m_children.push_back(child);
    child->setParentMovie(this);
}

void ScriptPlayer::removeChildMovie(ScriptPlayer* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    child->setParentMovie(nullptr);
}

} // namespace coreplayer
