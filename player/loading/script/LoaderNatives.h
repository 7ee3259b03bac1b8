#pragma once
// The native halves of zolvo.display::Loader and LoaderInfo. A Loader owns
// the content player of its current load (a ScriptPlayer whose root node
// is the Loader's only child) and answers the player's callbacks with
// events on its LoaderInfo; none reaches the Loader itself. "init" comes at
// the content's first frame and always before "complete", which waits for
// it when the stream ends first.

#include "gc/barriers/RCPtr.h"
#include "player/display/script/objects/ContainerObject.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/MovieLoaderInfo.h"
#include "player/display/runner/TimelineHost.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/system/script/SecurityClass.h"
#include "player/loading/script/ApplicationDomainNatives.h"
#include "player/display/runner/ContentAccess.h"
#include "net/script/requests/URLRequestNatives.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class LoaderInfoObject;
class LoaderStream;
class LoaderURLStream;
class CorePlayer;
class SecurityContext;
class UrlResolution;
class ScriptPlayer;
class ScriptPlayerHandle;

class LoaderObject;

// Told once a Loader's content has its first frame, with the content's size
// in pixels: the text field a Loader shows an embedded image for.
class LoaderContentObserver {
public:
    virtual void contentShown(LoaderObject& loader, int32_t width, int32_t height) = 0;

protected:
    ~LoaderContentObserver() = default;
};

class LoaderObject final : public ContainerObject, public LoaderCallbacks, public HostedMovieOwner {
public:
    enum class State : int32_t { Idle = 0, Loading = 1, InitDone = 2, CompleteFirst = 3, Decoding = 4 };

    LoaderObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~LoaderObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // SecurityError when the caller may not read the content (named 'member').
    DisplayObject* get_content() { return contentFor("Loader.content"); }
    DisplayObject* contentFor(const char* member);
    // SecurityError (of the refusal's kind, naming 'member') unless the
    // running code may reach the code that made this Loader.
    void requireReachable(const char* member) { requireAccessTo(*this, member); }
    LoaderInfoObject* get_contentLoaderInfo() { return m_info.get(); }
    double _getJPEGLoaderContextdeblockingfilter(qorex::Atom context);
    void _load(qorex::URLRequestObject* request, bool checkPolicyFile, qorex::ApplicationDomainObject* applicationDomain,
               qorex::SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, qorex::Atom parameters,
               double deblockingFilter, bool allowCodeImport, qorex::String* imageDecodingPolicy);
    void _loadBytes(qorex::OxmObject* bytes, bool checkPolicyFile, qorex::ApplicationDomainObject* applicationDomain,
                    qorex::SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, qorex::Atom parameters,
                    double deblockingFilter, bool allowCodeImport, qorex::String* imageDecodingPolicy);
    void _unload(bool stop, bool gc);
    // IOError 2029 when neither a stream nor a file promise is loading.
    void _close();
    // A file promise load: the checks and context of a bytes load, then
    // "open"; the promise's bytes arrive through _promiseLoadProgress and
    // the load ends with _promiseLoadCompleted, _promiseLoadClose or
    // _dispatchIOErrorEvent.
    void _loadFilePromiseStart(bool checkPolicyFile, qorex::ApplicationDomainObject* applicationDomain,
                               qorex::SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent,
                               qorex::Atom parameters, double deblockingFilter, bool allowCodeImport);
    // Feeds and empties 'bytes' while a promise load runs.
    void _promiseLoadProgress(qorex::OxmObject* bytes);
    void _promiseLoadCompleted();
    void _promiseLoadClose() { _promiseLoadCompleted(); }
    void _dispatchIOErrorEvent(int32_t errorId);
    qorex::OxmObject* _getUncaughtErrorEvents() { return m_uncaughtErrorEvents.get(); }
    void _setUncaughtErrorEvents(qorex::OxmObject* events) { m_uncaughtErrorEvents = events; }

    // The LoaderInfo, made by the script constructor.
    void makeLoaderInfo();
    State state() const { return m_state; }
    ScriptPlayer* contentPlayer() const { return m_player.get(); }
    qorex::ApplicationDomainObject* applicationDomain() const { return m_domain.get(); }
    const std::string& url() const { return m_url; }
    bool bytesLoad() const { return m_bytesLoad; }
    // Told after "init" of every later load; the observer outlives the Loader.
    void setContentObserver(LoaderContentObserver* observer) { m_contentObserver = observer; }

    // ---- LoaderCallbacks ----
    void dispatchOpen() override;
    void setBytesTotal(int32_t total) override;
    void addBytesLoaded(int32_t count) override;
    void onComplete() override;
    void failWithIOError(int32_t errorId) override;
    void failWithSecurityError(int32_t errorId) override;
    // A request the cross-domain rules refused: "httpStatus", then the
    // security error naming the requester's URL and the target; no
    // "ioError" follows.
    void refuseRequest(int32_t errorId, const std::string& source, const std::string& target);
    // Whether the caller may read the content's data: a load with
    // checkPolicyFile takes its policy file's answer; any other load what
    // the policy files loaded when it started say; bytes and promise loads
    // are the caller's own.
    PolicyState policyState() const { return m_policyState; }
    void setPolicyState(PolicyState state) { m_policyState = state; }
    // A response of another origin than the one the state was decided for:
    // a grant holds only when that origin's loaded policy files grant too.
    void decidePolicyAgainFor(const std::string& responseURL);
    void closeStream() override;
    bool isReload() const override { return m_reloadedURL; }
    bool inApplicationSandbox() const override;
    bool hasUnboundDomain() const override;
    void bindApplicationDomain(ScriptPlayer& movie) override;
    qorex::DomainEnv* contentDomainEnv() const override;
    // The security domains of the code that made this Loader and of the
    // content's context (LoaderInfo.sameDomain); true without that code.
    bool inLoadersSecurityDomain(const ScriptPlayer& movie) const override;
    // Whether the content's code may reach the code that made this Loader
    // (LoaderInfo.parentAllowsChild), and the other way round
    // (childAllowsParent), as the access rules answer for their contexts:
    // the loading side's Security.allowDomain decides the first, the
    // content's the second. True without that code.
    bool contentReachesLoader(const ScriptPlayer& movie) const;
    bool loaderReachesContent(const ScriptPlayer& movie) const;
    void onFirstFrame(ScriptPlayer& movie) override;
    void failAttachment() override;
    void refuseCodeImport(int32_t errorId) override;
    bool allowsCodeImport() const override { return m_allowCodeImport; }
    double jpegDeblocking() const override { return m_deblockingFilter; }
    qorex::OxmObject* loaderObject() override { return this; }
    qorex::OxmObject* contentLoaderInfo() override;
    qorex::OxmObject* loaderUncaughtErrorEvents() override { return m_uncaughtErrorEvents.get(); }
    qorex::OxmObject* contentUncaughtErrorEvents(bool make) override;

    // ---- HostedMovieOwner ----
    // The content goes (and the stream stops reaching it) while the host lives.
    void hostClosing() override;

private:
    // The contexts of the code that made this Loader and of the content;
    // 'known' is false without that code or without a player.
    struct SecuritySides {
        bool known = false;
        SecurityContext* loading = nullptr;
        SecurityContext* content = nullptr;
    };
    SecuritySides securitySides(const ScriptPlayer& movie) const;
    // The content moves from this Loader to the requested parent when the
    // code that made that parent may read it; otherwise it stays, and
    // "securityError" 2047 (refused) or "asyncError" 2195 (addChild threw,
    // or the content is the older engine's: ArgumentError 2180) goes out on
    // the LoaderInfo.
    void placeInRequestedParent(ScriptPlayer& movie);
    // The checks and resets every load begins with.
    void beginLoad(qorex::Atom parameters, qorex::String* imageDecodingPolicy, ContainerObject* requestedContentParent);
    // IllegalOperationError 3747 unless 'domain' wraps the running code's domain.
    void requireCurrentDomain(qorex::ApplicationDomainObject* domain);
    // The context of a bytes or promise load; makes the content player.
    void applyBytesContext(bool checkPolicyFile, qorex::ApplicationDomainObject* applicationDomain,
                           qorex::SecurityDomainObject* securityDomain, double deblockingFilter, bool allowCodeImport);
    // The content player of a new load, its root to be placed under this node.
    void createContentPlayer(const std::string& url);
    void removeContent();
    // The URL stream's later reports reach nothing.
    void detachStream();
    // "httpStatus" with the status and URLs of the stream, or the ones kept
    // when it was detached; nothing before a response (status -1).
    void dispatchHttpStatus();
    // _load's hand-over of its request to the player's URL stream provider.
    // With checkPolicyFile the stream is queued once the target's policy
    // file has answered.
    void loadOverProvider(CorePlayer& player, qorex::URLRequestObject* request, const UrlResolution& resolved,
                          SecurityContext* caller, bool checkPolicyFile);
    void dispatchInit();
    void dispatchProgress();
    void forgetPlayer();
    int32_t contentVersion();

    KKgc::RCPtr<LoaderInfoObject> m_info;
    KKgc::RCPtr<qorex::OxmObject> m_uncaughtErrorEvents;
    KKgc::RCPtr<qorex::ApplicationDomainObject> m_domain;
    // LoaderContext.requestedContentParent of the running load (content
    // version 11 and later), until the content is placed.
    KKgc::RCPtr<ContainerObject> m_requestedParent;
    std::unique_ptr<ScriptPlayer> m_player;
    std::unique_ptr<LoaderStream> m_stream;
    // The provider stream of the URL load feeding m_stream, and those detached
    // while their notifications still ran (deleted once idle).
    LoaderURLStream* m_urlStream = nullptr;
    std::vector<std::unique_ptr<LoaderURLStream>> m_urlStreams;
    int32_t m_httpStatus = -1;
    PolicyState m_policyState = PolicyState::Granted;
    // The URL the policy state was decided for.
    std::string m_policyURL;
    std::string m_requestURL;
    std::string m_responseURL;
    std::vector<std::unique_ptr<LoaderStream>> m_retired;
    // The host of the content player while this Loader is one of its owners.
    TimelineHost* m_host = nullptr;
    State m_state = State::Idle;
    int32_t m_decodingPolicy = 0;
    uint32_t m_bytesLoaded = 0;
    uint32_t m_bytesTotal = 0;
    bool m_bytesLoad = false;
    bool m_allowCodeImport = true;
    bool m_reloadedURL = false;
    bool m_securityErrorSeen = false;
    bool m_attachmentRefused = false;
    bool m_streamOpen = false;
    bool m_promiseLoading = false;   // a file promise feeds the content player
    double m_deblockingFilter = 0;
    std::string m_url;
    LoaderContentObserver* m_contentObserver = nullptr;
};

class LoaderInfoObject final : public EventDispatcherObject {
public:
    LoaderInfoObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~LoaderInfoObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    bool isLoaderInfo() const override { return true; }

    // ---- Natives ----
    qorex::String* get_loaderURL();
    qorex::String* get_url();
    bool get_isURLInaccessible();
    uint32_t get_bytesLoaded();
    uint32_t get_bytesTotal();
    qorex::ApplicationDomainObject* get_applicationDomain();
    // Error 2099 before "init", 2098 when the content is not a movie.
    uint32_t get_qvxVersion();
    uint32_t get_tavolaVersion();
    double get_frameRate();
    // Error 2099 before "init".
    int32_t get_width();
    int32_t get_height();
    qorex::String* get_contentType() { return m_contentType.get(); }
    EventDispatcherObject* get_sharedEvents() { return m_sharedEvents.get(); }
    bool get_sameDomain();
    bool get_parentAllowsChild();
    bool get_childAllowsParent();
    // SecurityError when the caller may not reach the Loader's code.
    LoaderObject* get_loader();
    DisplayObject* get_content();
    qorex::OxmObject* get_bytes();
    // Readers other than the setting movie get a new sandbox bridge of
    // their own toplevel on every read. SecurityError 3206 when there is
    // no loader (parent) or no loaded content (child) to set it for;
    // ArgumentError 2004 for a value that is no object.
    qorex::Atom get_childSandboxBridge() { return bridgeFor(m_childBridge); }
    void set_childSandboxBridge(qorex::Atom door);
    qorex::Atom get_parentSandboxBridge() { return bridgeFor(m_parentBridge); }
    void set_parentSandboxBridge(qorex::Atom door);
    qorex::Atom _getArgs();
    qorex::OxmObject* _getUncaughtErrorEvents() { return m_uncaughtErrorEvents.get(); }
    void _setUncaughtErrorEvents(qorex::OxmObject* events) { m_uncaughtErrorEvents = events; }

    // ---- What the Loader sets ----
    void init(LoaderObject* loader, qorex::ApplicationDomainObject* domain);
    void reset();
    void setPlayerHandle(ScriptPlayerHandle* handle);
    void setApplicationDomain(qorex::ApplicationDomainObject* domain) { m_domain = domain; }
    void setParameters(qorex::Atom parameters);
    // Fills the header values from the player and sets the init flag.
    void markInitialised();
    bool initDone() const { return m_initDone; }
    LoaderObject* rawLoader() const { return m_loader.get(); }
    void setSharedEvents(EventDispatcherObject* events) { m_sharedEvents = events; }

private:
    // A published object, the movie whose code set it and that code's toplevel.
    struct Bridge {
        qorex::Atom door = qorex::kNullObjectAtom;   // counted
        const void* setter = nullptr;
        qorex::Toplevel* toplevel = nullptr;
    };

    ScriptPlayer* player() const;
    void requireInit(bool movieOnly);
    qorex::Atom bridgeFor(const Bridge& bridge);
    void setBridge(Bridge& bridge, qorex::Atom door, bool allowed, const char* property);
    void clearBridge(Bridge& bridge);

    ScriptPlayerHandle* m_handle = nullptr;
    KKgc::RCPtr<LoaderObject> m_loader;
    KKgc::RCPtr<qorex::ApplicationDomainObject> m_domain;
    KKgc::RCPtr<qorex::String> m_contentType;
    KKgc::RCPtr<EventDispatcherObject> m_sharedEvents;
    KKgc::RCPtr<qorex::OxmObject> m_uncaughtErrorEvents;
    qorex::Atom m_parameters = qorex::kNullObjectAtom;   // counted
    KKgc::RCPtr<qorex::OxmObject> m_bytes;
    Bridge m_childBridge;
    Bridge m_parentBridge;
    double m_width = 0;
    double m_height = 0;
    double m_frameRate = 0;
    uint32_t m_qvxVersion = 0;
    uint32_t m_tavolaVersion = 0;
    bool m_initDone = false;
    bool m_isMovie = false;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::LoaderInfoObject;
using coreplayer::LoaderObject;

class LoaderClass final : public ClassClosure {
public:
    explicit LoaderClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    LoaderClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }
    // Every movie URL loaded through a Loader, in load order.
    std::vector<std::string>& movieURLs() { return m_movieURLs; }

private:
    std::vector<std::string> m_movieURLs;
};

class LoaderInfoClass final : public ClassClosure, public coreplayer::MovieLoaderInfoMaker {
public:
    explicit LoaderInfoClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    LoaderInfoClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    OxmObject* newMovieLoaderInfo(coreplayer::ScriptPlayer& movie) override;
    void rootReady(OxmObject* info) override;
};

} // namespace qorex
