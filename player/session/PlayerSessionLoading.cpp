// The session's loads: a movie's bytes pushed into the movie loader, or the
// root movie through the player's stream from the bundle, and why a loaded
// movie cannot play.

#include "player/core/requests/PlayerRequests.h"
#include "player/session/PlayerSession.h"
#include "player/core/security/PlayerSecurity.h"

#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/loading/container/LoadStatusText.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/session/SessionParts.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace coreplayer {

namespace {

// A web load's reports arrive from the loader thread, a large file's from a
// reader thread: the session waits for them in steps of 2 ms of real time,
// at most this many steps without a report (one minute).
constexpr int kNetworkWaits = 30000;

std::string errorText(int id, const std::string& what) { return what + " (Error #" + std::to_string(id) + ")"; }

} // namespace

void ReportingRootStream::parseHeader()
{
    say("load: open");
    ScriptPlayerStream::parseHeader();
}

void ReportingRootStream::progress(int64_t loaded, int64_t total, bool final)
{
    say("load: progress " + std::to_string(loaded) + "/" + std::to_string(total));
    ScriptPlayerStream::progress(loaded, total, final);
}

void ReportingRootStream::complete(int contentVersion)
{
    say("load: complete");
    ScriptPlayerStream::complete(contentVersion);
}

void ReportingRootStream::failed(int contentVersion)
{
    say("load: failed");
    ScriptPlayerStream::failed(contentVersion);
}

void ReportingRootStream::say(const std::string& line) const
{
    if (m_report)
        m_report(line);
}

void PlayerSession::loadBytes(const std::vector<uint8_t>& bytes, size_t piece, const std::function<void(int piece)>& afterPiece)
{
    ScriptPlayer& movie = *m_parts->movie;
    chainStreams(nullptr);
    // The bytes are the application's content, as a load through the player
    // would make them (a movie running VM code gets the VM's context when its
    // attributes are read).
    if (!movie.movieSecurityContext())
        movie.setMovieSecurityContext(m_options.host.rootContext ? m_options.host.rootContext : &m_player.security().securityContexts().applicationContext(), false);
    movie.setBytesTotal(int32_t(bytes.size()));
    movie.onOpen();
    if (piece == 0)
        piece = bytes.size();
    int n = 1;
    for (size_t at = 0; at < bytes.size(); at += piece, ++n) {
        movie.pushData(bytes.data() + at, int32_t(std::min(piece, bytes.size() - at)));
        if (afterPiece)
            afterPiece(n);
    }
    movie.streamComplete(true, movie.version());
}

void PlayerSession::chainStreams(StreamMovieFactory* last)
{
    Parts& p = *m_parts;
    // Data loads of legacy objects and remoting responses have receivers
    // of their own.
    StreamMovieFactory* first = last;
    if (p.legacyLoads) {
        p.legacyLoads->setNextStreams(first);
        first = &*p.legacyLoads;
    }
    if (p.netConnections) {
        p.netConnections->streams().setNextStreams(first);
        first = &p.netConnections->streams();
    }
    m_player.requests().setStreamMovieFactory(first);
}

std::string PlayerSession::loadThroughPlayer()
{
    Parts& p = *m_parts;
    p.stream.emplace(*p.movie, m_options.loadReport);
    p.streams.emplace(*p.stream);
    chainStreams(&*p.streams);
    LoaderContext loader { m_options.host.rootContext ? m_options.host.rootContext : &m_player.security().securityContexts().applicationContext(), 2 };
    // A stream that cannot start has reported its failure already.
    if (!m_player.requests().loadMovie(m_options.url, true, loader, false, nullptr) && p.stream->state() != ScriptPlayerStream::State::Failed)
        return "the stream did not start";
    // Inside this entry no message can shut the player down. Web loads and
    // large local files arrive from other threads.
    for (int waits = 0; p.stream->state() == ScriptPlayerStream::State::Loading && waits < kNetworkWaits;) {
        if (m_player.queuedAsyncMessages() == 0) {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        waits = 0;
        m_player.serviceAsyncMessages(m_player.asyncBudgetAfterTick());
    }
    const ScriptPlayer& movie = *p.movie;
    switch (p.stream->state()) {
    case ScriptPlayerStream::State::Idle:
    case ScriptPlayerStream::State::Loading:
        return "the load did not end";
    case ScriptPlayerStream::State::Failed:
        return "the stream failed";
    case ScriptPlayerStream::State::Complete:
        break;
    }
    // Unrecognised bytes reach the movie reader, which refuses them with a status.
    if (movie.contentKind() == ContentKind::Unknown)
        return "not a movie";
    if (movie.status() != QvxLoadStatus::Ok)
        return describeLoadStatus(movie.status());
    if (m_player.contentAborted())
        return "the content was aborted";
    if (movie.contentKind() != ContentKind::Movie || !movie.headerParsed())
        return "not a movie";
    if (!movie.started())
        return "the movie did not start";
    m_player.rootMovie().url = m_player.requests().rootResolution().url();
    return {};
}

std::string PlayerSession::playFailure(size_t fileBytes) const
{
    const ScriptPlayer& movie = *m_parts->movie;
    if (movie.status() == QvxLoadStatus::OutOfMemory)
        return errorText(kLoadNeverCompleted, describeLoadStatus(movie.status()));
    if (!movie.headerParsed() || movie.status() == QvxLoadStatus::InvalidHeader)
        return errorText(kUnknownContentType, "not a movie");
    if (movie.status() != QvxLoadStatus::Ok)
        return errorText(kLoadNeverCompleted, describeLoadStatus(movie.status()));
    if (movie.framesLoaded() < int32_t(movie.header().frameCount) || movie.bytesAvailable() < movie.totalLength())
        return errorText(kLoadNeverCompleted, std::to_string(movie.framesLoaded()) + " of " +
                                                   std::to_string(movie.header().frameCount) + " frames in " +
                                                   std::to_string(fileBytes) + " bytes");
    if (!movie.started())
        return errorText(kLoadNeverCompleted, "the movie did not start");
    return {};
}

} // namespace coreplayer
