// The movie's loading half after each piece: the start decision of the
// root movie, the load event of the others, the end of the load, the hold
// the network layer may ask for, and unload.

#include "player/display/runner/ScriptPlayer.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/loading/container/QvxContainerReader.h"
#include "player/loading/synthetic/SoundMovies.h"

#include <cctype>
#include <string_view>

namespace coreplayer {

// Decides after each piece whether a movie may start or report its load, and closes or undoes the
// load. advanceLoading takes one of two paths: roots, loads into the root, window roots and
// extension libraries go through readyToStart, the others get a load event once a frame is there.
// streamComplete flushes what is still held, runs advanceLoading a last time and then informs the
// loader. hold postpones a successful end until resumeHeld replays the kept bytes, and resetMovie
// clears the state for another load.
bool ScriptPlayer::readyToStart()
{
    if (m_container && m_container->textCheckUndecided())
        return false;
    if (m_container && m_container->compressedBody()) {
        // For a compressed body one counted frame, or the complete data, is enough; the result of
        // the seek is not consulted.
        if (m_framesLoaded < 1 && !m_fullyLoaded)
            return false;
        seekFrame(0, false);
        return true;
    }
    // The seek comes first in the condition, so frame 0 is sought even when the movie is fully
    // loaded.
    return seekFrame(0, false) == Result::Done || m_fullyLoaded;
}

void ScriptPlayer::advanceLoading()
{
    const bool root = isRootMovie();
    if (root && !m_started) {
        if (checkMimeType()) {
            abortContent();
            return;
        }
    }
    if (root || (m_loadFlags & kLoadIntoRoot) || m_windowRoot || m_extensionLibrary) {
        if (m_started || !m_headerRead)
            return;
        const bool ready = readyToStart();
        // Checked again because the seek in readyToStart may have led to the movie closing.
        if (closing())
            return;
        // A window root gets only its layout here, even when ready, and m_started stays false.
        if (!ready || m_windowRoot) {
            seams().movieLayoutOnly(*this);
            return;
        }
        // Set before the notifications, so a nested advanceLoading returns early instead of
        // starting the movie twice.
        m_started = true;
        if (root && player())
            setMovieStarted(*player(), true);
        seams().movieStarted(*this);
        return;
    }
    if (hasFlag(kNoLoadEvent) || m_loadEventSent || !m_headerRead)
        return;
    if (m_framesLoaded == 0 && !m_fullyLoaded)
        return;
    m_loadEventSent = true;
    handleClipEvent(kLoadClipEvent);
}

void ScriptPlayer::streamComplete(bool success, int32_t variablesVersion)
{
    (void)variablesVersion;   // variable loads into objects come with the legacy engine
    // Only a successful end waits for the hold to be lifted; a failure, or a movie that is
    // closing, goes on at once.
    if (m_holdMode && success && !closing()) {
        m_completionPending = true;
        return;
    }
    if (success && !m_sniffed.empty())
        finishSniffedData();
    if (success && m_mp3Stream && m_mp3Stream->headerWritten()) {
        // The streamed sound's movie ends with an End tag.
        static constexpr uint8_t kEndTag[2] = {0, 0};
        bool stop = false;
        streamData(kEndTag, 2, stop, true);
        m_mp3Stream->loadEnded();
        // The movie is all there: it ends where its bytes do.
        if (m_growingBytes) {
            // Cleared before setAvailable, which never reports a growing buffer as fully loaded.
            // With room for 65536 bytes and 5000 arrived, the total becomes 5000 and the movie
            // counts as complete.
            m_growingBytes = nullptr;
            m_totalLength = dataLength();
            setAvailable(m_totalLength);
        }
    }
    if (m_container) {
        // Read before complete(), so it tells whether the check was still open when the data
        // ended.
        const bool undecided = m_container->textCheckUndecided();
        m_container->complete();
        if (undecided) {
            abortContent();
            return;
        }
    }
    if (success) {
        // A streamed sound's frames play at the pace of its sound instead.
        if (m_soundLoad && !m_streamedMp3)
            runToFrame(frameCount());
        else
            handleClipEvent(kDataClipEvent);
        advanceLoading();
        // Covers movies for which advanceLoading sent no event, such as a root; m_loadEventSent
        // keeps it to one per load.
        if (!m_loadEventSent && !hasFlag(kNoLoadEvent)) {
            m_loadEventSent = true;
            handleClipEvent(kLoadClipEvent);
        }
        m_complete = true;
    }
    if (closing())
        return;
    if (m_loader) {
        if (!success) {
            // The error depends on whether the load had opened before it failed.
            m_loader->failWithIOError(m_opened ? kLoadNeverCompleted : kURLNotFound);
        } else {
            m_loader->onComplete();
            const ScriptPlayer* rootMovie = host().rootMovie();
            // An unknown type is reported in addition to onComplete, not in place of it.
            if (m_contentKind == ContentKind::Unknown || (rootMovie && versions::unreadHeaderIsUnknownType(rootMovie->version()) && !m_headerRead))
                m_loader->failWithIOError(kUnknownContentType);
        }
    }
    seams().movieLoadEnded(*this, success);
}

void ScriptPlayer::hold(int32_t mode)
{
    m_holdMode = mode;
    m_pending.clear();
    m_completionPending = false;
}

void ScriptPlayer::resumeHeld(bool granted)
{
    const int32_t version = m_version;
    // Must be cleared before the calls below, or streamComplete would postpone the successful end
    // again.
    m_holdMode = 0;
    if (m_complete)
        return;
    if (!granted) {
        streamComplete(false, version);
        return;
    }
    std::vector<uint8_t> pending;
    // The bytes move to a local vector, so m_pending is already empty while pushData reads them.
    pending.swap(m_pending);
    pushData(pending.data(), int32_t(pending.size()), true);
    // The postponed end comes after the held bytes, so the movie has them all when it completes.
    if (m_completionPending) {
        m_completionPending = false;
        streamComplete(true, version);
    }
}

void ScriptPlayer::releaseMovieData()
{
    releaseRootNode();
    // Tests m_runsVmCode, so resetMovie must call this before it clears that flag.
    if (!m_runsVmCode)
        m_dictionary.clear();
    m_container.reset();
}

void ScriptPlayer::resetMovie()
{
    if (!m_complete)
        seams().cancelStreams(*this);
    releaseMovieData();
    seams().movieUnloaded(*this);
    // The timeline rewinds and lets go of the movie buffer.
    reset();
    setFirstTagPos(0);
    m_headerParsed = false;
    m_headerRead = false;
    m_header = MovieHeader();
    m_fileAttributes = 0;
    m_attributesDone = false;
    // Back to -1, which makes setAvailable ignore calls until a new length is known.
    m_totalLength = -1;
    // Only the pointer is dropped; the parser owns the buffer.
    m_growingBytes = nullptr;
    m_framesLoaded = 0;
    m_fullyLoaded = false;
    m_countedTo = 0;
    m_version = 0;
    m_runsVmCode = false;
    m_status = QvxLoadStatus::Ok;
    m_contentKind = ContentKind::Unknown;
    m_bytesReceived = 0;
    m_bytesTotal = 0;
    m_sniffed.clear();
    m_mp3Stream.reset();
    m_mp3ScanFrom = 0;
    m_responseHeaders.clear();
    m_parameters.clear();
    m_pending.clear();
    m_holdMode = 0;
    m_completionPending = false;
    m_opened = m_complete = m_loadEventSent = m_refused = m_started = false;
    m_initSent = false;
    // The URL, host variables, load flags and loader link are not cleared here and carry over to
    // the next load.
    m_importRefused = false;
}

} // namespace coreplayer
