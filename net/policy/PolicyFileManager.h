#pragma once
// The player's cross-domain policy files: it fetches, keeps and evaluates
// them, and decides the permission requests the player's request check
// hands it (data from another origin, custom headers sent to it, a socket
// to it). An HTTP file's fetch is queued in the player's URL request queue
// on behalf of the settings-host context (so it needs no permission); when
// the drain reaches it, its PolicyFileLoader loads it through a URL stream
// provider of the player's stream loader and hands it back at the end.
//
// Times are the player clock's 64-bit milliseconds: a failed file is
// forgotten 10000 ms after its failure, so the next request fetches it
// again. Every log line goes through the player's message operation (and
// into policyfiles.txt when "PolicyFileLog" is set).

#include "player/core/security/CrossDomainRequest.h"
#include "net/policy/PolicyFile.h"
#include "net/policy/PolicyFileLoader.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace coreplayer {

class CorePlayer;
class HttpHeaders;
class StreamLoader;

class PolicyFileManager final : public PolicyFileDecider, public PolicyFileHost, private PolicyFileReceiver {
public:
    static constexpr int64_t kFailureExpiryMs = 10000;

    PolicyFileManager(CorePlayer& player, StreamLoader& loader);
    // Deletes every file with the requests still waiting on it.
    ~PolicyFileManager() override;

    // 1 allowed, 4 refused (both completed), 3 pending (taken, unless the
    // request is synchronous).
    int decide(std::unique_ptr<CrossDomainRequest>& request) override { return checkRequest(request); }
    int checkRequest(std::unique_ptr<CrossDomainRequest>& request);
    // Once per processed frame: starts fetches of new files.
    void tick() override;
    void loadPolicyFile(SecurityContext* context, const std::string& url) override;
    // The end of an HTTP policy file's load, successful or not.
    void processMetaPolicyHeader(const std::string& requestUrl, const std::string& finalUrl, bool succeeded,
        std::string_view data, const HttpHeaders* headers);

    // ---- Socket policy files ----
    // Security.loadPolicyFile with an "xmlsocket://" or "tlssocket://" URL:
    // at most one registration per host (a later one is ignored).
    void registerSocketPolicy(const std::string& host, int32_t port, bool tls);
    // The host's master socket file (made when missing; null without a realm).
    PolicyFile* findOrCreateSocketMaster(const std::string& host, const qnet::SocketAddress& address, bool tls);
    // The file of the host's registration, unless it exists.
    void createRegisteredPortFiles(const std::string& host, const qnet::SocketAddress& address, PolicyFile* master);
    // Reports of a socket policy connection.
    void onSocketPolicyConnected(PolicyFile& file);
    void onSocketPolicyDone(PolicyFile& file, bool haveText, std::string_view text);
    int32_t connectionsInProgress() const { return m_connectionsInProgress; }
    // A socket file waits this long for an answer unless it is explicit.
    static constexpr int64_t kSocketTimeoutMs = 3000;
    // At most this many socket policy connections run at once.
    static constexpr int32_t kMaxSocketConnections = 2;

    KKgc::GC* collector() const override;
    void log(int level, int id, std::initializer_list<std::string> arguments) override;
    void addTlsSocketFile(PolicyFile& plain) override;

    CorePlayer& player() const { return m_player; }
    // Newest first.
    const std::vector<std::unique_ptr<PolicyFile>>& files() const { return m_files; }
    // Fetches the request queue has started.
    uint32_t fetchesStarted() const { return m_fetchesStarted; }
    // The loaders of HTTP files not let go yet (one that ended goes at the next tick).
    size_t liveLoaders() const { return m_fetches.size(); }

private:
    class QueuedFetch;

    // PolicyFileReceiver: a loader's end.
    void policyFileLoaded(const std::string& requestUrl, const std::string& finalUrl, bool succeeded,
        std::string_view data, const HttpHeaders* headers) override
    {
        processMetaPolicyHeader(requestUrl, finalUrl, succeeded, data, headers);
    }

    PolicyFile* makeHttpFile(SecurityDomain* realm, const std::string& url, bool isExplicit, bool viaMediaLoader);
    void addFile(std::unique_ptr<PolicyFile> file);
    void releaseWaiting(PolicyFile& file);
    void startFetch(PolicyFile& file);
    // The queue's drain reached 'fetch' (unless it has gone).
    void startQueued(PolicyFileLoader* fetch);
    int checkSocketRequest(std::unique_ptr<CrossDomainRequest>& request, bool firstPass, const std::string& domain,
        bool requesterHttps, const std::string& host, int32_t port, SecurityDomain* realm);
    PolicyFile* makeSocketFile(SecurityDomain* realm, const std::string& url, const std::string& host, int32_t port,
        const qnet::SocketAddress& address, bool isExplicit);
    void startSocketFetch(PolicyFile& file);
    // After the walk over the files: a synchronous request is answered, a
    // pending file that covers the target takes the request; -1: neither.
    int waitOrAnswerSynchronous(std::unique_ptr<CrossDomainRequest>& request, PolicyFile* candidate, bool masterSeen);
    // Refused when a valid file covered the target, else the player's
    // same-host fallback decides.
    int refuseOrFallBack(std::unique_ptr<CrossDomainRequest>& request, bool validSeen);
    int refuse(std::unique_ptr<CrossDomainRequest>& request);
    int allow(std::unique_ptr<CrossDomainRequest>& request);
    bool stopping() const;

    CorePlayer& m_player;
    StreamLoader& m_loader;
    std::vector<std::unique_ptr<PolicyFile>> m_files;
    std::vector<std::unique_ptr<PolicyFileLoader>> m_fetches;
    // Held by the fetches queued in the player's requests.
    std::shared_ptr<PolicyFileManager*> m_self = std::make_shared<PolicyFileManager*>(this);
    struct SocketRegistration {
        std::string url;
        std::string host;
        int32_t port;
    };
    std::vector<SocketRegistration> m_socketRegistrations;   // newest first
    // The address each host's socket policy was last read from.
    std::unordered_map<std::string, qnet::SocketAddress> m_resolvedAddresses;
    int32_t m_connectionsInProgress = 0;
    bool m_noHeadersLogged = false;
    uint32_t m_fetchesStarted = 0;
};

// A policy file's URL as the manager keys it: the default port removed and
// an IP host in its canonical form.
std::string normalizePolicyURL(std::string_view url);

} // namespace coreplayer
