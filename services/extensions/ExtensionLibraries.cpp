// The hidden library movies of the extensions (ExtensionLibraries.h).

#include "services/extensions/ExtensionLibraries.h"

#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/timeline/TimelineRegistry.h"

namespace services {

ExtensionLibraries::ExtensionLibraries(coreplayer::CorePlayer& player)
    : m_player(player), m_host(dynamic_cast<coreplayer::TimelineHost*>(displayTreeOf(player).timelineFactory))
{
    if (m_host)
        m_host->addMovieOwner(this);
}

ExtensionLibraries::~ExtensionLibraries()
{
    release();
    if (m_host)
        m_host->removeMovieOwner(this);
}

void ExtensionLibraries::hostClosing()
{
    release();
    m_host = nullptr;
}

void ExtensionLibraries::release()
{
    // The latest first; each movie before the list it was attached to.
    while (!m_libraries.empty()) {
        m_libraries.back().movie.reset();
        m_libraries.pop_back();
    }
}

std::vector<const coreplayer::ScriptPlayer*> ExtensionLibraries::movies() const
{
    std::vector<const coreplayer::ScriptPlayer*> movies;
    for (const Library& library : m_libraries)
        movies.push_back(library.movie.get());
    return movies;
}

bool ExtensionLibraries::play(const std::string& id, const std::vector<uint8_t>& bytes)
{
    if (!m_host)
        return false;
    Library library;
    library.list = std::make_unique<coreplayer::DisplayList>(&m_player, gcOf(m_player));
    if (!library.list->root())
        return false;
    library.movie = std::make_unique<coreplayer::ScriptPlayer>(*m_host);
    coreplayer::ScriptPlayer& movie = *library.movie;
    movie.setExtensionLibrary(true);
    movie.setUrl("app:/" + id);
    movie.attachDisplayList(library.list.get(), true);
    // The whole file in one piece: the movie's first frame, with the blocks
    // that define the library's classes, runs as it arrives.
    const int32_t length = int32_t(bytes.size());
    movie.setBytesTotal(length);
    movie.onOpen();
    movie.pushData(bytes.data(), length);
    movie.streamComplete(true, movie.version());
    // The application's context: every extension library's URL lies under
    // the application root.
    securityOf(m_player).securityContexts().applicationContext().hasExtensions = true;
    // Nothing of the movie plays on: the frame step never advances it, and
    // its list is never drawn.
    if (coreplayer::TimelineRegistry* timelines = displayTreeOf(m_player).timelines)
        timelines->forgetTimeline(&movie);
    m_libraries.push_back(std::move(library));
    return true;
}

} // namespace services
