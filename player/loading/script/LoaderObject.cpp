/*
 * Carries a Loader's content from the script call to the closing event. A load begins in
 * beginLoad, which resets the LoaderInfo and drops the old content, and then createContentPlayer
 * makes the player that the bytes are fed to. URL loads feed it through a LoaderURLStream and a
 * LoaderStream, while bytes and file promise loads push their data directly. What comes back
 * arrives through the callback methods, which update m_state and the byte counts and dispatch
 * events on m_info. Script can run inside those events and unload or reload, so state is settled
 * before an event goes out and the player is compared again after data was pushed.
 */
#include "player/loading/script/LoaderNatives.h"
#include "player/loading/script/LoaderURLStream.h"

#include "player/loading/support/LoadingVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/ids/JPEGLoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/player/ids/LoaderInfoIds.h"
#include "scriptblocks/player/ids/UncaughtErrorEventsIds.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/streams/ScriptPlayerStream.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestNatives.h"
#include "net/script/requests/URLRequestOperations.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

// Reads four bytes without knowing the length, so the caller has to check for at least four first,
// as _loadBytes does. The fourth byte only has to be non-zero: 'C' 'V' 'Q' 9 matches, 'C' 'V' 'Q'
// 0 does not.
bool isMovieSignature(const uint8_t* bytes)
{
    return (bytes[0] == 'X' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'V' && bytes[2] == 'Q' && bytes[3] != 0;
}

// A null string gives an empty result. The length is passed on explicitly, so a zero byte inside
// the text does not cut it short.
std::string utf8(String* s)
{
    if (!s)
        return {};
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// Looks at the very end of the URL and ignores case there: "a.QVX" matches, while "a.qvx?x=1" does
// not, because its last four characters are "?x=1" minus nothing but the suffix itself.
bool endsWithMovieSuffix(const std::string& url)
{
    static constexpr std::string_view kSuffix = ".qvx";
    // A URL shorter than the suffix would put the start of the comparison before its first
    // character.
    if (url.size() < kSuffix.size())
        return false;
    // Only the URL's characters are lowered, so kSuffix has to stay in lower case. The cast to
    // uint8_t keeps characters above 127 from reaching tolower as negative values, which is
    // undefined.
    return std::equal(kSuffix.begin(), kSuffix.end(), url.end() - kSuffix.size(), [](char a, char b) { return a == std::tolower(uint8_t(b)); });
}

// The cast is unchecked and holds only for objects that live in a player's toplevel.
PlayerToplevel* toplevelOf(OxmObject* object) { return static_cast<PlayerToplevel*>(object->toplevel()); }

// The state of a load of 'url' that asked for no policy file: what the
// policy files loaded so far say (same-origin and privileged code: granted).
PolicyState policyStateWithoutRequest(CorePlayer& player, SecurityContext* caller, const std::string& url)
{
    // An answer other than 1 or 4 does not count as a grant; it becomes NoPolicyLoaded.
    switch (securityOf(player).checkURLRequestSecuritySync(caller, url)) {
    case 1: return PolicyState::Granted;
    case 4: return PolicyState::Refused;
    default: return PolicyState::NoPolicyLoaded;
    }
}

String* text(OxmCore* core, const char* s) { return core->strings().internStringLatin1(s); }

}

// Feeds a URL load's stream into the Loader's content player until it is
// detached. A detach can come from a listener that runs inside one of its
// own reports, so a detached one stays with its Loader until the Loader or
// the host goes.
class LoaderStream final : public ScriptPlayerStream {
public:
    using ScriptPlayerStream::ScriptPlayerStream;
    // There is no way back: a later load gets a LoaderStream of its own instead of reviving this
    // one.
    void detach() { m_detached = true; }

    void parseHeader() override
    {
        if (!m_detached)
            ScriptPlayerStream::parseHeader();
    }
    // A piece is held until the progress report that follows it, so the
    // stream's total is known before the piece counts as loaded.
    void streamData(const uint8_t* bytes, size_t length) override
    {
        // Several pieces may gather here before the next report; they are joined in order of
        // arrival.
        if (!m_detached)
            m_held.insert(m_held.end(), bytes, bytes + length);
    }
    void progress(int64_t loaded, int64_t total, bool final) override
    {
        if (m_detached)
            return;
        ScriptPlayerStream::progress(loaded, total, final);
        release();
    }
    void complete(int contentVersion) override
    {
        if (m_detached)
            return;
        // Pieces that came after the last progress report have to reach the content before it is
        // told that the stream has ended.
        release();
        ScriptPlayerStream::complete(contentVersion);
    }
    void failed(int contentVersion) override
    {
        if (m_detached)
            return;
        // What arrived before the failure is still handed over, and the failure is reported after
        // it.
        release();
        ScriptPlayerStream::failed(contentVersion);
    }

private:
    // Takes the held bytes out of the member before feeding them. Feeding can run script that
    // comes back here, and by then m_held is empty, so no piece is fed twice.
    void release()
    {
        std::vector<uint8_t> held;
        held.swap(m_held);
        if (!held.empty())
            ScriptPlayerStream::streamData(held.data(), held.size());
    }

    // Bytes received but not yet passed to the content player.
    std::vector<uint8_t> m_held;
private:
    bool m_detached = false;
};

LoaderObject::LoaderObject(DispatchTable* ivtable, OxmObject* delegate) : ContainerObject(ivtable, delegate) { }

LoaderObject::~LoaderObject()
{
    // Without a host the content went when the host did.
    if (m_host) {
        // Leaving the host's owner list comes first, so the host has no pointer to a dying Loader.
        // The stream is detached before the player goes, because the LoaderStream was built on
        // that player.
        m_host->removeMovieOwner(this);
        detachStream();
        m_player.reset();
    }
    // Detached before they are deleted, so that their last notifications do not reach a Loader
    // that is half gone.
    for (auto& stream : m_urlStreams)
        stream->detach();
    // The URL streams go before the retired LoaderStreams, since each was constructed with a
    // reference to one of them.
    m_urlStreams.clear();
    m_retired.clear();
    m_info.clear();
    m_uncaughtErrorEvents.clear();
    m_domain.clear();
}

// Marks the four counted references this class holds. A new RCPtr member has to be added here as
// well, or the collector does not see the object through this Loader.
bool LoaderObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->markPointer(m_info.get());
    gc->markPointer(m_uncaughtErrorEvents.get());
    gc->markPointer(m_domain.get());
    gc->markPointer(m_requestedParent.get());
    return false;
}

// Has to run before the first load: beginLoad and the event methods use m_info without a null
// test.
void LoaderObject::makeLoaderInfo()
{
    PlayerToplevel* top = toplevelOf(this);
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::LoaderInfo::id);
    // Slot 0 holds the receiver, which is not counted as an argument; hence the count of 0 passed
    // to construct.
    Atom argv[1] = {cls->atom()};
    auto* info = static_cast<LoaderInfoObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
    info->init(this, nullptr);
    m_info = info;
}

// The version of the movie whose code is running now, not of the loaded content. It picks the
// version rules for the current call and is 0 when no movie's code runs.
int32_t LoaderObject::contentVersion()
{
    ScriptMovie* movie = runningMovie(toplevelOf(this));
    return movie ? movie->version() : 0;
}

// Judged by m_url. A bytes or promise load has the calling movie's URL there, so its content is
// placed in the same sandbox as the caller.
bool LoaderObject::inApplicationSandbox() const
{
    return isApplicationSandboxURL(m_url);
}

// A Loader without any domain answers false: there is nothing left to bind.
bool LoaderObject::hasUnboundDomain() const { return m_domain && !m_domain->bound(); }

void LoaderObject::bindApplicationDomain(ScriptPlayer&)
{
    // Binds against the Loader's own toplevel, with the owner context the domain already carries;
    // the movie passed in has no influence.
    if (m_domain)
        m_domain->bind(toplevelOf(this), m_domain->ownerContext());
}

OxmObject* LoaderObject::contentLoaderInfo() { return m_info.get(); }

// The dispatcher belongs to the LoaderInfo and is separate from the Loader's own
// m_uncaughtErrorEvents. It is built on the first call with 'make' and stored, so later calls
// return the same object; without 'make' a missing one gives null.
OxmObject* LoaderObject::contentUncaughtErrorEvents(bool make)
{
    if (!m_info)
        return nullptr;
    if (!m_info->_getUncaughtErrorEvents() && make) {
        ClassClosure* cls = toplevelOf(this)->playerClass(scriptblocks::player::classes::UncaughtErrorEvents::id);
        Atom argv[1] = {cls->atom()};
        m_info->_setUncaughtErrorEvents(atomPointer<OxmObject>(cls->construct(0, argv)));
    }
    return m_info->_getUncaughtErrorEvents();
}

DomainEnv* LoaderObject::contentDomainEnv() const { return m_domain ? m_domain->domainEnv() : nullptr; }

// Has three outcomes. 'known' stays false without the making code's movie or without a player, and
// the callers then answer true. With both present but a context missing, 'content' is null and the
// callers answer false. Otherwise both contexts are filled.
LoaderObject::SecuritySides LoaderObject::securitySides(const ScriptPlayer& movie) const
{
    SecuritySides sides;
    const PlayerCodeContext* made = origin();
    const ScriptMovie* loaderMovie = made ? made->movie() : nullptr;
    PlayerOxmCore* core = playerToplevel()->playerCore();
    CorePlayer* player = core->corePlayer();
    if (!loaderMovie || !player)
        return sides;
    sides.known = true;
    sides.loading = movieSecurityContext(*core, *loaderMovie);
    // The content context is asked for only when there is a loading one. Callers therefore test
    // 'content' alone and may then use 'loading' without a null test.
    sides.content = sides.loading ? contentSecurityContext(*player, movie, sides.loading->contentVersion()) : nullptr;
    return sides;
}

bool LoaderObject::inLoadersSecurityDomain(const ScriptPlayer& movie) const
{
    const SecuritySides sides = securitySides(movie);
    if (!sides.known)
        return true;
    return sides.content && sides.loading->getSecurityDomain() == sides.content->getSecurityDomain();
}

bool LoaderObject::contentReachesLoader(const ScriptPlayer& movie) const
{
    const SecuritySides sides = securitySides(movie);
    if (!sides.known)
        return true;
    // The question is put to the content's context with the loading side as the target;
    // loaderReachesContent asks the other way round.
    return sides.content && sides.content->allowsAccess(sides.loading, false);
}

bool LoaderObject::loaderReachesContent(const ScriptPlayer& movie) const
{
    const SecuritySides sides = securitySides(movie);
    if (!sides.known)
        return true;
    // One shared context reaches itself without a check; between two different ones, only the
    // answer 1 counts as access.
    return sides.content && (sides.content == sides.loading || sides.loading->checkAccess(sides.content) == 1);
}

// Returns null before the root node exists, then checks the caller's access, and only after that
// chooses the object to show: the lifted image, the Bitmap still under an image's root, or the
// root itself.
DisplayObject* LoaderObject::contentFor(const char* member)
{
    // The content is there once its root node is.
    SObject* root = m_player ? m_player->displayNode() : nullptr;
    if (!root)
        return nullptr;
    PlayerToplevel* top = toplevelOf(this);
    if (CorePlayer* player = top->playerCore()->corePlayer()) {
        // 1 means access. Any other answer is itself the kind of violation, and the error names
        // the member, the caller's URL and the content's URL.
        const int32_t access = contentAccess(*player, callerSecurityContext(top), *m_player);
        if (access != 1) {
            ScriptMovie* caller = runningMovie(top);
            top->throwSecurityError(SecurityViolation(access), core()->strings().newStringUTF8(member),
                                    core()->strings().newStringUTF8(caller ? caller->url().c_str() : ""),
                                    core()->strings().newStringUTF8(m_player->url().c_str()));
        }
    }
    // Tested after the access check, so a caller without access gets the SecurityError during
    // decoding too, not a null.
    if (m_state == State::Decoding)
        return nullptr;
    // An image's content is the Bitmap its root shows, not the root.
    if (SObject* lifted = m_player->liftedContent())
        return DisplayObject::ofNode(lifted);
    // Covers an image whose Bitmap has not been lifted out and is still the first child of its
    // root.
    SObject* shown = root->firstChild();
    if (m_player->isImageMovie() && shown && shown->characterType() == kCharBitmapNode)
        return DisplayObject::ofNode(shown);
    return DisplayObject::ofNode(root);
}

// Called with the URL a response really came from. It can keep or withdraw a grant but never
// create one, because every state other than Granted returns at once.
void LoaderObject::decidePolicyAgainFor(const std::string& responseURL)
{
    // An empty m_policyURL means that no URL was judged, as after a bytes load, whose grant must
    // stay.
    if (m_policyState != PolicyState::Granted || m_policyURL.empty())
        return;
    CorePlayer* player = toplevelOf(this)->playerCore()->corePlayer();
    if (!player || securityOf(*player).isSameURLDomain(m_policyURL, responseURL, true))
        return;
    // The new URL becomes the reference, so a further response is compared with this origin and
    // not with the first one.
    m_policyURL = responseURL;
    m_policyState = policyStateWithoutRequest(*player, callerSecurityContext(toplevelOf(this)), responseURL);
}

// Gives 0, meaning no filter value, for movie versions that do not read it, for a context that is
// not a JPEGLoaderContext, and when reading the property throws.
double LoaderObject::_getJPEGLoaderContextdeblockingfilter(Atom context)
{
    if (!versions::readsDeblockingFilter(contentVersion()))
        return 0;
    PlayerToplevel* top = toplevelOf(this);
    // Reading the property and converting it to a number can run script. An exception from there
    // ends here, so it does not stop the load.
    ExceptionFrame frame(core());
    try {
        Traits* jpeg = top->playerClassTraits(scriptblocks::player::classes::JPEGLoaderContext::id);
        // The null and object tests come first because toTraits is meant for a real object.
        if (!isObjectAtom(context) || isNullOrUndefinedAtom(context) || !top->toTraits(context)->isSubtypeOf(jpeg))
            return 0;
        return core()->atomToNumber(top->getPublicProperty(context, text(core(), "deblockingFilter")));
    } catch (const ScriptException&) {
        frame.beginCatch();
        return 0;
    }
}

// Compares the underlying domain environments, not the script objects, so two ApplicationDomain
// objects wrapping the same domain both pass. Under this version rule a null domain is refused as
// well.
void LoaderObject::requireCurrentDomain(ApplicationDomainObject* domain)
{
    if (versions::loadsOnlyIntoCurrentDomain(contentVersion()) && (!domain || domain->domainEnv() != toplevelOf(this)->currentDomainEnv()))
        toplevel()->throwIllegalOperationError(kOneDomainOnly);
}

// The policy and parent checks throw before anything is reset, so a load refused by them leaves
// the current content and LoaderInfo in place.
void LoaderObject::beginLoad(Atom parameters, String* imageDecodingPolicy, ContainerObject* requestedContentParent)
{
    // A null policy, which file promise loads pass, keeps the value set by an earlier load.
    if (imageDecodingPolicy) {
        const std::string policy = utf8(imageDecodingPolicy);
        if (policy == "onDemand")
            m_decodingPolicy = 0;
        else if (policy == "onLoad")
            m_decodingPolicy = 1;
        else
            toplevel()->throwArgumentError(kNotAcceptedValue, text(core(), "imageDecodingPolicy"));
    }
    if (requestedContentParent && versions::checksLoaderContextParameters(contentVersion()) && dynamic_cast<LoaderObject*>(requestedContentParent))
        toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kRequestedParentIsLoader,
                                      text(core(), "LoaderContext.requestedContentParent"));
    m_info->reset();
    if (versions::checksLoaderContextParameters(contentVersion()) && isObjectAtom(parameters) && !isNullOrUndefinedAtom(parameters)) {
        OxmObject* given = atomPointer<OxmObject>(parameters);
        // Walks the enumerable properties; index 0 both starts and ends the walk. With {a: "1", b:
        // 2} the value of 'a' passes and 'b' throws.
        for (int32_t index = given->nextNameIndex(0); index > 0; index = given->nextNameIndex(index))
            if (!isStringAtom(given->nextValue(index)))
                toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kParametersNotStrings,
                                              text(core(), "LoaderContext.parameters"));
    }
    m_info->setParameters(parameters);
    m_bytesLoaded = m_bytesTotal = 0;
    // Dispatches "unload" if content was there, so script can run at this point, before the new
    // content player is made.
    removeContent();
    m_requestedParent = versions::checksLoaderContextParameters(contentVersion()) ? requestedContentParent : nullptr;
}

// The player was built on the host, so it has to go while the host still lives. The URL streams
// are detached but not deleted, since one may be in the middle of a notification. Clearing m_host
// tells the destructor that this work is done.
void LoaderObject::hostClosing()
{
    detachStream();
    for (auto& stream : m_urlStreams)
        stream->detach();
    m_player.reset();
    m_retired.clear();
    m_host = nullptr;
}

// Cuts the running load off from the Loader and may be called repeatedly or with no stream at all.
// The content player and what it has already received stay.
void LoaderObject::detachStream()
{
    m_streamOpen = false;
    if (LoaderURLStream* web = m_urlStream) {
        // Its status and URLs stay for a later "httpStatus".
        m_urlStream = nullptr;
        m_httpStatus = web->httpStatus();
        m_responseURL = web->responseURL();
        web->detach();
    }
    // Deletes detached URL streams that are idle. One that is still notifying is kept and goes at
    // a later call or with the Loader.
    std::erase_if(m_urlStreams, [](const std::unique_ptr<LoaderURLStream>& s) { return s->detached() && !s->busy(); });
    if (!m_stream)
        return;
    m_stream->detach();
    // The move leaves m_stream null, so another call stops at the test above.
    m_retired.push_back(std::move(m_stream));
}

// The stream is detached first so that nothing more is fed to a player about to go. The content's
// code is then looked up through the living player, which is why listeners and timers are removed
// before the reset.
void LoaderObject::removeContent()
{
    detachStream();
    // Listeners the content's code added anywhere go with it, and so do the
    // timers it made.
    if (m_player && m_host)
        if (ScriptMovie* code = m_host->seams().movieCode(*m_player)) {
            EventDispatcherObject::removeListenersOfMovieEverywhere(code);
            if (IntervalMgr* timers = m_host->player() ? intervalsOf(*m_host->player()) : nullptr)
                timers->cancelMovieTimers(code);
        }
    // Noted before the reset, as the node cannot be asked for afterwards. "unload" goes out only
    // for content that had a root node, and its listeners already find the content null.
    const bool shown = m_player && m_player->displayNode();
    m_player.reset();
    if (shown)
        dispatchSimpleEvent(m_info.get(), text(core(), "unload"), false, false);
}

// Can leave m_player null when there is no timeline host or no display node; callers test for that
// before feeding data. m_url is set in either case.
void LoaderObject::createContentPlayer(const std::string& url)
{
    CorePlayer* player = toplevelOf(this)->playerCore()->corePlayer();
    auto* host = player ? dynamic_cast<TimelineHost*>(displayTreeOf(*player).timelineFactory) : nullptr;
    m_url = url;
    if (!host || !node())
        return;
    // The Loader is registered once per host, not once per load, and moves its registration if the
    // host has changed.
    if (m_host != host) {
        if (m_host)
            m_host->removeMovieOwner(this);
        host->addMovieOwner(this);
        m_host = host;
    }
    m_player = std::make_unique<ScriptPlayer>(*host);
    m_player->setUrl(url);
    m_player->setLoader(this);
    m_player->setRootParent(node());
    m_player->attachDisplayList(node()->getDisplayList(), false);
    // The LoaderInfo gets the new player before any data is fed, because the events raised by that
    // data are dispatched on it.
    m_info->setPlayerHandle(m_player->getHandle());
    m_info->setApplicationDomain(m_domain.get());
}

// Runs after beginLoad, so the previous content is already gone when one of the checks below
// throws. A security domain, a policy file request and a missing application domain are each
// refused with an error of their own.
void LoaderObject::applyBytesContext(bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
                                     SecurityDomainObject* securityDomain, double deblockingFilter, bool allowCodeImport)
{
    m_allowCodeImport = allowCodeImport;
    m_deblockingFilter = deblockingFilter;
    m_bytesLoad = true;
    // The caller's own bytes.
    m_policyState = PolicyState::Granted;
    // With no URL recorded, decidePolicyAgainFor leaves the grant alone.
    m_policyURL.clear();
    if (securityDomain)
        toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kBytesSecurityDomain, text(core(), "LoaderContext.securityDomain"));
    if (checkPolicyFile)
        toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kBytesPolicyFile, text(core(), "LoaderContext.checkPolicyFile"));
    if (!applicationDomain)
        toplevel()->throwArgumentError(kNullNamedArgument, text(core(), "applicationDomain"));
    m_domain = applicationDomain;
    ScriptMovie* caller = runningMovie(toplevelOf(this));
    createContentPlayer(caller ? caller->url() : std::string());
    // Set before the callers push data: onFirstFrame ignores a first frame that arrives in the
    // Idle state.
    m_state = State::Loading;
}

// Runs the whole load within the call: all bytes are pushed at once and the end is reported
// straight after, so events can go out before this returns.
void LoaderObject::_loadBytes(OxmObject* bytesObject, bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
                              SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, Atom parameters,
                              double deblockingFilter, bool allowCodeImport, String* imageDecodingPolicy)
{
    if (!bytesObject)
        toplevel()->throwNullArgumentError("bytes");
    ByteArray* bytes = static_cast<ByteArrayObject*>(bytesObject)->array();
    if (bytes->shareable())
        toplevel()->throwError(kSharedByteArray);
    beginLoad(parameters, imageDecodingPolicy, requestedContentParent);
    // Read after beginLoad, because an "unload" listener may have changed the array.
    const uint32_t length = bytes->length();
    if (length == 0)
        toplevel()->throwArgumentError(kEmptyBytes);
    // Copied: script code may change the array while the content loads.
    const std::vector<uint8_t> data(bytes->buffer().getData(), bytes->buffer().getData() + length);
    // The length test guards the four-byte read. Data without a movie signature, such as an image,
    // is not held to the current-domain rule.
    if (length >= 4 && isMovieSignature(data.data()))
        requireCurrentDomain(applicationDomain);
    applyBytesContext(checkPolicyFile, applicationDomain, securityDomain, deblockingFilter, allowCodeImport);
    if (!m_player)
        return;
    ScriptPlayer* player = m_player.get();
    // The total goes first and the data second, the same order LoaderStream keeps for URL loads.
    player->setBytesTotal(int32_t(length));
    player->pushData(data.data(), int32_t(length));
    // Listeners run by pushData may unload the content or start another load. The end is reported
    // only if the player fed here is still the current one.
    if (player == m_player.get())
        player->streamComplete(true, player->version());
}

// Null and digest requests are refused before anything changes. The URL itself is judged after
// beginLoad, so a SecurityError from that check finds the old content already removed.
void LoaderObject::_load(qorex::URLRequestObject* request, bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
                         SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, Atom parameters,
                         double deblockingFilter, bool allowCodeImport, String* imageDecodingPolicy)
{
    if (!request)
        toplevel()->throwNullArgumentError("request");
    if (request->hasDigest())
        toplevel()->throwIOError(kDigestUnsupported);
    beginLoad(parameters, imageDecodingPolicy, requestedContentParent);
    PlayerToplevel* top = toplevelOf(this);
    const UrlResolution resolved = resolveRequestURL(request);
    const std::string url = resolved.url();
    CorePlayer* player = top->playerCore()->corePlayer();
    SecurityContext* caller = callerSecurityContext(top);
    if (player) {
        // 1 permits the load; any other value doubles as the violation kind for the error.
        const int kind = securityOf(*player).classifyNavigationURL(url, caller, 2, isMultipartUpload(request, false));
        if (kind != 1)
            top->throwSecurityError(SecurityViolation(kind), text(core(), "Loader.load"), core()->strings().newStringUTF8(runningMovie(top) ? runningMovie(top)->url().c_str() : ""),
                                    core()->strings().newStringUTF8(url.c_str()));
    }
    m_allowCodeImport = true;
    m_bytesLoad = false;
    m_securityErrorSeen = false;
    // The caller's allowCodeImport is taken over only together with a security domain, which in
    // turn is accepted only from a movie in a remote sandbox. Without one, m_allowCodeImport stays
    // true even if false was passed.
    if (securityDomain) {
        ScriptMovie* movie = runningMovie(top);
        if (!movie || !isRemoteSandboxURL(movie->url()))
            toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, kSecurityDomainOutsideRemote);
        m_allowCodeImport = allowCodeImport;
    }
    m_reloadedURL = false;
    if (versions::loadsOnlyIntoCurrentDomain(contentVersion()) && endsWithMovieSuffix(url)) {
        requireCurrentDomain(applicationDomain);
        auto* cls = static_cast<LoaderClass*>(top->playerClass(scriptblocks::player::classes::Loader::id));
        auto& urls = cls->movieURLs();
        // Searched before the URL is added, or every load would look like a reload. The first load
        // of "a.qvx" gives false and the second true; the comparison is exact, so "A.qvx" counts
        // as another URL.
        m_reloadedURL = std::find(urls.begin(), urls.end(), url) != urls.end();
        urls.push_back(url);
    }
    m_domain = applicationDomain;
    createContentPlayer(url);
    m_deblockingFilter = deblockingFilter;
    m_state = State::Loading;
    if (!m_player || !player)
        return;
    // Detaching the previous stream stored its status and URL in these fields. They are cleared so
    // that this load cannot report them; -1 stands for no response yet.
    m_httpStatus = -1;
    m_requestURL.clear();
    m_responseURL.clear();
    loadOverProvider(*player, request, resolved, caller, checkPolicyFile);
}

// Builds the chain from the provider through LoaderURLStream and LoaderStream to the content
// player, fills in the request, settles the policy state and queues the stream last. It needs a
// content player, which _load has checked.
void LoaderObject::loadOverProvider(CorePlayer& player, qorex::URLRequestObject* request, const UrlResolution& resolved,
                                    SecurityContext* caller, bool checkPolicyFile)
{
    m_stream = std::make_unique<LoaderStream>(*m_player);
    m_stream->bind(resolved.url());
    auto stream = std::make_unique<LoaderURLStream>(player, *this, caller, *m_stream);
    // The plain pointer is taken before ownership moves into m_urlStreams; it marks the stream of
    // the current load among those kept there.
    m_urlStream = stream.get();
    m_urlStreams.push_back(std::move(stream));
    const LoadedRequest loaded = loadURLRequest(m_urlStream->provider(), request, 2, caller);
    m_urlStream->urlText = loaded.urlText;
    m_urlStream->headerNames = loaded.headerNames;
    m_urlStream->uploadChecked = m_urlStream->provider().checkPostBody();
    m_requestURL = loaded.urlText;
    // From here on _close has something to close.
    m_streamOpen = true;
    m_policyURL = loaded.urlText;
    if (checkPolicyFile) {
        // Stays undecided until the policy file has answered, and the request itself waits for
        // that too.
        m_policyState = PolicyState::Undecided;
        m_urlStream->queueAfterPolicyFile();
        return;
    }
    m_policyState = policyStateWithoutRequest(player, caller, loaded.urlText);
    requestsOf(player).enqueueProviderStream(&m_urlStream->provider());
}

// Stops the feeding but keeps the content received so far, unlike _unload. Once "complete" has
// gone out m_streamOpen is false, and a close then throws.
void LoaderObject::_close()
{
    if (!m_streamOpen && !m_promiseLoading)
        toplevel()->throwIOError(kNothingOpen);
    closeStream();
    m_promiseLoading = false;
}

void LoaderObject::_loadFilePromiseStart(bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
                                         SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent,
                                         Atom parameters, double deblockingFilter, bool allowCodeImport)
{
    beginLoad(parameters, nullptr, requestedContentParent);
    applyBytesContext(checkPolicyFile, applicationDomain, securityDomain, deblockingFilter, allowCodeImport);
    // Set before "open" goes out, so a listener that calls _close there finds a running load.
    m_promiseLoading = true;
    dispatchOpen();
}

// Without a running promise load or a player the call does nothing and leaves the array as it is.
void LoaderObject::_promiseLoadProgress(OxmObject* bytesObject)
{
    if (!bytesObject)
        toplevel()->throwNullArgumentError("bytes");
    ByteArray* bytes = static_cast<ByteArrayObject*>(bytesObject)->array();
    if (!m_promiseLoading || !m_player || bytes->length() == 0)
        return;
    // Copied: the content's listeners may change the array while it loads.
    const std::vector<uint8_t> data(bytes->buffer().getData(), bytes->buffer().getData() + bytes->length());
    // Emptied before the push, so bytes that a listener writes into the array meanwhile are not
    // wiped.
    bytes->clear();
    m_player->pushData(data.data(), int32_t(data.size()));
}

// Clearing the flag first makes a second call, or a close after completion, do nothing.
void LoaderObject::_promiseLoadCompleted()
{
    if (!m_promiseLoading)
        return;
    m_promiseLoading = false;
    if (!m_player)
        return;
    ScriptPlayer* player = m_player.get();
    // A promise's size is not known beforehand, so the count so far becomes the total: after
    // counted pieces of 300 and 200 bytes it is 500.
    player->setBytesTotal(int32_t(m_bytesLoaded));
    // Setting the total can send a progress event, whose listeners may have replaced the player.
    if (player == m_player.get())
        player->streamComplete(true, player->version());
}

// Ends the feeding and reports the error, but leaves the content player and m_state as they are.
void LoaderObject::_dispatchIOErrorEvent(int32_t errorId)
{
    m_promiseLoading = false;
    dispatchIOErrorEvent(m_info.get(), text(core(), "ioError"), false, false, errorId, nullptr);
}

void LoaderObject::closeStream() { detachStream(); }

// "unload" goes out from removeContent, before the state becomes Idle. That Idle state is how
// onFirstFrame notices that an "init" listener unloaded the content.
void LoaderObject::_unload(bool, bool)
{
    m_info->reset();
    removeContent();
    m_state = State::Idle;
    m_domain = nullptr;
    m_streamOpen = false;
    m_promiseLoading = false;
}

void LoaderObject::dispatchProgress()
{
    dispatchProgressEvent(m_info.get(), text(core(), "progress"), false, false, m_bytesLoaded, m_bytesTotal);
}

void LoaderObject::dispatchOpen()
{
    dispatchSimpleEvent(m_info.get(), text(core(), "open"), false, false);
}

void LoaderObject::setBytesTotal(int32_t total)
{
    // A negative total counts as 0, since the cast alone would turn -1 into 4294967295.
    m_bytesTotal = uint32_t(std::max(total, 0));
    dispatchProgress();
}

void LoaderObject::addBytesLoaded(int32_t count)
{
    // A negative count adds nothing but still sends a progress event.
    m_bytesLoaded += uint32_t(std::max(count, 0));
    dispatchProgress();
}

// Acts once per load: a player that is no longer current, or a state other than Loading and
// CompleteFirst, is ignored. It places the content, sends "init", tells the observer and then
// sends a "complete" that had to wait.
void LoaderObject::onFirstFrame(ScriptPlayer& movie)
{
    if (&movie != m_player.get() || (m_state != State::Loading && m_state != State::CompleteFirst))
        return;
    // Remembered here because the state is overwritten before the waiting "complete" is sent.
    const bool completeWaits = m_state == State::CompleteFirst;
    // An image's Bitmap becomes this Loader's child in place of its root.
    if (SObject* root = movie.displayNode(); root && DisplayObject::ofNode(root))
        movie.liftImageContent();
    // Done before "init", so that its listeners find the content where it was asked to be.
    placeInRequestedParent(movie);
    m_state = State::InitDone;
    m_info->markInitialised();
    dispatchSimpleEvent(m_info.get(), text(core(), "init"), false, false);
    if (m_contentObserver && m_state == State::InitDone)   // no listener unloaded it
        m_contentObserver->contentShown(*this, m_info->get_width(), m_info->get_height());
    // If an "init" listener unloaded the content, the state is Idle and onComplete sends nothing.
    if (completeWaits)
        onComplete();
}

void LoaderObject::placeInRequestedParent(ScriptPlayer& movie)
{
    // Taken out of the member at once, so one load tries the move a single time whatever the
    // result.
    ContainerObject* parent = m_requestedParent.get();
    m_requestedParent = nullptr;
    SObject* root = movie.displayNode();
    if (!parent || !root)
        return;
    // Content of the older engine stays where its Loader put it; other
    // content moves when the code that made the parent may read it.
    const bool legacy = movie.contentKind() == ContentKind::Movie && !movie.runsVmCode();
    SObject* lifted = movie.liftedContent();
    // For a lifted image the Bitmap is moved, not the root it came from.
    DisplayObject* content = DisplayObject::ofNode(lifted ? lifted : root);
    if (!content && !legacy)
        return;
    const PlayerCodeContext* made = parent->origin();
    PlayerOxmCore* vm = playerToplevel()->playerCore();
    CorePlayer* player = vm->corePlayer();
    SecurityContext* parentContext = made && made->movie() ? movieSecurityContext(*vm, *made->movie()) : nullptr;
    bool refused = false;
    ExceptionFrame frame(core());
    try {
        // Thrown inside the try on purpose of the flow: the catch below turns it into the same
        // "asyncError" as a failing addChild.
        if (legacy)
            toplevel()->throwArgumentError(kLegacyContentMoved);
        refused = player && parentContext && contentAccess(*player, parentContext, movie) != 1;
        if (!refused)
            parent->addChild(content);
    } catch (const ScriptException&) {
        frame.beginCatch();
        dispatchAsyncErrorEvent(m_info.get(), text(core(), "asyncError"), false, false, kRequestedParentAddFailed,
                                text(core(), "addChild"), core()->errors().pendingException()->atom());
    }
    frame.endTry();
    // Sent after the try has ended, so an exception raised while dispatching is not mistaken for a
    // failed addChild.
    if (refused) {
        CoreStrings& strings = core()->strings();
        // 'made' and its movie exist here, since a refusal requires the parent's context, which
        // was obtained from them.
        const std::string parentURL = made->movie()->url();
        dispatchSecurityErrorEvent(m_info.get(), kSandboxViolation, text(core(), "LoaderContext.requestedContentParent"),
                                   strings.newStringUTF8(parentURL.c_str()), strings.newStringUTF8(movie.url().c_str()));
    }
}

// Sends "complete" after "init", or at once for content that is no movie. In the Loading state it
// only notes CompleteFirst, and onFirstFrame calls again later; in the other states the call is
// dropped.
void LoaderObject::onComplete()
{
    // Content that is no movie has no first frame: its completion goes out at once.
    const bool noMovie = m_player && m_player->contentKind() == ContentKind::Unknown;
    if (m_state != State::InitDone && !noMovie) {
        if (m_state == State::Loading)
            m_state = State::CompleteFirst;
        return;
    }
    // Reset before the events, so a load started by a "complete" listener keeps the state it sets.
    m_state = State::Idle;
    m_streamOpen = false;
    dispatchHttpStatus();
    dispatchSimpleEvent(m_info.get(), text(core(), "complete"), false, false);
}

void LoaderObject::dispatchHttpStatus()
{
    int32_t status = m_httpStatus;
    std::string responseURL = m_responseURL;
    // A stream still attached has the current values; the members hold those of one already
    // detached.
    if (m_urlStream) {
        status = m_urlStream->httpStatus();
        responseURL = m_urlStream->responseURL();
    }
    if (status == -1)
        return;
    OxmCore* c = core();
    dispatchHTTPStatusEvent(m_info.get(), text(c, "httpStatus"), false, false, status,
                            c->strings().newStringUTF8(m_requestURL.data(), int32_t(m_requestURL.size())),
                            c->strings().newStringUTF8(responseURL.data(), int32_t(responseURL.size())));
}

// Stays silent when refuseRequest or failAttachment has already reported this failure, so script
// does not get a second error for it.
void LoaderObject::failWithIOError(int32_t errorId)
{
    m_state = State::Idle;
    m_streamOpen = false;
    if (!m_securityErrorSeen && !m_attachmentRefused)
        dispatchHttpStatus();
    if (!m_securityErrorSeen && !m_attachmentRefused)
        dispatchIOErrorEvent(m_info.get(), text(core(), "ioError"), false, false, errorId, core()->strings().newStringUTF8(m_url.c_str()));
    // Cleared after one use, so the next failure is reported again.
    m_securityErrorSeen = m_attachmentRefused = false;
}

void LoaderObject::failWithSecurityError(int32_t errorId)
{
    m_state = State::Idle;
    m_streamOpen = false;
    // The status goes out before the error, as in the other failure paths.
    dispatchHttpStatus();
    dispatchSecurityErrorEvent(m_info.get(), errorId, core()->strings().newStringUTF8(m_url.c_str()));
}

void LoaderObject::refuseRequest(int32_t errorId, const std::string& source, const std::string& target)
{
    m_state = State::Idle;
    // Set before any event, so an I/O failure that follows from the same request finds it and
    // sends no "ioError".
    m_securityErrorSeen = true;
    dispatchHttpStatus();
    detachStream();
    dispatchSecurityErrorEvent(m_info.get(), errorId, core()->strings().newStringUTF8(source.c_str()),
                               core()->strings().newStringUTF8(target.c_str()));
}

void LoaderObject::failAttachment()
{
    // Marks the failure as reported, so that a following failWithIOError sends nothing.
    m_attachmentRefused = true;
    failWithSecurityError(kAttachmentRefused);
}

// A bytes or promise load is fed from within a script call, so the refusal is thrown to that
// caller with 'errorId'. A URL load has no such caller and gets a "securityError" event, which
// carries kCodeImportRefused instead.
void LoaderObject::refuseCodeImport(int32_t errorId)
{
    if (m_bytesLoad) {
        m_state = State::Idle;
        m_streamOpen = false;
        toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, errorId);
    }
    failWithSecurityError(kCodeImportRefused);
}

} // namespace coreplayer
