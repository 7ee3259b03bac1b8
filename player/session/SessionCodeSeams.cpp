/*
 * Connects the events of running movies to the session's sounds, imports, debugger and telemetry,
 * passing each on only while the service it needs is set. Work that must wait is queued: document
 * roots until constructWaiting, import checks until runImportChecks, early telemetry until a link
 * is set. Unloading a movie removes its queued roots and tells a construction in progress that its
 * movie is gone. Block handling, symbol binding and unloading also run the base class's version.
 */
#include "player/session/SessionCodeSeams.h"

#include "player/display/timelinesound/TimelineSounds.h"

#include "net/script/legacyloads/LegacyLoads.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/loading/script/LoaderNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"

#include "player/display/list/SObject.h"
#include "player/display/script/legacymovie/OXM1MovieObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/script/objects/QueuedActions.h"
#include "player/display/script/objects/TimelineChildren.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/ImportBinding.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "services/telemetry/player/PlayerTelemetryLink.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>

namespace coreplayer {

SessionCodeSeams::SessionCodeSeams(KKgc::GC* gc, PlayerOxmCore& core, TraceSink trace, SecurityRealm* realm)
    : MovieCodeSeams(gc, core, realm), m_trace(std::move(trace))
{
}

void SessionCodeSeams::handleBytecodeBlock(ScriptPlayer& movie, const DataSpan& block, bool run)
{
    // The frame is counted from 1 in the trace: currentFrame() 0 is written as frame=1. A block
    // that is not to be run now is marked lazy.
    if (m_trace)
        m_trace("timeline: block frame=" + std::to_string(movie.currentFrame() + 1) + " bytes=" + std::to_string(block.length) +
                (run ? "" : " lazy"));
    MovieCodeSeams::handleBytecodeBlock(movie, block, run);
}

bool SessionCodeSeams::bindSymbolClass(ScriptPlayer& movie, const char* className, SCharacter* character)
{
    // Bound before tracing, so that the line can tell a failure. A null character is traced as the
    // document, since it has no id to show.
    const bool bound = MovieCodeSeams::bindSymbolClass(movie, className, character);
    if (m_trace)
        m_trace(std::string("timeline: symbol ") + className + " " +
                (character ? "id=" + std::to_string(character->id) : std::string("document")) + (bound ? "" : " failed"));
    return bound;
}

bool SessionCodeSeams::queueRootConstruction(SObject* node)
{
    // A node whose timeline is not a ScriptThread, or has no movie, is not queued, and false tells
    // the caller so. The queue holds plain pointers, which is why movieUnloaded has to take a
    // movie's entries out.
    auto* timeline = dynamic_cast<ScriptThread*>(node->timeline());
    if (!timeline || !timeline->movie())
        return false;
    m_waiting.push_back({timeline->movie(), node});
    return true;
}

void SessionCodeSeams::bindImportedNames(ScriptPlayer& importer, ScriptPlayer& source)
{
    // The namespace is spelled out because the plain name would find this member instead of the
    // free function. An importer without a player passes null timelines.
    coreplayer::bindImportedNames(importer, source, importer.player() ? displayTreeOf(*importer.player()).timelines : nullptr);
}

bool SessionCodeSeams::importAllowed(ScriptPlayer& importer, const std::string& url)
{
    return m_imports && m_imports->importAllowed(importer, url);
}

ScriptPlayer* SessionCodeSeams::findMovieByUrl(ScriptPlayer& importer, const std::string& url)
{
    return m_imports ? m_imports->importSource(importer, url) : nullptr;
}

int32_t SessionCodeSeams::loadImportSource(ScriptPlayer& importer, const std::string& url)
{
    return m_imports ? m_imports->loadImportSource(importer, url) : ScriptPlayer::kNoImport;
}

void SessionCodeSeams::checkImportPermission(ScriptPlayer& importer, ScriptPlayer& source)
{
    // A pair allowed earlier is answered at once, within this call. The pair is ordered: importer
    // 1 with source 2 says nothing about importer 2 with source 1. Other pairs wait as handles
    // until runImportChecks.
    if (m_allowedImports.count({importer.movieId(), source.movieId()})) {
        importer.onImportPermission(source, true);
        return;
    }
    m_importChecks.push_back({importer.handle(), source.handle()});
}

void SessionCodeSeams::runImportChecks()
{
    // Taken first: a binding may start another import, which asks again.
    std::vector<ImportCheck> checks;
    checks.swap(m_importChecks);
    for (const ImportCheck& check : checks) {
        // The movies are looked up again through their handles, since either may have gone while
        // the check waited. Without an importer there is nobody to answer; without a source the
        // importer's wait is ended instead.
        auto* importer = check.importer->timeline ? check.importer->timeline->movie() : nullptr;
        if (!importer)
            continue;
        auto* source = check.source->timeline ? check.source->timeline->movie() : nullptr;
        if (!source) {
            importer->endImportWait();
            continue;
        }
        // With no import service the answer is a refusal. Only permissions are remembered, so a
        // refused pair is checked anew the next time it asks.
        const bool allowed = m_imports && m_imports->importPermitted(*importer, *source);
        if (allowed)
            m_allowedImports.insert({importer->movieId(), source->movieId()});
        importer->onImportPermission(*source, allowed);
    }
}

void SessionCodeSeams::importAcrossEngines(ScriptPlayer& importer, ScriptPlayer& source)
{
    // The event needs an importer that runs VM code and whose root already has an object with a
    // loader info; otherwise nothing is dispatched.
    SObject* root = importer.runsVmCode() ? importer.displayNode() : nullptr;
    DisplayObject* object = root ? DisplayObject::ofNode(root) : nullptr;
    LoaderInfoObject* info = object ? object->get_loaderInfo() : nullptr;
    if (!info)
        return;
    ScriptMovie& code = scriptMovie(importer);
    qorex::ExceptionFrame frame(&core());
    try {
        dispatchSecurityErrorEvent(info, kCrossEngineLibrary, core().strings().newStringUTF8(importer.url().c_str()),
                                   core().strings().newStringUTF8(source.url().c_str()));
    } catch (const qorex::ScriptException&) {
        // An exception thrown during the dispatch ends here as an uncaught one of the importer's
        // code, so it does not unwind into the import.
        frame.beginCatch();
        core().handleUncaughtException(core().errors().pendingException(), code.toplevel(), &code);
    }
}

void SessionCodeSeams::soundTag(ScriptThread& timeline, uint16_t code, const DataSpan& body)
{
    if (m_sounds)
        m_sounds->soundTag(timeline, code, body);
}

void SessionCodeSeams::soundDefined(MovieCharacter& sound)
{
    if (m_sounds)
        m_sounds->soundDefined(sound);
}

bool SessionCodeSeams::streamSoundPlaying(ScriptThread& timeline) { return m_sounds && m_sounds->streamSoundPlaying(timeline); }

void SessionCodeSeams::stopStreamSound(ScriptThread& timeline)
{
    if (m_sounds)
        m_sounds->stopStreamSound(timeline);
}

void SessionCodeSeams::soundTransformChanged(ScriptThread& timeline)
{
    if (m_sounds)
        m_sounds->transformChanged(timeline);
}

void SessionCodeSeams::movieDataMoved(ScriptPlayer& movie, const uint8_t* bytes, int32_t length)
{
    if (m_sounds)
        m_sounds->movieDataMoved(movie, bytes, length);
}

void SessionCodeSeams::firstFrameShown(ScriptPlayer& movie)
{
    // Only a script Loader's content: a legacy load of legacy content has
    // no VM object to be seen by.
    if (movie.runsVmCode() || movie.contentKind() != ContentKind::Movie || !dynamic_cast<LoaderObject*>(movie.loader()))
        return;
    SObject* root = movie.displayNode();
    // A root that already has its wrapper is left alone, so a repeated call makes no second one. A
    // root with no object yet passes this test and is wrapped.
    if (!root || dynamic_cast<OXM1MovieObject*>(DisplayObject::ofNode(root)))
        return;
    OXM1MovieObject::wrapLegacyMovie(core(), scriptMovie(movie), root);
}

void SessionCodeSeams::movieUnloaded(ScriptPlayer& movie)
{
    if (m_sounds)
        m_sounds->movieUnloaded(movie);
    // Queued roots of this movie go first, so constructWaiting cannot pick up a dead pointer.
    // Clearing m_constructing is how a constructor that unloads its own movie is noticed there.
    std::erase_if(m_waiting, [&](const WaitingRoot& w) { return w.movie == &movie; });
    if (m_constructing == &movie)
        m_constructing = nullptr;
    if (m_codeEnding)
        if (const ScriptMovie* code = movieCode(movie))
            m_codeEnding(*code);
    // The debugger lets the movie's debug information go (its modules and
    // breakpoints as 21 and 22); the movie is known by its timeline.
    if (m_debugger)
        m_debugger->movieRemoved(static_cast<ScriptThread*>(&movie));
    // The base class comes last, after the sounds, the code callback and the debugger have dealt
    // with the movie.
    MovieCodeSeams::movieUnloaded(movie);
}

std::vector<std::string> SessionCodeSeams::constructWaiting(PlayerOxmCore& core)
{
    std::vector<std::string> names;
    // The queue is read afresh on each turn, because a constructor may queue more roots or unload
    // movies that still wait. The entry is copied and erased before construction, so changes to
    // the queue meanwhile do not touch it.
    while (!m_waiting.empty()) {
        const WaitingRoot waiting = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        m_constructing = waiting.movie;
        std::string name;
        const bool made = construct(*waiting.movie, waiting.root, core, name);
        if (!name.empty())
            names.push_back(std::move(name));
        // The Loader hears "init" once its content's document object
        // exists, unless the constructor unloaded the content.
        LoaderCallbacks* loader = m_constructing ? m_constructing->loader() : nullptr;
        // Tells a movie that has no loader from one that was unloaded: both leave the loader null,
        // but after an unload waiting.movie must not be used.
        const bool kept = m_constructing != nullptr;
        m_constructing = nullptr;
        // A loader is told even when construction failed. Without one, the queued actions phase
        // hears of the root only if it was made and its movie is still there.
        if (loader)
            loader->onFirstFrame(*waiting.movie);
        else if (auto* phase = dynamic_cast<QueuedActions*>(core.queuedActionsPhase()); phase && kept && made)
            phase->rootConstructed(waiting.root);
    }
    return names;
}

// False means that no object was made or that its constructor threw. The name is filled in only
// for a document class, so a root made as a plain clip succeeds with an empty name and is missing
// from constructWaiting's list.
bool SessionCodeSeams::construct(ScriptPlayer& movie, SObject* root, PlayerOxmCore& core, std::string& name)
{
    qorex::ClassClosure* cls = documentClass(movie);
    if (!cls) {
        // A movie without a document class (a loaded image among them):
        // its root is made as any placed clip of its kind (a MovieClip),
        // which makes the objects of the children its first frame shows.
        if (!constructTimelineChild(core, root))
            return false;
        QueuedActions::announceConstructed(root);
        return true;
    }
    // The root is parked for the document object's constructor to take.
    // The object is made as code of its movie, whatever code is outside:
    // its security context is the movie's, as its timeline's objects are.
    core.setPendingNode(root);
    qorex::MethodFrameScope code(&core, core.timelineCodeContext(scriptMovie(movie))->asCodeContext());
    qorex::ExceptionFrame frame(&core);
    try {
        // No arguments are passed; the single slot holds the class itself.
        qorex::Atom argv[1] = { cls->atom() };
        cls->construct(0, argv);
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        // A constructor that threw may not have taken the root; left pending, it could go to the
        // next object made, such as one created while the error is handled.
        core.setPendingNode(nullptr);
        core.handleUncaughtException(core.errors().pendingException(), scriptMovie(movie).toplevel(), &scriptMovie(movie));
        return false;
    }
    core.setPendingNode(nullptr);
    if (DisplayObject* object = DisplayObject::ofNode(root)) {
        // The flag is cleared before the announcement, so whoever hears it finds the object
        // finished.
        object->setFlag(DisplayObject::kUnderConstruction, false);
        QueuedActions::announceConstructed(root);
    }
    qorex::String* className = cls->ivtable()->traits()->name();
    if (!className) {
        // A class without a name still counts as constructed, and the placeholder keeps it in the
        // returned list.
        name = "?";
        return true;
    }
    qorex::StringUtf8Copy copy(className);
    name.assign(copy.data(), size_t(copy.length()));
    return true;
}

void SessionCodeSeams::enableDebugger(ScriptPlayer&, const char* digest)
{
    if (!m_debugger)
        return;
    m_debugger->allowHostConnect();
    // A null digest is passed on as an empty string.
    m_debugger->setPassword(digest ? digest : "");
}

void SessionCodeSeams::requestDebugInformation(ScriptPlayer& movie)
{
    if (m_debugger && m_debugInformationRequest)
        m_debugInformationRequest(movie);
}

bool SessionCodeSeams::telemetryRunning()
{
    return m_telemetry && m_telemetry->isConnected();
}

void SessionCodeSeams::telemetryValue(const char* name, int32_t value)
{
    // Without a link, values are held up to kMaxHeldTelemetryValues and later ones are dropped.
    // The name is held as a pointer, not as a copy, so its text must stay valid until a link is
    // set.
    if (m_telemetry)
        m_telemetry->telemetry().writeInt(name, value);
    else if (m_heldTelemetryValues.size() < kMaxHeldTelemetryValues)
        m_heldTelemetryValues.emplace_back(name, value);
}

void SessionCodeSeams::telemetryError(const char* name, const char* text)
{
    // Unlike the integer values, errors are not held: without a link they are dropped.
    if (m_telemetry)
        m_telemetry->telemetry().writeString(name, text);
}

void SessionCodeSeams::setTelemetry(services::telemetry::PlayerTelemetryLink* link)
{
    m_telemetry = link;
    if (!link)
        return;
    // Held values are written in the order they came, and before detailed metrics are enabled.
    // Setting a null link returns earlier and keeps them for the next link.
    const std::vector<std::pair<const char*, int32_t>> held = std::move(m_heldTelemetryValues);
    m_heldTelemetryValues.clear();
    for (const auto& [name, value] : held)
        link->telemetry().writeInt(name, value);
    if (!m_waitingTelemetryDigest)
        return;
    const std::vector<uint8_t> digest = *m_waitingTelemetryDigest;
    m_waitingTelemetryDigest.reset();
    // An empty vector stands for a request made without a digest and turns back into null here.
    link->enableDetailedMetrics(digest.empty() ? nullptr : digest.data());
}

void SessionCodeSeams::enableTelemetry(const uint8_t* digest32)
{
    // A digest that is not null must point to 32 readable bytes. While no link is set they are
    // copied, so the caller's buffer may go; a later request replaces the waiting one. A null
    // digest is stored as an empty vector, which differs from no request at all.
    if (m_telemetry)
        m_telemetry->enableDetailedMetrics(digest32);
    else
        m_waitingTelemetryDigest = digest32 ? std::vector<uint8_t>(digest32, digest32 + 32) : std::vector<uint8_t>();
}

} // namespace coreplayer
