// Exports and imports between movies: ExportAssets names characters in the
// movie's export table; ImportAssets and ImportAssets2 find or load the
// source movie and make the importer wait (holding its queued actions)
// until the source is ready and the names are bound.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TerminatedText.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <string>

namespace coreplayer {

namespace {

constexpr int32_t kImportAssets = 57;
constexpr int32_t kImportAssets2 = 71;

TimelineRegistry* registryOf(CorePlayer* player) { return player ? displayTreeOf(*player).timelines : nullptr; }

}

void ScriptThread::exportAssets()
{
    const uint16_t count = m_parser.getWord();
    for (uint32_t i = 0; i < count && !m_parser.underrun() && m_parser.position() < m_parser.end(); ++i) {
        const uint16_t id = m_parser.getWord();
        const char* name = readTerminatedText(m_parser);
        if (!name)
            break;
        if (MovieCharacter* c = m_movie->dictionary().entry(id))
            m_movie->dictionary().exportCharacter(c, name);
    }
}

void ScriptThread::importAssets(int32_t code)
{
    if (code == kImportAssets && !versions::readsImportAssets(m_movie->version()))
        return;
    // Imports nest only so deep.
    if (m_host.importsRunning() >= TimelineHost::kMaxNestedImports)
        return;
    // The source URL, when importing from it is allowed.
    const char* text = readTerminatedText(m_parser);
    if (!text || !*text)
        return;
    const std::string url(text);
    ScriptPlayer& movie = *m_movie;
    if (!seams().importAllowed(movie, url))
        return;
    movie.setImportList(m_parser.position(), m_parser.end());
    // The source: a movie already open at the URL, else a new load.
    int32_t source = ScriptPlayer::kNoImport;
    if (ScriptPlayer* found = seams().findMovieByUrl(movie, url)) {
        source = found->movieId();
        movie.setImportSourceId(source);
        movie.startImportWait();
        if (found->fullyLoaded() && !found->failed() && found->importReady())
            movie.resolveImports(*found);
    } else {
        bool load = true;
        if (code == kImportAssets2) {
            load = m_parser.getByte() != 0;
            if (load)
                m_parser.getByte();
        }
        if (load)
            source = seams().loadImportSource(movie, url);
        movie.setImportSourceId(source);
        if (source != ScriptPlayer::kNoImport)
            movie.startImportWait();
    }
    // While the source loads, this timeline's queued actions wait with the movie.
    if (movie.importSourceId() == ScriptPlayer::kNoImport)
        return;
    if (TimelineRegistry* registry = registryOf(m_player)) {
        std::array<ActionList, 4>& held = movie.ensureImportLists();
        for (int i = 0; i < TimelineRegistry::kQueues; ++i)
            registry->queues[i].moveTimelineEntries(this, held[size_t(i)]);
    }
}

// ---- The movie's side ----

MovieCharacter* ScriptPlayer::findExportedSymbol(std::string_view name) const
{
    // A chain of parents is short; the bound keeps a cycle finite.
    constexpr int32_t kMaxParents = 64;
    int32_t steps = 0;
    for (const ScriptPlayer* movie = this; movie && steps <= kMaxParents; movie = movie->parentMovie(), ++steps)
        if (MovieCharacter* found = movie->dictionary().exported(name, !versions::exportNamesIgnoreCase(movie->version())))
            return found;
    return nullptr;
}

void ScriptPlayer::startImportWait()
{
    if (!m_importCounted) {
        m_importCounted = true;
        host().importStarted();
    }
}

void ScriptPlayer::endImportWait()
{
    m_importSource = kNoImport;
    m_importCheckRunning = false;
    if (m_importCounted) {
        m_importCounted = false;
        host().importEnded();
    }
    // The held actions go back to the player's queues.
    TimelineRegistry* registry = registryOf(player());
    if (std::array<ActionList, 4>* held = importLists(); held && registry) {
        for (int i = 0; i < TimelineRegistry::kQueues; ++i) {
            ActionList& list = (*held)[size_t(i)];
            for (size_t e = 0; e < list.size(); ++e) {
                if (!list.at(e).isClear())
                    registry->queues[i].push(list.at(e));
            }
            list.clear();
        }
    }
}

bool ScriptPlayer::importReady()
{
    if (m_importSource == kNoImport)
        return true;
    if (m_importCheckRunning || m_checkingImport || m_importRefused)
        return false;
    ScriptPlayer* source = host().movieById(m_importSource);
    if (!source || !source->fullyLoaded())
        return false;
    // A chain of imports that comes back to this movie is not ready.
    m_checkingImport = true;
    const bool sourceReady = source == this || (!source->failed() && source->importReady());
    m_checkingImport = false;
    if (!sourceReady)
        return false;
    resolveImports(*source);
    if (isSoundLoad() && m_importSource == kNoImport)
        runToFrame(frameCount());
    return m_importSource == kNoImport;
}

void ScriptPlayer::resolveImports(ScriptPlayer& source)
{
    if (movieSecurityContext() && source.movieSecurityContext()) {
        if (versions::importAsksPermission(version())) {
            m_importCheckRunning = true;
            seams().checkImportPermission(*this, source);
            return;
        }
        if (versions::importAsksPermission(source.version())) {
            endImportWait();
            return;
        }
    }
    bindImports(source);
}

void ScriptPlayer::onImportPermission(ScriptPlayer& source, bool allowed)
{
    m_importCheckRunning = false;
    if (allowed)
        bindImports(source);
    else
        endImportWait();
}

void ScriptPlayer::bindImports(ScriptPlayer& source)
{
    // Characters do not cross between content of the two script engines:
    // the import stays pending (the held actions stay held), and is not
    // asked about again.
    if (m_runsVmCode != source.runsVmCode()) {
        m_importRefused = true;
        seams().importAcrossEngines(*this, source);
        return;
    }
    seams().bindImportedNames(*this, source);
    endImportWait();
}

} // namespace coreplayer
