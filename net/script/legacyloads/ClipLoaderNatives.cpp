/*
 * Serves the script calls that load, unload and measure clips, and reports a load's events back to
 * script. A call on an existing loader turns its target value (clip, number or string) into a
 * path. Loads and unloads put that path into a URLRequest for the player's queue, so their boolean
 * answer comes before the work is done. A load's listener travels with its request, and each event
 * it hears becomes a broadcastMessage call on the loader object, followed by the pending actions.
 */
#include "net/script/legacyloads/ClipLoaderNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "legacy/natives/NativeCallPath.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlText.h"
#include "player/display/actions/LoadTargetPath.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"

#include <array>
#include <memory>

namespace coreplayer {

namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

constexpr std::string_view kScriptCallScheme = "tvfunction:";
constexpr uint16_t kHidden = ScriptObject::kHidden;

std::string levelName(int32_t level) { return "_level" + std::to_string(level); }

// Null when the value has no timeline or the timeline is not a ScriptThread, so callers test the
// result before using it.
ScriptThread* threadOf(const ScriptAtom& clip)
{
    legacy::ScriptTimeline* timeline = clip.toScriptThread();
    return dynamic_cast<ScriptThread*>(timeline);
}

} // namespace

bool mayLoadIntoLevel(PlayerSecurity& security, SecurityContext* context)
{
    SecurityContext* root = security.rootSecurityContext();
    // A missing context or root counts as allowed. Past this test both pointers are set, which the
    // URL comparison below relies on.
    if (!context || !root || context == root || security.isPrivilegedContext(context))
        return true;
    return security.isSameURLDomain(context->identityURL(), root->identityURL(), false);
}

void ClipLoaderNatives::call(legacy::NativeCall& call)
{
    // The constructor comes before the kind check because it is the call that sets the kind. Other
    // methods on an object of another kind return with the result untouched.
    if (call.id == kConstruct) {
        construct(call);
        return;
    }
    if (!call.thisObject || call.thisObject->kind() != kLoaderKind)
        return;
    switch (call.id) {
    case kLoadClip:
        loadClip(call);
        return;
    case kGetProgress:
        getProgress(call);
        return;
    case kUnloadClip:
        unloadClip(call);
        return;
    default:
        return;
    }
}

void ClipLoaderNatives::construct(legacy::NativeCall& call)
{
    ScriptObject* self = call.thisObject;
    // Anything but a plain object is left as it was, with neither the kind nor the members set.
    if (!self || !self->isPlainObject())
        return;
    legacy::ScriptHeap& heap = call.heap;
    self->setKind(kLoaderKind);
    ScriptObject* listeners = heap.makeArray();
    self->setMemberByName("_listeners", ScriptAtom::object(listeners), kHidden);
    // The loader is its own first listener, so handlers defined on the loader itself are reached
    // by its broadcasts.
    listeners->pushElement(ScriptAtom::object(self));
    if (heap.contentVersion() > 8)
        self->setMemberByName("checkPolicyFile", ScriptAtom::boolean(false), kHidden);
}

std::optional<std::string> ClipLoaderNatives::resolveTarget(const std::string& target, uint32_t& flags) const
{
    LegacyClips* clips = m_loads.clips();
    if (!clips)
        return std::nullopt;
    // Native calls carry no calling timeline: targets resolve from the root movie's.
    ScriptThread* root = LegacyPaths(*clips).findMovieForTarget(nullptr, levelName(0));
    return resolveLoadTarget(*clips, target, root, &flags);
}

// A clip answers directly, while a number or string first becomes a path that is then looked up on
// the tree. The number 2, for instance, becomes "_level2".
ScriptThread* ClipLoaderNatives::timelineOf(const ScriptAtom& target) const
{
    if (target.isMovieClip())
        return threadOf(target);
    LegacyClips* clips = m_loads.clips();
    if (!clips)
        return nullptr;
    std::optional<std::string> path;
    if (target.isNumber()) {
        path = levelName(legacy::atomToInt(target));
    } else if (target.isString()) {
        // Only the path matters here, so the flag word is thrown away.
        uint32_t flags = 0;
        path = resolveTarget(target.toCStringCopy(), flags);
    }
    return path ? LegacyPaths(*clips).findMovieForTarget(nullptr, *path) : nullptr;
}

void ClipLoaderNatives::loadClip(legacy::NativeCall& call)
{
    // Too few arguments or a URL that is not a string leave the result as it came. Once false is
    // set below, each early return answers false.
    if (call.args.size() < 2 || !call.args[0].isString())
        return;
    legacy::ScriptHeap& heap = call.heap;
    CorePlayer& player = m_loads.player();
    PlayerSecurity& security = player.security();
    call.result.setBoolean(false);
    auto request = std::make_unique<URLRequest>(security);
    uint32_t flags = kLoadIntoClipFlag;
    request->url = call.args[0].toCStringCopy();
    if (startsWithNoCase(request->url, kScriptCallScheme))
        return;
    SecurityContext* context = m_loads.requestContext();
    const ScriptAtom target = call.args[1];
    std::string path;
    // Only a numeric target fills this in. A clip or string that names a level still hands -1 to
    // the listener.
    int32_t level = -1;
    bool allowed = false;
    if (target.isMovieClip()) {
        ScriptThread* timeline = threadOf(target);
        if (LegacyClips* clips = m_loads.clips(); timeline && clips) {
            // The dotted path serves only to ask for a level number: 0 or more means the clip is a
            // level's root and needs the level test, a negative number means an ordinary clip. The
            // request itself gets the path with slashes.
            const bool isLevel = player.requests().levelNumberFromName(clips->targetPath(*timeline, '.'), false) >= 0;
            allowed = !isLevel || mayLoadIntoLevel(security, context);
            path = clips->targetPath(*timeline, '/');
        }
    } else if (target.isNumber()) {
        level = legacy::atomToInt(target, heap.rules());
        allowed = mayLoadIntoLevel(security, context);
        path = levelName(level);
    } else if (target.isString()) {
        // A string that does not resolve leaves 'allowed' false. For a resolved path a negative
        // level number skips the level test, and any other number has to pass it.
        if (std::optional<std::string> resolved = resolveTarget(target.toCStringCopy(), flags)) {
            path = *resolved;
            allowed = player.requests().levelNumberFromName(path, false) < 0 || mayLoadIntoLevel(security, context);
        }
    }
    if (!allowed)
        return;
    ScriptObject* self = call.thisObject;
    request->flags = flags;
    request->setTarget(path);
    // The request owns the listener, and the listener keeps its own copy of the path.
    request->listener = std::make_unique<ClipLoaderListener>(m_loads, self, path, level);
    request->securityContext = context;
    // The policy check needs a context, so without one the property is not even read and the
    // request is queued at once.
    if (context && legacy::atomToBoolean(self->getMember("checkPolicyFile"), heap.rules())) {
        // The policy file is asked for first; the load goes whatever it says.
        UrlResolution resolved;
        player.resolveURL(resolved, request->url, context);
        // The URL is resolved before this move, since 'request' is null afterwards. Copies of the
        // callback share the one holder: release() empties it, so a second call would queue
        // nothing, and if the callback is never called the request is freed with the last copy.
        auto waiting = std::make_shared<std::unique_ptr<URLRequest>>(std::move(request));
        security.checkURLRequestSecurity(CrossDomainRequest::forLoad(security.host(), *context, resolved.url(),
            [&player, waiting](CrossDomainRequest&, bool) {
                if (*waiting)
                    player.requests().queueURLRequest(waiting->release());
            }));
    } else {
        player.requests().queueURLRequest(request.release());
    }
    // True means the load was accepted. On the policy path the request may still be waiting for
    // its check, and later failures reach script through the listener.
    call.result.setBoolean(true);
}

void ClipLoaderNatives::getProgress(legacy::NativeCall& call)
{
    if (call.args.empty())
        return;
    const ScriptAtom target = call.args[0];
    if (!target.isMovieClip() && !target.isNumber() && !target.isString())
        return;
    legacy::ScriptHeap& heap = call.heap;
    ScriptThread* timeline = timelineOf(target);
    ScriptObject* progress = heap.makeObject();
    // The object is set as the result before the movie is tested, so a target that names no movie
    // answers an object without the two counts.
    call.result.setObject(progress);
    ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
    if (!movie)
        return;
    // The movie's counts (a clip of a movie reports its movie's).
    const auto counted = [](int32_t count) { return count < 0 ? 0.0 : double(count); };
    progress->setNumberMemberByName("bytesLoaded", counted(movie->bytesAvailable()));
    progress->setNumberMemberByName("bytesTotal", counted(movie->totalLength()));
}

void ClipLoaderNatives::unloadClip(legacy::NativeCall& call)
{
    if (call.args.empty())
        return;
    call.result.setBoolean(false);
    const ScriptAtom target = call.args[0];
    std::optional<std::string> path;
    uint32_t flags = kLoadIntoClipFlag;
    if (target.isMovieClip()) {
        ScriptThread* timeline = threadOf(target);
        if (LegacyClips* clips = m_loads.clips(); timeline && clips)
            path = clips->targetPath(*timeline, '/');
    } else if (target.isNumber()) {
        path = levelName(legacy::atomToInt(target, call.heap.rules()));
    } else if (target.isString()) {
        path = resolveTarget(target.toCStringCopy(), flags);
    }
    // There is no path when the clip has no timeline, the string did not resolve or the argument
    // is of another type; the answer then stays false.
    if (!path)
        return;
    CorePlayer& player = m_loads.player();
    auto request = std::make_unique<URLRequest>(player.security());
    // No listener is attached, so the loader object hears no events from this request.
    request->flags = flags;
    request->setTarget(*path);
    request->securityContext = m_loads.requestContext();
    player.requests().queueURLRequest(request.release());
    call.result.setBoolean(true);
}

// ---- The listener ----

ClipLoaderListener::ClipLoaderListener(LegacyLoads& loads, ScriptObject* loader, std::string targetPath, int32_t level)
    : m_loads(loads)
    , m_loader(loader)
    , m_targetPath(std::move(targetPath))
    , m_level(level)
{
}

// Builds the arguments as event name, clip and then the extra values, and calls the loader's
// method with them. The actions that the handlers queued run before this returns.
void ClipLoaderListener::broadcast(const char* event, const void* targetClip, std::initializer_list<ScriptAtom> rest)
{
    if (!m_loader)
        return;
    legacy::ScriptHeap& heap = m_loads.heap();
    std::array<ScriptAtom, 4> args {};
    size_t count = 0;
    args[count++] = heap.string(event);
    // The clip the player's load targets found (ClipLoadTargets' timelines).
    if (targetClip)
        args[count].setMovieClip(heap, *static_cast<ScriptThread*>(const_cast<void*>(targetClip)));
    // The clip's place is counted even when there is no clip, so it goes out undefined and the
    // later values keep their positions: in onLoadError the code is always third and the number
    // fourth.
    ++count;
    // Four places hold the name, the clip and two more values, the most that the events below
    // pass. A further value would be dropped.
    for (const ScriptAtom& value : rest)
        if (count < args.size())
            args[count++] = value;
    ScriptAtom ignored;
    m_loads.callPath().callMethod(m_loader.get(), "broadcastMessage", std::span<const ScriptAtom>(args.data(), count), ignored);
    m_loads.callPath().runPendingActions();
}

void ClipLoaderListener::onLoadStart(const void* targetClip)
{
    // Set before the broadcast, so code reached from a handler already sees the load as started.
    m_started = true;
    broadcast("onLoadStart", targetClip, {});
}

void ClipLoaderListener::onLoadProgress(const void* targetClip, int64_t loaded, int64_t total)
{
    legacy::ScriptHeap& heap = m_loads.heap();
    // A negative total, such as -1, goes out as 0, while the loaded count is passed as given.
    broadcast("onLoadProgress", targetClip, { heap.number(double(loaded)), heap.number(double(total < 0 ? 0 : total)) });
}

void ClipLoaderListener::onLoadComplete(const void* targetClip, int httpStatus)
{
    m_completed = true;
    legacy::ScriptHeap& heap = m_loads.heap();
    broadcast("onLoadComplete", targetClip, { heap.number(httpStatus) });
}

void ClipLoaderListener::onLoadInit(const void* targetClip) { broadcast("onLoadInit", targetClip, {}); }

// The new listener has its own root on the loader and both flags false, so it does not depend on
// this one staying alive.
std::unique_ptr<ClipLoaderListener> ClipLoaderListener::forInit() const
{
    return std::make_unique<ClipLoaderListener>(m_loads, m_loader.get(), m_targetPath, m_level);
}

// Neither flag changes here, so a load that fails before its end keeps completed() false.
void ClipLoaderListener::onLoadError(const void* targetClip, std::string_view code, int number)
{
    legacy::ScriptHeap& heap = m_loads.heap();
    broadcast("onLoadError", targetClip, { heap.string(std::string(code)), heap.number(number) });
}

} // namespace coreplayer
