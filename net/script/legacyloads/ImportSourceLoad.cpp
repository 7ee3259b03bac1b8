/*
 * Sets up a movie on a private display list, lets a bound URL stream feed it, and moves it to its
 * first frame once that frame has arrived.
 */
#include "net/script/legacyloads/ImportSourceLoad.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/streams/ScriptPlayerStream.h"

namespace coreplayer {

ImportSourceLoad::ImportSourceLoad(TimelineHost& host, CorePlayer& player, std::string url, SecurityContext* context)
    : m_url(std::move(url))
    , m_context(context)
    , m_list(std::make_unique<DisplayList>(&player, player.gc()))
    , m_movie(std::make_unique<ScriptPlayer>(host))
{
    m_movie->setLoader(this);
    m_movie->attachDisplayList(m_list.get(), false);
    m_stream = std::make_unique<ScriptPlayerStream>(*m_movie);
}

ImportSourceLoad::~ImportSourceLoad()
{
    // The movie's nodes live in the list: the movie goes first.
    m_stream.reset();
    m_movie.reset();
    m_list.reset();
}

void ImportSourceLoad::bind(URLStream& stream) { m_stream->bind(stream); }

void ImportSourceLoad::start()
{
    ScriptPlayer& movie = *m_movie;
    // Runs for each report of bytes and again at completion. A call that comes too early leaves
    // m_started false, so a later one can try again.
    if (m_started || !firstFrameArrived(movie))
        return;
    m_started = true;
    movie.seekFrame(0, false);
}

} // namespace coreplayer
