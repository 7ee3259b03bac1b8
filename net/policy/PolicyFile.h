#pragma once
// One cross-domain policy file: the document a host publishes at a URL to
// say which other origins may read its data or send it custom headers,
// with what the manager knows of its fetch (state, scope, final URL,
// content type). The grammar turns the document into access entries and
// header entries; a request is matched against them; the host's
// meta-policy (the master file's site-control, or a response header) says
// which of the host's files may be used at all.
//
// States: 0 made, 1 fetching (or waiting for the master's meta-policy),
// 2 failed (removed 10 s later), 3 invalid or rejected, 4 duplicate,
// 5 valid socket file released on the next tick, 6 valid and usable.

#include "gc/roots/GCRoot.h"
#include "net/address/SocketAddress.h"
#include "player/core/security/MetaPolicy.h"

namespace KKgc { class GC; }

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class CorePlayer;
class CrossDomainRequest;
class PolicyFile;
class PolicySocketStream;
class SecurityDomain;

// "all", "by-content-type", "by-ftp-filename", "master-only", "none"; "" for NotSet.
const char* metaPolicyName(MetaPolicy value);
// A host name as policy documents and socket policy URLs accept it.
bool isValidPolicyHostName(std::string_view name);

struct PortRange {
    bool any = false;
    int32_t low = 0;
    int32_t high = 0;
};

struct PolicyEntry {
    std::string domain;
    bool allowsInsecure = true;
    // Header patterns (header entries) or port ranges (socket access
    // entries); empty for the others.
    std::vector<std::string> headers;
    std::vector<PortRange> ports;
};

// What a policy file needs of its owner: the collector it is a root of, the
// policy log (level 0 ok, 2 warning, 3 error; a message id and its
// arguments) and the list a new file joins.
class PolicyFileHost {
public:
    virtual ~PolicyFileHost() = default;
    virtual KKgc::GC* collector() const = 0;
    virtual void log(int level, int id, std::initializer_list<std::string> arguments) = 0;
    // A plain socket file's "tls-required": the same file again over TLS.
    virtual void addTlsSocketFile(PolicyFile& plain) = 0;
};

class PolicyFile : public KKgc::GCRoot {
public:
    enum class State : int32_t { Made = 0, Fetching = 1, Failed = 2, Invalid = 3, Duplicate = 4, SocketReady = 5,
        Valid = 6 };

    PolicyFile(PolicyFileHost& manager, SecurityDomain* realm, std::string policyUrl, bool isSocket);
    ~PolicyFile() override;

    // True for a valid document, whose entries are then in the two lists;
    // false empties both.
    bool parse(std::string_view text);
    // False once the first meaningful token is not the start of the root.
    bool looksLikePolicy(std::string_view text) const;
    // kind 0 asks the access entries, 1 the header entries; a port of 0 is
    // none; null header names are none.
    bool grants(int kind, std::string_view requesterDomain, bool requesterNotHttps,
        const std::vector<std::string>* headerNames, int32_t port) const;
    void applySiteControl(const std::string* value);
    void applyMetaPolicyHeader(std::string_view value, bool& noneThisResponse);
    // For an HTTP file in state Valid: may the host's meta-policy let it be
    // used? A refused file goes to state Invalid.
    bool evaluateMetaPolicy();

    // 4 socket; by the final (else the policy) URL: 1 http, 2 https, 3 ftp, 0 other.
    int schemeKind() const;
    bool isPending() const { return state == State::Made || state == State::Fetching || state == State::SocketReady; }
    // T (escapes of '.' and '/' decoded, dot segments resolved, the default
    // port removed, a '/' appended, the IP host canonical) starts with the
    // scope or the secure scope, ignoring case.
    bool covers(std::string_view url) const;
    // The scope of an HTTP file: the directory of 'url'.
    void setScopeFrom(std::string_view url);

    PolicyFileHost& manager;
    SecurityDomain* realm;
    std::string scope;
    std::string secureScope;
    std::string policyUrl;
    std::string finalUrl;
    std::string contentType;
    bool isMaster = false;
    bool isExplicit = false;
    bool isSocket = false;
    std::string host;
    int32_t port = 0;
    bool addressValid = false;
    std::string address;
    // A socket file's address (valid with addressValid; 'address' is its text).
    qnet::SocketAddress socketAddress;
    void setSocketAddress(const qnet::SocketAddress& given);
    // A socket file's running fetch, and its time-out (not for explicit files).
    PolicySocketStream* connection = nullptr;
    bool timeoutEnabled = false;
    bool timedOut = false;
    int64_t connectStartTime = 0;
    int32_t failureReason = 0;
    bool viaMediaLoader = false;
    State state = State::Made;
    // The meta-policy value the document's site-control named and applied
    // (0: none).
    MetaPolicy siteControl = MetaPolicy::NotSet;
    int64_t failureTime = 0;
    std::deque<std::unique_ptr<CrossDomainRequest>> waitingRequests;
    std::vector<PolicyFile*> dependentFiles;
    std::vector<PolicyEntry> accessEntries;
    std::vector<PolicyEntry> headerEntries;

private:
    void makeEntry(const std::string& element, const std::string* domain, const std::string* secure,
        const std::string* list, bool headerEntry);
    bool addressIsLocal() const;
};

// The URLs the manager derives from a URL.
std::string policyMasterURL(std::string_view url);
std::string policyDirectory(std::string_view url);
// The text of a URL as coverage compares it; none when its dot segments
// cannot be resolved.
bool policyCoverageText(std::string_view url, std::string& out);

} // namespace coreplayer
