// The socket side of the policy-file manager: registrations, the master
// file at the master port, the registered port files, the decision of a
// socket request and the reports of the policy connections.
//
// A socket request waits on the target host's master file; once it is
// read, the request is decided by the files that cover its host and, when
// the host's meta-policy is "all" and no file of the exact port exists, by
// a file fetched from the target port itself. Connections take the address
// the policy was read from, so the socket that was allowed goes there too.

#include "net/policy/PolicyFileManager.h"

#include "net/address/IPAddress.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlText.h"
#include "net/policy/PolicySocketStream.h"
#include "net/policy/SocketPolicyUrl.h"

#include <algorithm>

namespace coreplayer {

namespace {

// Copies 'address' with 'port' when it is valid; else an invalid address.
qnet::SocketAddress withPort(const qnet::SocketAddress& address, int32_t port)
{
    return address.isValid() ? qnet::SocketAddress(address, uint16_t(port)) : qnet::SocketAddress();
}

bool sameHostAddress(const qnet::SocketAddress& a, const qnet::SocketAddress& b) { return a.isSameHost(b); }

} // namespace

// Keeps one registration per host: a second call for the same host changes nothing, even with
// another port or scheme. createRegisteredPortFiles relies on this when it takes the first match.
void PolicyFileManager::registerSocketPolicy(const std::string& host, int32_t port, bool tls)
{
    for (const SocketRegistration& registration : m_socketRegistrations)
        if (registration.host == host)
            return;
    std::string url = std::string(tls ? "tlssocket://" : "xmlsocket://") + host + ":" + std::to_string(port);
    m_socketRegistrations.insert(m_socketRegistrations.begin(), SocketRegistration { std::move(url), host, port });
}

// Makes the file for one host and port and hands it to the manager through addFile. The returned
// pointer does not own the file, and it is null while the player is resetting.
PolicyFile* PolicyFileManager::makeSocketFile(SecurityDomain* realm, const std::string& url, const std::string& host,
    int32_t port, const qnet::SocketAddress& address, bool isExplicit)
{
    if (isPlayerResetting(m_player))
        return nullptr;
    auto file = std::make_unique<PolicyFile>(*this, realm, url, true);
    file->scope = "xmlsocket://" + host;
    file->secureScope = "tlssocket://" + host;
    file->host = host;
    file->port = port;
    file->setSocketAddress(withPort(address, port));
    file->isMaster = port == socketPolicyMasterPort();
    file->isExplicit = isExplicit;
    // Registered files get no start time in startSocketFetch; the others do.
    file->timeoutEnabled = !isExplicit;
    // Taken before the move below, which empties 'file'.
    PolicyFile* made = file.get();
    addFile(std::move(file));
    return made;
}

// Looks for the host's file at the master port and makes one if there is none. Null means that the
// host has no realm or the player is resetting; checkSocketRequest then refuses.
PolicyFile* PolicyFileManager::findOrCreateSocketMaster(const std::string& host, const qnet::SocketAddress& address,
    bool tls)
{
    const int32_t masterPort = socketPolicyMasterPort();
    for (const std::unique_ptr<PolicyFile>& owned : m_files) {
        PolicyFile& file = *owned;
        // A Duplicate is passed over so that the file it repeats can be found instead.
        if (!file.isSocket || file.host != host || file.port != masterPort || file.state == PolicyFile::State::Duplicate)
            continue;
        // A file with no address yet serves any request for the host. One with an address serves
        // only requests to that same address, so a request without an address does not share it.
        if (!file.addressValid || (address.isValid() && sameHostAddress(file.socketAddress, address)))
            return &file;
    }
    // Registering the master port itself makes the master explicit, which turns its timeout off
    // and raises the level of some failure messages.
    const bool registered = std::any_of(m_socketRegistrations.begin(), m_socketRegistrations.end(),
        [&](const SocketRegistration& r) { return r.host == host && r.port == masterPort; });
    SecurityDomain* realm = securityOf(m_player).securityContexts().realmForHost(host);
    if (!realm)
        return nullptr;
    const std::string url = std::string(tls ? "tlssocket://" : "xmlsocket://") + host + ":" + std::to_string(masterPort);
    return makeSocketFile(realm, url, host, masterPort, address, registered);
}

// Adds the file of the host's registration. It reads the realm's meta-policy, so
// checkSocketRequest calls it only once the master is no longer pending.
void PolicyFileManager::createRegisteredPortFiles(const std::string& host, const qnet::SocketAddress& address,
    PolicyFile* master)
{
    auto registration = std::find_if(m_socketRegistrations.begin(), m_socketRegistrations.end(),
        [&](const SocketRegistration& r) { return r.host == host; });
    if (registration == m_socketRegistrations.end())
        return;
    const qnet::SocketAddress given = withPort(address, registration->port);
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        if (file->isSocket && file->host == host && file->port == registration->port
            && file->socketAddress.equals(given))
            return;
    PolicyFile* file = makeSocketFile(securityOf(m_player).securityContexts().realmForHost(host), registration->url, host,
        registration->port, address, true);
    if (!file)
        return;
    SecurityDomain* realm = master ? master->realm : nullptr;
    // Unless the meta-policy is "all", the file is marked Invalid but kept. The search above then
    // finds it on the next request to the same address, so message 82 is not logged again.
    if (!master || !realm || realm->socketMetaPolicy != MetaPolicy::All) {
        file->state = PolicyFile::State::Invalid;
        log(3, 82, { registration->url, realm ? metaPolicyName(realm->socketMetaPolicy) : "" });
    }
}

// Decides one request or parks it. A result of 3 from this function's own returns means the
// request moved into a file's waiting list and the caller's pointer is now empty. The address
// comes first because it selects the master and filters the files searched later.
int PolicyFileManager::checkSocketRequest(std::unique_ptr<CrossDomainRequest>& request, bool firstPass,
    const std::string& domain, bool requesterHttps, const std::string& host, int32_t port, SecurityDomain* realm)
{
    CrossDomainRequest& r = *request;
    // The address the host's policy was read from serves a first attempt.
    if (!r.socketAddress.isValid() && r.addressState == 0) {
        auto known = m_resolvedAddresses.find(host);
        if (known != m_resolvedAddresses.end() && known->second.isValid()) {
            // The stored address carries the port the policy was read from, so the request's own
            // port replaces it. State 2 marks an address taken from this map.
            r.socketAddress = qnet::SocketAddress(known->second, uint16_t(port));
            r.addressState = 2;
        }
    }
    // A socket that resolved its host again forgets the host's failed files without an address.
    if (firstPass && r.addressState == 1)
        std::erase_if(m_files, [&](const std::unique_ptr<PolicyFile>& file) {
            return file->isSocket && file->host == host && !file->addressValid && file->state == PolicyFile::State::Failed;
        });
    // Without the removal above, a failed file that has no address would match here again and no
    // new fetch would be made.
    PolicyFile* master = findOrCreateSocketMaster(host, r.socketAddress, r.secureSocket);
    if (!master)
        return refuse(request);
    if (master->isPending()) {
        master->waitingRequests.push_back(std::move(request));
        return 3;
    }
    const std::string target = r.targetURL();
    const std::string& requester = r.requesterURL();
    // Has to run before the loop below, because it can add to m_files, which the loop is walking.
    createRegisteredPortFiles(host, r.socketAddress, master);
    // masterSeen tells that a file with exactly the target's URL exists, whatever its port, and
    // prevents a second fetch of that URL further down.
    bool masterSeen = false, validSeen = false;
    PolicyFile* candidate = nullptr;
    for (const std::unique_ptr<PolicyFile>& owned : m_files) {
        PolicyFile& file = *owned;
        // A socket file read from one address says nothing about the same host name at another
        // address.
        if (file.isSocket && file.addressValid && r.socketAddress.isValid()
            && !sameHostAddress(file.socketAddress, r.socketAddress))
            continue;
        if (equalsNoCase(file.policyUrl, target) || equalsNoCase(file.finalUrl, target))
            masterSeen = true;
        if (!file.covers(target))
            continue;
        // A pending file does not end the search, since a later valid file may still grant the
        // request. If none does, the last pending file is the one to wait for.
        if (file.isPending()) {
            candidate = &file;
            continue;
        }
        if (file.state != PolicyFile::State::Valid)
            continue;
        // Set before the grant check, so refuseOrFallBack learns that a valid file covered the
        // target even when it granted nothing.
        validSeen = true;
        if (!file.isSocket || !file.grants(0, domain, !requesterHttps, nullptr, port))
            continue;
        // A TLS request needs a granting policy that was itself read over TLS. The refusal is
        // final: the remaining files are not consulted.
        if (r.secureSocket && !startsWithNoCase(file.finalUrl, "tlssocket://")) {
            log(3, 88, { target, requester });
            return refuse(request);
        }
        if (!r.quiet)
            log(0, 87, { target, file.finalUrl, requester });
        return allow(request);
    }
    // A negative result means the request is still undecided and still held here.
    if (int waited = waitOrAnswerSynchronous(request, candidate, masterSeen); waited >= 0)
        return waited;
    // The target port is asked for its own policy only under meta-policy "all". If the player is
    // resetting, no file is made and the request falls through to the refusals.
    if (!masterSeen && realm->socketMetaPolicy == MetaPolicy::All) {
        const std::string url = std::string(r.secureSocket ? "tlssocket://" : "xmlsocket://") + host + ":"
            + std::to_string(port);
        if (PolicyFile* file = makeSocketFile(realm, url, host, port, r.socketAddress, false)) {
            file->waitingRequests.push_back(std::move(request));
            return 3;
        }
    }
    if (!r.socketAddress.isValid()) {
        log(3, 89, { target, requester });
        return refuse(request);
    }
    // These refusals differ in their message. With domain equal to host, port 1024 ends here with
    // message 79, while port 1023 goes on to refuseOrFallBack.
    if (port >= 1024 && domain == host) {
        log(3, 79, { r.requesterRealUrl });
        return refuse(request);
    }
    return refuseOrFallBack(request, validSeen);
}

void PolicyFileManager::startSocketFetch(PolicyFile& file)
{
    ++m_fetchesStarted;
    // Counted before connecting; onSocketPolicyDone takes it back when the fetch ends.
    ++m_connectionsInProgress;
    auto owned = std::make_unique<PolicySocketStream>(&m_player, *this, file);
    PolicySocketStream* stream = owned.get();
    // The async manager owns the stream from here on, so only the raw pointer remains for starting
    // the connection.
    globalsOf(m_player).asyncManager().adopt(std::move(owned));
    if (file.timeoutEnabled)
        file.connectStartTime = playerNowMs(m_player);
    // A known address is used as it is, so the policy is read from the machine the request is
    // meant for.
    if (file.addressValid)
        stream->connectAddress(file.socketAddress, file.host, file.port);
    else
        stream->connect(file.host, file.port);
}

// Records the address reached by a fetch that began with only a host name. A file that already had
// its address returns at once.
void PolicyFileManager::onSocketPolicyConnected(PolicyFile& file)
{
    if (!file.isSocket || file.state != PolicyFile::State::Fetching || !file.connection || file.addressValid)
        return;
    file.setSocketAddress(*file.connection->getAddress());
    // Each waiting request is tied to the address just reached, with its own port. State 3 marks
    // that origin.
    for (std::unique_ptr<CrossDomainRequest>& waiting : file.waitingRequests) {
        waiting->socketAddress = qnet::SocketAddress(file.socketAddress, uint16_t(waiting->port));
        waiting->addressState = 3;
    }
    // Creates an empty entry for a host seen for the first time. When the address differs from the
    // stored one, the realm's meta-policy is dropped as well, because it was learnt from the old
    // address; onSocketPolicyDone settles it again.
    qnet::SocketAddress& known = m_resolvedAddresses[file.host];
    if (!known.isSameHost(file.socketAddress)) {
        known = file.socketAddress;
        if (file.realm) {
            file.realm->socketMetaPolicy = MetaPolicy::NotSet;
            file.realm->socketMetaPolicySource = MetaPolicySource::NotSet;
        }
    }
    // Two fetches of one host and port can turn out to reach the same address. This one then steps
    // back as Duplicate, and its requests are released to be decided without its text.
    for (const std::unique_ptr<PolicyFile>& other : m_files)
        if (other.get() != &file && other->isSocket && other->host == file.host && other->port == file.port
            && other->addressValid && other->socketAddress.isSameHost(file.socketAddress)) {
            file.state = PolicyFile::State::Duplicate;
            return;
        }
}

// Settles the file's state from the text or the failure, fills in a missing meta-policy and lets
// the waiting requests go on.
void PolicyFileManager::onSocketPolicyDone(PolicyFile& file, bool haveText, std::string_view text)
{
    if (stopping())
        return;
    if (file.connection)
        file.connection->detach();
    auto ended = [&] {
        if (m_connectionsInProgress > 0)
            --m_connectionsInProgress;
    };
    if (file.state == PolicyFile::State::Duplicate) {
        releaseWaiting(file);
        return ended();
    }
    SecurityDomain* realm = file.realm;
    const bool explicitFile = file.isExplicit;
    if (haveText) {
        // Parsing comes before the default, so a meta-policy that is set by then is kept and only
        // an unset one becomes "all".
        const bool valid = file.parse(text);
        if (realm && realm->socketMetaPolicySource == MetaPolicySource::NotSet) {
            realm->socketMetaPolicy = MetaPolicy::All;
            realm->socketMetaPolicySource = MetaPolicySource::Default;
        }
        // Under "none at all" the master is Invalid even if its text parsed well; message 84
        // reports access entries that therefore have no effect.
        if (file.isMaster && realm && realm->socketMetaPolicy == MetaPolicy::NoneAtAll) {
            if (!file.accessEntries.empty())
                log(3, 84, { file.finalUrl });
            file.state = PolicyFile::State::Invalid;
        } else if (valid) {
            log(0, 60, { file.finalUrl });
            file.state = PolicyFile::State::Valid;
        } else {
            log(explicitFile ? 3 : 2, 56, { file.finalUrl });
            file.state = PolicyFile::State::Invalid;
        }
    } else if (file.timedOut) {
        // Failed, unlike Invalid, carries a time and can be removed by checkSocketRequest when the
        // host is resolved again.
        file.state = PolicyFile::State::Failed;
        file.failureTime = playerNowMs(m_player);
    } else if (file.failureReason == 2) {
        log(explicitFile ? 3 : 2, 56, { file.policyUrl });
        file.state = PolicyFile::State::Invalid;
    } else if (file.failureReason == 1) {
        log(3, 83, { file.policyUrl });
        file.state = PolicyFile::State::Invalid;
    } else {
        file.state = PolicyFile::State::Failed;
        file.failureTime = playerNowMs(m_player);
        if (explicitFile)
            log(3, 55, { file.policyUrl });
    }
    // Reached without text too: when the master port gives no answer, an unset meta-policy becomes
    // "all", and checkSocketRequest may then ask the target port.
    if (realm && realm->socketMetaPolicySource == MetaPolicySource::NotSet) {
        realm->socketMetaPolicy = MetaPolicy::All;
        realm->socketMetaPolicySource = MetaPolicySource::Default;
    }
    // The connection is counted out before the requests are released.
    ended();
    // A valid file's requests go on the next tick, the others' now.
    if (file.state == PolicyFile::State::Valid)
        file.state = PolicyFile::State::SocketReady;
    else
        releaseWaiting(file);
}

} // namespace coreplayer
