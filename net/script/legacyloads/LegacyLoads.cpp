/*
 * Decides which object receives each stream of a player's legacy loads and owns those objects. A
 * load names its target in a request; when the stream comes up, movieForStream picks a receiver
 * from the stream's flags and target kind, and what it does not claim goes to the next factory.
 * Receivers, movie slots, import loads and sound loads sit in separate vectors of owned pointers,
 * while streams point at them unowned, so a stream is cancelled before the slot or sound it feeds
 * is freed. Script handlers can start or unload loads while one is running, so ended receivers and
 * unloaded sounds wait for a later sweep.
 */
#include "net/script/legacyloads/LegacyLoads.h"

#include "legacy/natives/NativeClassTable.h"
#include "net/script/legacyloads/ClipLoaderNatives.h"
#include "net/script/legacyloads/ImportSourceLoad.h"
#include "net/script/legacyloads/LegacyDataLoad.h"
#include "net/script/legacyloads/LegacyLoadObject.h"
#include "net/script/legacyloads/LegacySoundLoad.h"
#include "net/script/legacyloads/LoadedMovie.h"
#include "net/script/legacyloads/SpecialLoads.h"
#include "net/script/legacyloads/VariablesRequests.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/URLStream.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/streams/ScriptPlayerStream.h"

#include <algorithm>
#include <memory>
#include <string>

namespace coreplayer {

// The two native handlers get a reference to this object before m_loads and the other vectors are
// constructed, so their constructors may keep the reference but must not start a load through it.
LegacyLoads::LegacyLoads(CorePlayer& player, legacy::NativeCallPath& path, LegacyClips* clips)
    : m_player(player)
    , m_path(path)
    , m_clips(clips)
    , m_variables(std::make_unique<VariablesRequests>(*this))
    , m_clipLoader(std::make_unique<ClipLoaderNatives>(*this))
{
}

LegacyLoads::~LegacyLoads()
{
    // Streams still running go first: their reports would reach receivers
    // and listeners that go with this.
    m_player.requests().cancelStreams([this](const URLStream& stream) {
        // The listener is tested first because a stream can report to a listener of this object
        // while the movie it feeds belongs to somebody else.
        const auto* listener = dynamic_cast<const ClipLoaderListener*>(stream.listener.get());
        if (listener && listener->heardBy(*this))
            return true;
        const StreamMovie* movie = stream.movie;
        // Movies are matched by address against all four vectors. A stream that has no movie yet
        // is cancelled only through its listener.
        return movie && (std::any_of(m_loads.begin(), m_loads.end(), [movie](const auto& load) { return load.get() == movie; })
                            || std::any_of(m_movies.begin(), m_movies.end(), [movie](const auto& slot) { return &slot->stream() == movie; })
                            || std::any_of(m_sounds.begin(), m_sounds.end(), [movie](const auto& load) { return &load->stream() == movie; })
                            || std::any_of(m_imports.begin(), m_imports.end(), [movie](const auto& load) { return &load->stream() == movie; }));
    });
    // Cleared here and not left to member destruction, which would destroy m_unloadedSounds,
    // declared later, before the sounds themselves.
    m_imports.clear();
    m_movies.clear();
    m_loads.clear();
    m_sounds.clear();
}

void LegacyLoads::serveIn(legacy::NativeClassTable& table)
{
    // The table is given plain pointers to handlers that m_variables and m_clipLoader own, so
    // withdrawFrom has to run before this object is destroyed.
    table.serve(VariablesRequests::kClassId, &*m_variables);
    table.serve(ClipLoaderNatives::kClassId, &*m_clipLoader);
}

void LegacyLoads::withdrawFrom(legacy::NativeClassTable& table)
{
    table.serve(VariablesRequests::kClassId, nullptr);
    table.serve(ClipLoaderNatives::kClassId, nullptr);
}

legacy::ScriptHeap& LegacyLoads::heap() const { return m_player.legacyHeap(); }

SecurityContext* LegacyLoads::requestContext() const
{
    PlayerSecurity& security = m_player.security();
    return security.currentSecurityContext() ? security.currentSecurityContext() : security.rootSecurityContext();
}

// Turns a level or path target into a timeline by way of its path text: level 5 is looked up as
// "_level5", a path as it stands. An object target gives null.
ScriptThread* LegacyLoads::variablesTimeline(const LoadTarget& target, int32_t makeLevelVersion)
{
    if (!m_clips)
        return nullptr;
    LegacyPaths paths(*m_clips);
    if (target.kind == LoadTarget::Kind::Level) {
        ScriptThread* found = paths.findMovieForTarget(nullptr, "_level" + std::to_string(target.level));
        // Level 0 is never made here, and the default version of -1 makes nothing. With level 5
        // missing and version 6, a slot for "_level5" is made and shows an empty movie of version
        // 6.
        if (found || makeLevelVersion < 0 || target.level < 1)
            return found;
        LoadedMovie* slot = levelSlot(target.level);
        if (!slot)
            return nullptr;
        slot->showEmpty(requestContext(), makeLevelVersion);
        // Looked up again, so the caller gets what the path now resolves to, or null if the empty
        // movie did not become reachable.
        return paths.findMovieForTarget(nullptr, "_level" + std::to_string(target.level));
    }
    if (target.kind == LoadTarget::Kind::Path)
        return paths.findMovieForTarget(nullptr, target.path);
    return nullptr;
}

bool LegacyLoads::requestDebugInformation(ScriptPlayer& movie)
{
    const std::string& address = movie.url();
    if (movie.runsVmCode() || address.empty() || address.find("res://RESOURCE_ID_") != std::string::npos)
        return false;
    // insert reports false for an id already in the set. The id is recorded before the target,
    // context and queue steps, so each movie gets one attempt even when a later step gives up;
    // movies turned away above are not recorded.
    if (!m_debugInformationAsked.insert(movie.movieId()).second)
        return false;
    // The movie's level, else its slash path from the root.
    std::string target;
    // levelOf is negative for a clip that is no level's root. A root at level 3 gives "_level3";
    // any other movie gives its slash path. Without m_clips neither can be named and nothing is
    // asked.
    if (const int32_t level = m_clips ? m_clips->levelOf(movie.displayNode()) : -1; level >= 0)
        target = "_level" + std::to_string(level);
    else if (m_clips)
        target = m_clips->targetPath(movie, '/');
    else
        return false;
    auto request = std::make_unique<URLRequest>(m_player.security());
    request->url = debugInformationUrl(address);
    request->setTarget(std::move(target));
    request->flags = URLRequestFlags::kDebugInformation;
    // The movie's own context; a movie its loader gave none (a level loaded
    // in no context) asks in the one its address gives, never the running
    // content's or the root's, which may reach further.
    SecurityContext* context = contextOf(movie);
    if (!context)
        context = m_player.security().securityContexts().contextForMovieURL(address, movie.version());
    if (!context)
        return false;
    // The context is set explicitly, so the request does not depend on whichever content happens
    // to be running.
    request->securityContext = context;
    // Ownership leaves the unique_ptr at this call, so the request must not be touched afterwards.
    // Only an answer of 1 counts as queued.
    return m_player.requests().queueURLRequest(request.release()) == 1;
}

size_t LegacyLoads::pendingDataLoads() const
{
    // Only m_loads is counted: loaded movies, imports and sounds have no part in the number.
    return size_t(std::count_if(m_loads.begin(), m_loads.end(), [](const auto& load) { return !load->ended(); }));
}

void LegacyLoads::dropEndedLoads()
{
    // Frees the receivers, so a pointer that movieForStream returned for one of them is invalid
    // from here on.
    std::erase_if(m_loads, [](const std::unique_ptr<LoadReceiver>& load) { return load->ended(); });
}

// The returned movie stays owned here or by the next factory; the stream only refers to it. The
// order of the tests matters, since a stream can fit more than one of them.
StreamMovie* LegacyLoads::movieForStream(URLStream& stream)
{
    const LoadTarget& target = stream.target;
    std::unique_ptr<LoadReceiver> receiver;
    // Tested before the target kind: requestDebugInformation gives its request a level or path
    // target, which would otherwise be taken for a movie load.
    if (stream.flags & URLRequestFlags::kDebugInformation) {
        receiver = std::make_unique<DebugInformationLoad>(m_debugSink, variablesTimeline(target));
    } else if (target.kind == LoadTarget::Kind::Object) {
        if (auto* object = dynamic_cast<LegacyLoadObject*>(target.object))
            receiver = std::make_unique<LegacyDataLoad>(*this, target, object);
        else if (auto* sound = dynamic_cast<LegacySoundLoad*>(target.object)) {
            // Sound and import loads were stored in their own vectors before the request was made,
            // so the stream is bound to the existing object and nothing is added to m_loads.
            sound->bind(stream);
            return &sound->stream();
        } else if (auto* source = dynamic_cast<ImportSourceLoad*>(target.object)) {
            source->bind(stream);
            return &source->stream();
        }
    } else if (target.kind == LoadTarget::Kind::Level || target.kind == LoadTarget::Kind::Path) {
        // Variables: a load whose response is read by script; else a movie
        // (level 0's is the root movie's).
        if (stream.flags & URLRequestFlags::kNeedsPermission)
            receiver = std::make_unique<LegacyDataLoad>(*this, target, nullptr);
        else if (target.kind == LoadTarget::Kind::Path || target.level > 0) {
            // A null answer, as when there is no display tree or no clip at that path, leaves the
            // receiver empty and the stream goes to the next factory.
            if (StreamMovie* movie = loadMovie(stream))
                return movie;
        }
    } else if (stream.flags & URLRequestFlags::kDiscardResponse) {
        // Reached only when the target is no object, level or path; for those kinds the flag is
        // not looked at.
        receiver = std::make_unique<DiscardingLoad>();
    }
    if (!receiver)
        return m_next ? m_next->movieForStream(stream) : nullptr;
    // Loads that ended are let go here, never while one of them runs a handler.
    dropEndedLoads();
    // The vector holds pointers, so the address returned below stays valid when later loads make
    // the vector grow.
    m_loads.push_back(std::move(receiver));
    return m_loads.back().get();
}

// ---- Loaded movies ----

LoadedMovie* LegacyLoads::loadedMovie(std::string_view target) const
{
    // The text must match exactly. vacateClip and levelSlot both look here before adding a slot,
    // which keeps one slot to a target.
    for (const std::unique_ptr<LoadedMovie>& slot : m_movies)
        if (slot->target() == target)
            return slot.get();
    return nullptr;
}

void LegacyLoads::cancelStreamsInto(const StreamMovie* movie)
{
    m_player.requests().cancelStreams([movie](const URLStream& stream) { return stream.movie == movie; });
}

// Empties the place a clip holds so that a loaded movie can take it. Nothing happens without a
// parent timeline, a timeline host or a display list, or when the clip is a level's root.
void LegacyLoads::vacateClip(ScriptThread& clip, std::string target)
{
    SObject* node = clip.displayNode();
    ScriptThread* parent = node ? LegacyClips::timelineOf(node->parent()) : nullptr;
    auto* host = dynamic_cast<TimelineHost*>(displayTreeOf(m_player).timelineFactory);
    if (!parent || !host || !m_clips || !m_clips->displayList() || m_clips->levelOf(node) >= 0)
        return;
    // Copied before the clip is replaced, while its node still carries the parent, depth, name and
    // matrix.
    LoadedMovie::Slot place;
    place.parent = node->parent();
    place.depth = node->depth();
    place.name = node->name();
    place.matrix = node->matrix();
    place.hasMatrix = true;
    // An empty clip holds the place (it keeps the name and the placement)
    // until a movie's root takes it.
    LoadedMovie* slot = nullptr;
    // Compared by movie, not by target text, so a movie loaded earlier is recognised even if it
    // was loaded under another path.
    for (const std::unique_ptr<LoadedMovie>& loaded : m_movies)
        if (&loaded->movie() == &clip)
            slot = loaded.get();
    ScriptThread::replaceWithEmptyClip(*parent, clip, true, false);
    // A clip that was itself a loaded movie keeps its slot for the next load. Any other clip gets
    // a new slot, unless the target already has one, so no duplicate arises.
    if (slot) {
        cancelStreamsInto(&slot->stream());
        slot->unload();
    } else if (!loadedMovie(target)) {
        m_movies.push_back(std::make_unique<LoadedMovie>(*host, m_clips->displayList(), std::move(target), std::move(place)));
    }
}

void LegacyLoads::levelUnloaded(int32_t level)
{
    LoadedMovie* slot = loadedMovie("_level" + std::to_string(level));
    if (!slot)
        return;
    // The streams go before the slot is erased, since they hold the address of the movie inside
    // it.
    cancelStreamsInto(&slot->stream());
    std::erase_if(m_movies, [slot](const std::unique_ptr<LoadedMovie>& s) { return s.get() == slot; });
}

LoadedMovie* LegacyLoads::levelSlot(int32_t level)
{
    const std::string name = "_level" + std::to_string(level);
    if (LoadedMovie* slot = loadedMovie(name))
        return slot;
    auto* host = dynamic_cast<TimelineHost*>(displayTreeOf(m_player).timelineFactory);
    DisplayList* list = m_clips ? m_clips->displayList() : nullptr;
    if (!host || !list)
        return nullptr;
    // Only name and depth are set: level 5 becomes "_level5" at depth 5.
    LoadedMovie::Slot at;
    at.depth = level;
    m_movies.push_back(std::make_unique<LoadedMovie>(*host, list, name, std::move(at)));
    return m_movies.back().get();
}

StreamMovie* LegacyLoads::loadMovie(URLStream& stream)
{
    const LoadTarget& target = stream.target;
    const bool level = target.kind == LoadTarget::Kind::Level;
    const std::string name = level ? "_level" + std::to_string(target.level) : target.path;
    // A level's slot is made on demand, while a clip's slot must have been left by vacateClip,
    // which is tried below when it is missing.
    LoadedMovie* slot = level ? levelSlot(target.level) : loadedMovie(name);
    if (!slot && !level && m_clips) {
        // A clip the load did not remove (one that keeps itself): it goes now.
        if (ScriptThread* clip = LegacyPaths(*m_clips).findMovieForTarget(nullptr, name))
            vacateClip(*clip, name);
        // Asked again because vacateClip may have declined and left no slot.
        slot = loadedMovie(name);
    }
    if (!slot)
        return nullptr;
    // Earlier streams into the slot are stopped before the new load begins, so two streams do not
    // feed the same movie.
    cancelStreamsInto(&slot->stream());
    std::unique_ptr<ClipLoaderListener> init;
    // The stream owns its listener, so forInit supplies a separate object that the slot can hold
    // until dispatchLoadInits takes it.
    if (const auto* listener = dynamic_cast<const ClipLoaderListener*>(stream.listener.get()))
        init = listener->forInit();
    slot->beginLoad(stream, std::move(init));
    return &slot->stream();
}

void LegacyLoads::dispatchLoadInits()
{
    // Taken first: a handler may load or unload, which changes the slots.
    std::vector<std::pair<std::unique_ptr<ClipLoaderListener>, std::shared_ptr<TimelineHandle>>> due;
    // takePendingInit hands the listener over, so each one is delivered once. The handle is shared
    // and can be asked later whether the movie still exists.
    for (const std::unique_ptr<LoadedMovie>& slot : m_movies)
        if (std::unique_ptr<ClipLoaderListener> init = slot->takePendingInit())
            due.emplace_back(std::move(init), slot->movie().handle());
    for (auto& [init, movie] : due) {
        // Checked anew for each entry, because a handler called earlier in this loop may have
        // removed a later movie or closed the player.
        if (!movie->timeline || m_player.isClosing() || m_player.contentAborted())
            continue;
        // The target the loader named, else the loaded movie itself.
        ScriptThread* clip = m_clips ? LegacyPaths(*m_clips).findMovieForTarget(nullptr, init->targetPath()) : nullptr;
        init->onLoadInit(clip ? clip : movie->timeline);
    }
}

// ---- Movies loaded for imports ----

namespace {

// The navigation check's kind of a movie load, and its answer that allows.
constexpr int kMovieLoadCheck = 2;
constexpr int kAllowed = 1;

// The permission check, the search and the load all resolve through here, so the addresses that
// importSource compares as text are formed in the same way.
std::string importUrl(const ScriptPlayer& importer, std::string_view url)
{
    const UrlResolution base(importer.url());
    return UrlResolution(url, &base).url();
}

} // namespace

SecurityContext* LegacyLoads::contextOf(const ScriptPlayer& movie) const
{
    // A legacy movie's context is a SecurityContext; code of a VM movie
    // runs in the one of its URL.
    if (movie.securityContextRunsVm())
        return m_player.security().securityContexts().contextForMovieURL(movie.url(), movie.version());
    // The cast from an untyped pointer holds only because VM movies have returned above. The
    // result may be null, which callers test.
    return static_cast<SecurityContext*>(const_cast<void*>(movie.movieSecurityContext()));
}

bool LegacyLoads::importPermitted(const ScriptPlayer& importer, const ScriptPlayer& source) const
{
    SecurityContext* from = contextOf(importer);
    SecurityContext* to = contextOf(source);
    // The check is directional, from importer to source, and a missing context on either side
    // refuses.
    return from && to && from->allowsAccess(to, false);
}

bool LegacyLoads::importAllowed(const ScriptPlayer& importer, std::string_view url) const
{
    SecurityContext* context = contextOf(importer);
    return context && m_player.security().classifyNavigationURL(importUrl(importer, url), context, kMovieLoadCheck, false) == kAllowed;
}

// Import loads are searched first and must match in both URL and context, whether or not they have
// finished. The player's other movies are matched by URL alone, leaving out the importer itself.
ScriptPlayer* LegacyLoads::importSource(const ScriptPlayer& importer, std::string_view url) const
{
    const std::string resolved = importUrl(importer, url);
    SecurityContext* context = contextOf(importer);
    for (const std::unique_ptr<ImportSourceLoad>& load : m_imports)
        if (load->url() == resolved && load->securityContext() == context)
            return &load->movie();
    const auto* host = dynamic_cast<TimelineHost*>(displayTreeOf(m_player).timelineFactory);
    if (!host)
        return nullptr;
    for (ScriptPlayer* movie : host->movies())
        if (movie != &importer && movie->url() == resolved)
            return movie;
    return nullptr;
}

int32_t LegacyLoads::loadImportSource(ScriptPlayer& importer, std::string_view url)
{
    auto* host = dynamic_cast<TimelineHost*>(displayTreeOf(m_player).timelineFactory);
    SecurityContext* context = contextOf(importer);
    if (!host || !context)
        return ScriptPlayer::kNoImport;
    const std::string resolved = importUrl(importer, url);
    // Stored before the request is made, because the request carries the load's address as its
    // target. Each call adds a new load, even for a URL already loaded; importSource is the way to
    // find an existing one.
    m_imports.push_back(std::make_unique<ImportSourceLoad>(*host, m_player, resolved, context));
    ImportSourceLoad& load = *m_imports.back();
    LoadRequest request;
    request.url = resolved;
    request.target = LoadTarget::ofObject(&load);
    request.loaderContext = LoaderContext {context, kMovieLoadCheck};
    if (!m_player.requests().loadIntoTarget(std::move(request))) {
        // No stream will come for a refused request, so the entry just added is taken back.
        m_imports.pop_back();
        return ScriptPlayer::kNoImport;
    }
    return load.movie().movieId();
}

// ---- Sound loads ----

LegacySoundLoad* LegacyLoads::soundLoad(int32_t id) const
{
    // An unloaded sound remains in m_sounds until the frame step but counts as gone: after
    // unloadSound(7), asking for 7 gives null at once.
    if (std::find(m_unloadedSounds.begin(), m_unloadedSounds.end(), id) != m_unloadedSounds.end())
        return nullptr;
    for (const std::unique_ptr<LegacySoundLoad>& load : m_sounds)
        if (load->id() == id)
            return load.get();
    return nullptr;
}

void LegacyLoads::startSoundLoad(int32_t id, legacy::ScriptObject* sound, std::weak_ptr<const void> owner, const std::string& url,
                                 bool streaming, bool checkPolicyFile, SecurityContext* context)
{
    auto* host = dynamic_cast<TimelineHost*>(displayTreeOf(m_player).timelineFactory);
    if (!host || !context)
        return;
    m_sounds.push_back(std::make_unique<LegacySoundLoad>(*host, m_path, id, sound, std::move(owner), streaming, context));
    // Captures the number and not the load, since the policy answer may come after the sound was
    // unloaded; the lookup then finds nothing and no request is made.
    auto start = [this, id, url, streaming, context] {
        LegacySoundLoad* load = soundLoad(id);
        if (!load)
            return;
        LoadRequest request;
        request.url = url;
        request.target = LoadTarget::ofObject(load);
        request.flags = streaming ? kStreamingSoundLoad : kEventSoundLoad;
        request.loaderContext = LoaderContext {context, kSoundLoadCheck};
        // A refused request is reported as a failed load, so the Sound still hears "onLoad" with
        // false.
        if (!m_player.requests().loadIntoTarget(std::move(request)))
            load->failWithIOError(0);
    };
    if (!checkPolicyFile) {
        start();
        return;
    }
    // The policy file is asked for first; the load goes whatever it says.
    PlayerSecurity& security = m_player.security();
    UrlResolution resolved;
    // The resolved address serves the policy request only; the load itself is sent with the URL as
    // given.
    m_player.resolveURL(resolved, url, context);
    security.checkURLRequestSecurity(
        CrossDomainRequest::forLoad(security.host(), *context, resolved.url(), [start](CrossDomainRequest&, bool) { start(); }));
}

ScriptPlayer* LegacyLoads::soundLoadMovie(int32_t id) const
{
    LegacySoundLoad* load = soundLoad(id);
    return load ? &load->movie() : nullptr;
}

bool LegacyLoads::soundLoadProgress(int32_t id, Progress& out) const
{
    // When the load is missing or unloaded, 'out' is left untouched.
    LegacySoundLoad* load = soundLoad(id);
    if (!load)
        return false;
    out.loaded = load->bytesLoaded();
    out.total = load->bytesTotal();
    out.ended = load->ended();
    return true;
}

void LegacyLoads::unloadSound(int32_t id)
{
    LegacySoundLoad* load = soundLoad(id);
    if (!load)
        return;
    // Done before the number is recorded; from then on soundLoad answers null, so a second unload
    // returns early and the number is listed once.
    cancelStreamsInto(&load->stream());
    m_unloadedSounds.push_back(id);
}

void LegacyLoads::releaseUnusedSoundLoads()
{
    // Loads are moved out first, so m_sounds is already consistent when streams are cancelled and
    // destructors run. With sounds 3, 4 and 5, where 4 was unloaded and 5 lost its Sound, 4 and 5
    // move here and 3 stays.
    std::vector<std::unique_ptr<LegacySoundLoad>> going;
    for (std::unique_ptr<LegacySoundLoad>& load : m_sounds) {
        const bool unloaded = std::find(m_unloadedSounds.begin(), m_unloadedSounds.end(), load->id()) != m_unloadedSounds.end();
        if (unloaded || load->orphaned())
            going.push_back(std::move(load));
    }
    // Moving a load out left a null pointer in its place. These must go before any later search
    // dereferences them.
    std::erase(m_sounds, nullptr);
    // Cleared only after the unloaded entries have left m_sounds, or soundLoad would find them
    // again.
    m_unloadedSounds.clear();
    // A movie that goes stops its channels (the session's movie seams).
    for (std::unique_ptr<LegacySoundLoad>& load : going)
        cancelStreamsInto(&load->stream());
}

StreamMovie* LegacyLoads::newMovieForURL(URLStream& stream) { return m_next ? m_next->newMovieForURL(stream) : nullptr; }

} // namespace coreplayer
