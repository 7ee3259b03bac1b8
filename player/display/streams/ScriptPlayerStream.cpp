/*
 * Drives one movie's loader from stream reports, guarded by a small state machine. bind() enters
 * Loading, the only state in which data, progress and end reports reach the movie; complete() or
 * failed() leaves it, and start() returns to Idle. RootMovieStreams binds the root movie when a
 * level 0 stream asks for it.
 */
#include "player/display/streams/ScriptPlayerStream.h"

#include "player/core/streams/URLStream.h"
#include "player/display/runner/ScriptPlayer.h"

#include <algorithm>
#include <limits>

namespace coreplayer {

namespace {

// A negative length gives 0, and 3000000000 gives 2147483647.
int32_t clampedLength(int64_t length)
{
    return int32_t(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max()));
}

}

ScriptPlayerStream::ScriptPlayerStream(ScriptPlayer& movie)
    : m_movie(movie)
{
}

void ScriptPlayerStream::bind(URLStream& stream) { bind(stream.url.url()); }

void ScriptPlayerStream::bind(const std::string& url)
{
    // Idle means nothing was bound since construction or the last start(), so there is no movie to
    // unload.
    if (m_state != State::Idle)
        m_movie.resetMovie();
    m_state = State::Loading;
    m_context = nullptr;
    m_movie.setUrl(url);
}

void ScriptPlayerStream::setSecurityContext(SecurityContext* context)
{
    m_context = context;
    // A context the movie already has stays; only m_context follows the new one.
    if (!m_movie.movieSecurityContext())
        m_movie.setMovieSecurityContext(context, m_movie.securityContextRunsVm());
}

void ScriptPlayerStream::setURL(const std::string& url) { m_movie.setUrl(url); }

void ScriptPlayerStream::parseHeader()
{
    // The header is parsed as the pieces arrive; the open step only opens.
    m_movie.onOpen();
}

void ScriptPlayerStream::streamData(const uint8_t* bytes, size_t length)
{
    // The loader takes pieces of at most 2^31 - 1 bytes.
    while (m_state == State::Loading && length > 0) {
        // 3000000000 bytes go as 2147483647 and then 852516353; the state is tested again before
        // each piece.
        const int32_t piece = int32_t(std::min<size_t>(length, size_t(std::numeric_limits<int32_t>::max())));
        m_movie.pushData(bytes, piece);
        bytes += piece;
        length -= size_t(piece);
    }
}

void ScriptPlayerStream::progress(int64_t, int64_t total, bool)
{
    // The stream's total arrives with its first progress report.
    if (m_state == State::Loading && total > 0 && m_movie.bytesTotal() != clampedLength(total))
        m_movie.setBytesTotal(clampedLength(total));
}

void ScriptPlayerStream::complete(int contentVersion)
{
    // Only the first end report counts: a later complete() or failed() finds the state changed and
    // does nothing.
    if (m_state != State::Loading)
        return;
    m_movie.streamComplete(true, contentVersion);
    m_state = State::Complete;
}

void ScriptPlayerStream::failed(int contentVersion)
{
    if (m_state != State::Loading)
        return;
    m_movie.streamComplete(false, contentVersion);
    m_state = State::Failed;
}

void ScriptPlayerStream::start(int)
{
    if (m_state != State::Idle)
        m_movie.resetMovie();
    // Idle keeps the next bind() from resetting the movie a second time.
    m_state = State::Idle;
}

StreamMovie* RootMovieStreams::movieForStream(URLStream& stream)
{
    if (stream.target.kind != LoadTarget::Kind::Level || stream.target.level != 0)
        return nullptr;
    // Asking for the movie already binds it, which unloads an earlier one.
    m_root.bind(stream);
    return &m_root;
}

} // namespace coreplayer
