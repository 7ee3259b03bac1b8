/*
 * Keeps a list of policy files and answers cross-origin requests from the rules of the files that
 * cover the target. A request that needs a file not loaded yet is parked on that file, and the
 * per-frame tick starts the fetch. For HTTP the load passes through the player's request queue and
 * comes back to processMetaPolicyHeader, which settles the file's state and sends the parked
 * requests through checkRequest again. A file's state therefore has to be final before its
 * requests are released, because the second check reads it.
 */
#include "net/policy/PolicyFileManager.h"

#include "net/address/HostText.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlSchemes.h"
#include "player/core/url/UrlText.h"
#include "net/policy/PolicyFileLoader.h"
#include "net/policy/PolicySocketStream.h"
#include "net/policy/SocketPolicyUrl.h"

#include <algorithm>

namespace coreplayer {

// When stripping the default port yields no text, the input itself is used, so a URL that does not
// resolve still gets a key. Host normalization runs last, on whichever text was chosen.
std::string normalizePolicyURL(std::string_view url)
{
    UrlResolution parsed;
    parsed.set(url, nullptr, false);
    std::string text = stripDefaultPort(parsed);
    if (text.empty())
        text = std::string(url);
    qnet::normalizeURLHostAddress(text);
    return text;
}

// A fetch waiting in the player's URL request queue. The manager may go
// first (its files and fetches with it): then the drain starts nothing.
class PolicyFileManager::QueuedFetch final : public URLRequestFetch {
public:
    // The weak pointer refers to the manager's own pointer cell, not to the manager, so holding it
    // does not keep the manager alive.
    QueuedFetch(std::weak_ptr<PolicyFileManager*> manager, PolicyFileLoader* fetch)
        : m_manager(std::move(manager))
        , m_fetch(fetch)
    {
    }
    void start() override
    {
        if (std::shared_ptr<PolicyFileManager*> alive = m_manager.lock())
            (*alive)->startQueued(m_fetch);
    }

private:
    std::weak_ptr<PolicyFileManager*> m_manager;
    // May outlive its loader; startQueued looks it up by address before reading anything through
    // it.
    PolicyFileLoader* m_fetch;
};

PolicyFileManager::PolicyFileManager(CorePlayer& player, StreamLoader& loader)
    : m_player(player)
    , m_loader(loader)
{
}

PolicyFileManager::~PolicyFileManager()
{
    // Goes first, so a fetch still waiting in the queue finds its weak pointer expired and does
    // not call into a manager that is being torn down.
    m_self.reset();
    m_fetches.clear();
    m_files.clear();
}

KKgc::GC* PolicyFileManager::collector() const { return gcOf(m_player); }

bool PolicyFileManager::stopping() const { return isPlayerClosing(m_player) || isContentAborted(m_player); }

void PolicyFileManager::log(int level, int id, std::initializer_list<std::string> arguments)
{
    // Message texts take at most three arguments; further ones are dropped and missing ones become
    // empty strings.
    const std::string* given[3] = { nullptr, nullptr, nullptr };
    size_t n = 0;
    for (const std::string& argument : arguments)
        if (n < 3)
            given[n++] = &argument;
    auto text = [&](size_t i) { return given[i] ? given[i]->c_str() : ""; };
    bool toLog = globalsOf(m_player).settings().policyFileLog;
    reportPlayerMessage(m_player, level, id, toLog, text(0), text(1), text(2));
}

// Consumes the request: after this call, references into it, such as its requester URL, must not
// be used. The same holds for allow().
int PolicyFileManager::refuse(std::unique_ptr<CrossDomainRequest>& request)
{
    securityOf(m_player).completePermission(std::move(request), false);
    return 4;
}

int PolicyFileManager::allow(std::unique_ptr<CrossDomainRequest>& request)
{
    securityOf(m_player).completePermission(std::move(request), true);
    return 1;
}

void PolicyFileManager::addFile(std::unique_ptr<PolicyFile> file)
{
    // A file made while the player tears its movies down is not kept.
    if (isPlayerResetting(m_player))
        return;
    // Inserting at the front keeps the list newest first, and this shifts the vector's elements.
    // Pointers to the PolicyFile objects stay good, but iterators into m_files do not.
    m_files.insert(m_files.begin(), std::move(file));
}

// The file is only registered here, in its initial state; the next tick starts the fetch. The
// caller gets a pointer that m_files owns, or null while the player is resetting.
PolicyFile* PolicyFileManager::makeHttpFile(SecurityDomain* realm, const std::string& url, bool isExplicit,
    bool viaMediaLoader)
{
    auto file = std::make_unique<PolicyFile>(*this, realm, normalizePolicyURL(url), false);
    file->isExplicit = isExplicit;
    file->viaMediaLoader = viaMediaLoader;
    file->setScopeFrom(file->policyUrl);
    // A file is a master when its URL equals the master URL derived from that same URL, whether or
    // not it was asked for explicitly.
    file->isMaster = equalsNoCase(file->policyUrl, policyMasterURL(file->policyUrl));
    if (file->isMaster && realm)
        realm->masterFile = file.get();
    PolicyFile* made = file.get();
    if (isPlayerResetting(m_player))
        return nullptr;
    addFile(std::move(file));
    return made;
}

void PolicyFileManager::addTlsSocketFile(PolicyFile& plain)
{
    std::string url = plain.finalUrl;
    if (startsWithNoCase(url, "xml"))
        url = "tls" + url.substr(3);
    auto file = std::make_unique<PolicyFile>(*this, plain.realm, url, true);
    file->scope = plain.scope;
    file->secureScope = plain.secureScope;
    file->host = plain.host;
    file->port = plain.port;
    // The address the plain file reached, so the TLS fetch goes to the same
    // host without a second lookup.
    if (plain.addressValid)
        file->setSocketAddress(plain.socketAddress);
    file->isExplicit = plain.isExplicit;
    addFile(std::move(file));
}

// Runs once when a request arrives and again each time a file it waited on is settled. It returns
// 1, 3 or 4 as decide() does. On 1 and 4 the request has been completed and must not be touched.
int PolicyFileManager::checkRequest(std::unique_ptr<CrossDomainRequest>& request)
{
    CrossDomainRequest& r = *request;
    // The pending flag is cleared on the first pass, so a request that waits and is checked again
    // does not log its opening messages twice.
    bool firstPass = r.reasonLogPending;
    r.reasonLogPending = false;
    const std::string target = r.targetURL();
    const std::string& requester = r.requesterURL();
    size_t query = target.find('?');
    // Only the part before '?' must be ASCII; bytes of 128 and above in the query are accepted.
    if (std::any_of(target.begin(), query == std::string::npos ? target.end() : target.begin() + query,
            [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
        log(3, 104, { target });
        return refuse(request);
    }
    if (firstPass && r.needsData && !r.quiet)
        log(0, 93, { target, requester });
    if (r.needsHeaders) {
        // A header request that names no header, or whose first name is empty, has nothing a
        // policy could grant.
        if (r.headerNames.empty() || r.headerNames.front().empty())
            return refuse(request);
        if (firstPass && !r.quiet)
            log(0, 94, { target, requester });
    }
    // Failed files are forgotten after ten seconds, so they are fetched again.
    int64_t now = playerNowMs(m_player);
    // Uses the player clock: a file that failed at 5000 is dropped by the first check at 15000 or
    // later. Until then it stays listed and still counts as a seen master below, which prevents an
    // immediate refetch.
    for (auto it = m_files.begin(); it != m_files.end();) {
        if ((*it)->state == PolicyFile::State::Failed && now - (*it)->failureTime >= kFailureExpiryMs)
            it = m_files.erase(it);
        else
            ++it;
    }
    SecurityContext* context = r.context();
    bool localWithNetwork = context && context->getSandboxType() == SandboxType::LocalWithNetwork;
    // Content in the local-with-network sandbox has no domain of its own to match, so it is
    // presented to the rules as "*".
    std::string domain = localWithNetwork ? std::string("*") : securityOf(m_player).getURLDomain(requester, true);
    bool requesterHttps = startsWithNoCase(requester, "https:");
    SocketPolicyUrl socketUrl;
    bool socket = parseSocketPolicyUrl(target, socketUrl) || parseSecureSocketPolicyUrl(target, socketUrl);
    SecurityDomain* realm =
        securityOf(m_player).securityContexts().realmForHost(socket ? std::string_view(socketUrl.host) : std::string_view(target));
    if (!realm)
        return refuse(request);
    if (socket)
        return checkSocketRequest(request, firstPass, domain, requesterHttps, socketUrl.host, socketUrl.port, realm);
    const std::string master = policyMasterURL(normalizePolicyURL(target));
    // The two grants add up over the files: if one valid file grants the data and an older one
    // grants the headers, a request needing both is allowed at the second file.
    bool masterSeen = false, validSeen = false, dataGranted = false, headersGranted = false;
    PolicyFile* candidate = nullptr;
    const std::vector<std::string>* names = r.needsHeaders ? &r.headerNames : nullptr;
    for (const std::unique_ptr<PolicyFile>& owned : m_files) {
        PolicyFile& file = *owned;
        // Tested before the state and coverage checks, so a master in any state counts, even a
        // failed one or one whose redirect moved its scope away from the target.
        if (equalsNoCase(file.policyUrl, master) || equalsNoCase(file.finalUrl, master))
            masterSeen = true;
        if (file.isSocket || !file.covers(target))
            continue;
        if (file.isPending()) {
            // The walk goes on past a pending file, since a later valid one may already grant the
            // request. With several pending files the last one met, which is the oldest, is kept.
            candidate = &file;
            continue;
        }
        if (file.state != PolicyFile::State::Valid)
            continue;
        validSeen = true;
        if (r.needsData && !dataGranted)
            dataGranted = file.grants(0, domain, !requesterHttps, nullptr, 0);
        if (r.needsHeaders && !headersGranted)
            headersGranted = file.grants(1, domain, !requesterHttps, names, 0);
        if ((r.needsData && !dataGranted) || (r.needsHeaders && !headersGranted))
            continue;
        if (!r.quiet)
            log(0, 87, { target, file.finalUrl, requester });
        // Returning straight away matters: the request is gone, and completing it may run code
        // that changes the list being walked.
        return allow(request);
    }
    // Zero or more is a final answer for the caller; -1 means that no covering file is pending and
    // the request can still be decided below.
    if (int waited = waitOrAnswerSynchronous(request, candidate, masterSeen); waited >= 0)
        return waited;
    if (!masterSeen && realm->httpMetaPolicy != MetaPolicy::NoneAtAll) {
        // The request is parked on the new master file. If no file could be made, the request is
        // still held here and falls through to the fallback.
        if (PolicyFile* file = makeHttpFile(realm, master, false, r.policyViaAlternateLoader)) {
            file->waitingRequests.push_back(std::move(request));
            return 3;
        }
    }
    return refuseOrFallBack(request, validSeen);
}

int PolicyFileManager::waitOrAnswerSynchronous(std::unique_ptr<CrossDomainRequest>& request, PolicyFile* candidate,
    bool masterSeen)
{
    CrossDomainRequest& r = *request;
    if (r.synchronous) {
        // A synchronous request is never parked. With nothing pending and the master already
        // known, waiting could not change the result, so it is refused; otherwise 3 is written to
        // its result cell and the caller keeps the request.
        if (!candidate && masterSeen) {
            log(3, 88, { r.targetURL(), r.requesterURL() });
            return refuse(request);
        }
        if (r.resultCell)
            *r.resultCell = 3;
        return 3;
    }
    if (candidate) {
        candidate->waitingRequests.push_back(std::move(request));
        return 3;
    }
    return -1;
}

int PolicyFileManager::refuseOrFallBack(std::unique_ptr<CrossDomainRequest>& request, bool validSeen)
{
    // Copies are taken because the fallback check may consume the request before the log line is
    // written.
    const std::string target = request->targetURL(), requester = request->requesterURL();
    if (validSeen) {
        log(3, 88, { target, requester });
        return refuse(request);
    }
    if (!securityOf(m_player).checkSchemeChangePermission(request)) {
        log(3, 88, { target, requester });
        return 4;
    }
    // A request that the check took leaves a null pointer and counts as allowed; one that is still
    // held is reported as pending.
    return request ? 3 : 1;
}

void PolicyFileManager::releaseWaiting(PolicyFile& file)
{
    std::deque<std::unique_ptr<CrossDomainRequest>> waiting;
    // The queue is emptied before any request is checked again, because checkRequest may park a
    // request on a file anew. Requests are handled in the order they arrived, and the loop ends
    // after those present at the swap.
    waiting.swap(file.waitingRequests);
    while (!waiting.empty()) {
        std::unique_ptr<CrossDomainRequest> request = std::move(waiting.front());
        waiting.pop_front();
        checkRequest(request);
    }
}

void PolicyFileManager::startFetch(PolicyFile& file)
{
    auto fetch = std::make_unique<PolicyFileLoader>(static_cast<PolicyFileReceiver&>(*this), file.policyUrl);
    PolicyFileLoader& queued = *fetch;
    // The loader is stored before the request is queued, so that startQueued can find it in
    // m_fetches whenever the queue starts it.
    m_fetches.push_back(std::move(fetch));
    // The load waits its turn in the player's URL request queue, on behalf
    // of the settings host.
    auto request = std::make_unique<URLRequest>(securityOf(m_player));
    request->url = file.policyUrl;
    // The settings-host context is the one the load runs under, not the context of the content
    // that caused it.
    request->securityContext = securityOf(m_player).securityContexts().getSettingsHostContext();
    request->fetch = std::make_unique<QueuedFetch>(m_self, &queued);
    // A refusal is only noted here. Failing at once would settle the file and release its requests
    // in the middle of tick's walk over the files.
    if (!requestsOf(m_player).queueURLRequest(request.release()))
        queued.refuse();
}

void PolicyFileManager::startQueued(PolicyFileLoader* fetch)
{
    auto found = std::find_if(m_fetches.begin(), m_fetches.end(),
                              [&](const std::unique_ptr<PolicyFileLoader>& f) { return f.get() == fetch; });
    // The lookup has to come first: the loader may have been deleted, and done() and started() are
    // read only once the address was found in m_fetches.
    if (found == m_fetches.end() || fetch->done() || fetch->started() || stopping())
        return;
    ++m_fetchesStarted;
    fetch->start(m_player, m_loader);
}

void PolicyFileManager::tick()
{
    if (stopping())
        return;
    // Fetches the request queue would not take fail here, outside startFetch.
    for (size_t i = 0; i < m_fetches.size(); ++i)
        if (m_fetches[i]->refused())
            m_fetches[i]->fail();
    // Loads that have ended are let go here, outside their own reports.
    m_fetches.erase(std::remove_if(m_fetches.begin(), m_fetches.end(),
                        [](const std::unique_ptr<PolicyFileLoader>& fetch) { return fetch->done(); }),
        m_fetches.end());
    // Releasing requests can add files to m_files during the walk, so the walk uses a list of
    // pointers taken beforehand. Files added meanwhile are not in it and start at the next tick.
    std::vector<PolicyFile*> files;
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        files.push_back(file.get());
    const int64_t now = playerNowMs(m_player);
    for (PolicyFile* file : files) {
        // A fetch whose connection started at 10000 times out at the first tick from 13000 on. The
        // timedOut flag limits this to one log line and one abandon() per file.
        if (file->state == PolicyFile::State::Fetching && file->isSocket && file->timeoutEnabled && !file->timedOut
            && now - file->connectStartTime >= kSocketTimeoutMs) {
            file->timedOut = true;
            log(2, 80, { file->finalUrl });
            if (file->connection)
                file->connection->abandon();
        } else if (file->state == PolicyFile::State::Made && file->isSocket) {
            // Over the limit the file simply stays in the Made state and is tried again at the
            // next tick.
            if (m_connectionsInProgress < kMaxSocketConnections) {
                file->state = PolicyFile::State::Fetching;
                startSocketFetch(*file);
            }
        } else if (file->state == PolicyFile::State::SocketReady) {
            // The state changes before the release, because checkRequest consults the rules of
            // Valid files only.
            file->state = PolicyFile::State::Valid;
            releaseWaiting(*file);
        } else if (file->state == PolicyFile::State::Made && !file->isSocket) {
            // The media component's own loader is this same loader here.
            file->state = PolicyFile::State::Fetching;
            startFetch(*file);
        }
    }
}

void PolicyFileManager::processMetaPolicyHeader(const std::string& requestUrl, const std::string& finalUrl,
    bool succeeded, std::string_view data, const HttpHeaders* headers)
{
    if (stopping())
        return;
    // Both URLs are brought to the form the files are keyed by; a raw URL with an explicit default
    // port would not match its file.
    std::string requested = normalizePolicyURL(requestUrl);
    std::string final = normalizePolicyURL(finalUrl);
    auto found = std::find_if(m_files.begin(), m_files.end(),
        [&](const std::unique_ptr<PolicyFile>& file) { return equalsNoCase(file->policyUrl, requested); });
    if (found == m_files.end())
        return;
    PolicyFile& file = **found;
    // The meta-policy is applied before requests are released, since it may change the file's
    // state. Files that were waiting for this one as their master follow, even when it failed:
    // they were parsed earlier and need only its outcome.
    auto finishFile = [&] {
        if (file.state == PolicyFile::State::Valid)
            file.evaluateMetaPolicy();
        releaseWaiting(file);
        std::vector<PolicyFile*> dependents;
        dependents.swap(file.dependentFiles);
        for (PolicyFile* dependent : dependents) {
            dependent->state = PolicyFile::State::Valid;
            dependent->evaluateMetaPolicy();
            releaseWaiting(*dependent);
        }
    };
    if (!succeeded) {
        // A failure is logged only when some request is waiting for the file, and at a higher
        // level number when the file was asked for explicitly.
        if (!file.waitingRequests.empty())
            log(file.isExplicit ? 3 : 2, 55, { requested });
        file.state = PolicyFile::State::Failed;
        file.failureTime = playerNowMs(m_player);
        return finishFile();
    }
    // The role and scope from before the redirect are kept, because the lines below overwrite both
    // with those of the final URL.
    bool wasMaster = file.isMaster;
    std::string previousScope = file.scope;
    file.finalUrl = final;
    // After a redirect the file speaks for the place it was finally read from, not for the one
    // requested: a file redirected into /a/ gets the scope of its new URL.
    file.setScopeFrom(final);
    file.isMaster = equalsNoCase(final, policyMasterURL(final));
    if (file.realm) {
        // The realm's master pointer follows the redirect: a file that is no longer at the master
        // location clears it, but only if the pointer was its own.
        if (file.isMaster)
            file.realm->masterFile = &file;
        else if (file.realm->masterFile == &file)
            file.realm->masterFile = nullptr;
    }
    bool directoryChanged = !equalsNoCase(previousScope, file.scope);
    bool nonASCII = hasNonASCIIBeforeQuery(final);
    bool sameDomain = securityOf(m_player).isSameURLDomain(requested, final, true);
    // Either URL of another file matching either URL of this one makes it a duplicate. Files
    // already marked Duplicate are left out, so the one they repeat is not rejected on their
    // account.
    bool duplicate = std::any_of(m_files.begin(), m_files.end(), [&](const std::unique_ptr<PolicyFile>& other) {
        return other.get() != &file && other->state != PolicyFile::State::Duplicate
            && (equalsNoCase(other->policyUrl, requested) || equalsNoCase(other->finalUrl, requested)
                || equalsNoCase(other->policyUrl, final) || equalsNoCase(other->finalUrl, final));
    });
    bool acceptable = true, noneThisResponse = false;
    int kind = file.schemeKind();
    if (kind == 1 || kind == 2) {
        if (headers) {
            std::string type;
            headers->getValue("Content-Type", type);
            // Parameters are cut off: "text/xml; charset=utf-8" is compared as "text/xml". Without
            // a ';' the whole value is kept.
            file.contentType = type.substr(0, type.find(';'));
            acceptable = startsWithNoCase(file.contentType, "text/") || equalsNoCase(file.contentType, "application/xml")
                || equalsNoCase(file.contentType, "application/xhtml+xml");
            std::string permitted;
            // The name with the "X-" prefix is preferred; the plain one is read only when the
            // first is absent.
            if (headers->getValue("X-Permitted-Cross-Domain-Policies", permitted)
                || headers->getValue("Permitted-Cross-Domain-Policies", permitted))
                file.applyMetaPolicyHeader(permitted, noneThisResponse);
        } else {
            if (!m_noHeadersLogged)
                log(2, 63, {});
            m_noHeadersLogged = true;
            if (file.realm) {
                // With no headers to read, the realm is set to All. Recording a source also means
                // the file does not wait for a master below, as that wait applies only while the
                // source is NotSet.
                file.realm->httpMetaPolicy = MetaPolicy::All;
                file.realm->httpMetaPolicySource = MetaPolicySource::NoHeaders;
            }
        }
    }
    if (directoryChanged && sameDomain)
        log(2, 64, { requested, final });
    // The first failing test decides the state, so a redirect to another domain is rejected before
    // its content is parsed. A duplicate is set aside without a log line.
    if (nonASCII) {
        log(3, 103, { final });
        file.state = PolicyFile::State::Invalid;
    } else if (!sameDomain) {
        log(3, 65, { requested, final });
        file.state = PolicyFile::State::Invalid;
    } else if (duplicate) {
        file.state = PolicyFile::State::Duplicate;
    } else if (noneThisResponse) {
        log(3, 71, { final });
        file.state = PolicyFile::State::Invalid;
    } else if (acceptable) {
        if (!file.parse(data)) {
            log(3, 56, { final });
            file.state = PolicyFile::State::Invalid;
        } else {
            file.state = PolicyFile::State::Valid;
            // No header has settled the site's meta-policy yet, so a file outside the master
            // location cannot be judged until the master is known. A file requested at the master
            // location is exempt even if it was redirected away.
            if (file.realm && file.realm->httpMetaPolicySource == MetaPolicySource::NotSet && !file.isMaster && !wasMaster) {
                PolicyFile* master = file.realm->masterFile;
                if (!master) {
                    std::string masterURL = policyMasterURL(final);
                    SecurityDomain* masterRealm = securityOf(m_player).securityContexts().realmForHost(masterURL);
                    // This may insert into m_files and invalidate 'found'; 'file' refers to the
                    // object itself and stays usable.
                    master = makeHttpFile(masterRealm ? masterRealm : file.realm, masterURL, false, file.viaMediaLoader);
                }
                if (master && master->isPending()) {
                    // The parsed file goes back to Fetching, so new requests park on it. Returning
                    // without finishFile keeps the earlier ones waiting too; the master's own
                    // finishFile makes this file Valid and releases them.
                    file.state = PolicyFile::State::Fetching;
                    master->dependentFiles.push_back(&file);
                    return;
                }
            }
        }
    } else {
        if (!file.contentType.empty())
            log(3, 61, { final, file.contentType });
        else
            log(3, 62, { final });
        file.state = PolicyFile::State::Invalid;
    }
    finishFile();
}

// Bad, repeated or disallowed URLs are ignored without a message, and an accepted HTTP file is
// only registered for the next tick.
void PolicyFileManager::loadPolicyFile(SecurityContext* context, const std::string& url)
{
    if (stopping())
        return;
    SocketPolicyUrl socketUrl;
    if (parseSocketPolicyUrl(url, socketUrl))
        return registerSocketPolicy(socketUrl.host, socketUrl.port, false);
    if (parseSecureSocketPolicyUrl(url, socketUrl))
        return registerSocketPolicy(socketUrl.host, socketUrl.port, true);
    // Socket URLs that neither parser accepted end here and are not tried as HTTP files.
    if (startsWithNoCase(url, "xmlsocket://") || startsWithNoCase(url, "tlssocket://"))
        return;
    std::string normalized = normalizePolicyURL(url);
    // A file in any state blocks the new one, including a failed file that has not been forgotten
    // yet.
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        if (equalsNoCase(file->policyUrl, normalized) || equalsNoCase(file->finalUrl, normalized))
            return;
    bool scheme = startsWithNoCase(normalized, "http://") || startsWithNoCase(normalized, "https://")
        || startsWithNoCase(normalized, "ftp://") || startsWithNoCase(normalized, "rtmp://");
    if (!scheme || securityOf(m_player).classifyNavigationURL(normalized, context, 1, false) != 1)
        return;
    SecurityDomain* realm = securityOf(m_player).securityContexts().realmForHost(normalized);
    makeHttpFile(realm, normalized, true, false);
}

} // namespace coreplayer
