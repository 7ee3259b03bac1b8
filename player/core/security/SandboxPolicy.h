/*
 * Defines one interface of sandbox questions and three implementations that differ mainly in how
 * much they leave to the ordinary rules. The local policy mostly returns neutral values, so the
 * caller's own checks decide, while the runtime and application policies settle navigation, URL
 * requests and realm access themselves. Return codes are not uniform: 0 means go on in some
 * methods, no error in others and a plain no in ownsURL, so each value must be read by the
 * convention of its own method. The policies hold no fields, which makes an answer depend only on
 * the arguments and on what is reachable through them.
 */
#pragma once
// The capability answers of a realm's sandbox: one policy object per local,
// runtime or application realm (remote realms have none). A is the party
// that asks and B the other one; for the two access overrides they are the
// effective realms of the contexts. Policies are collected objects of the
// player's collector, held by their realm.

#include "gc/collector/GCObject.h"
#include "player/core/security/SecurityContext.h"

#include <optional>
#include <string>

namespace coreplayer {

class SecurityHost;

// A settings value: absent (null), a boolean or an integer.
struct SandboxSetting {
    // Tells which of the two value fields counts; with Null neither does. A default-constructed
    // setting is therefore an absent one.
    enum class Kind { Null, Boolean, Integer } kind = Kind::Null;
    bool boolean = false;
    int32_t integer = 0;
};

// SecurityDomain holds its policy through a collected pointer and marks it in gcTrace, so a policy
// must be allocated on the collector and not on the stack or with plain new.
class SandboxPolicy : public KKgc::GCFinalizedObject {
public:
    ~SandboxPolicy() override = default;

    // 0 go on with the normal rules, 1 allowed, another value a refusal code.
    virtual int checkNavigation(const UrlResolution& url, const SecurityContext& context, SecurityHost& host,
        unsigned kind) = 0;
    // 1 allow, another non-zero value deny, 0 go on.
    virtual int checkURLRequest(const CrossDomainRequest& request) = 0;
    // An error id, 0 none.
    virtual int checkLoadByLoader(const SecurityContext& a, const SecurityContext& b) = 0;
    // Uses the same convention as checkLoadByLoader: an error id refuses the load, 0 lets it pass.
    virtual int checkLoadOfContent(const SecurityContext& a, const SecurityContext& b) = 0;
    virtual int allowsExplicitReferer() = 0;
    // Asked of the accessor's policy. SecurityDomain::allowsAccessFrom takes 0 as go on, 1 as
    // allow and another value as deny, but only after the accessed side has not refused.
    virtual int accessorOverride(const SecurityDomain& a, const SecurityDomain& b) = 0;
    // Asked of the accessed realm's policy, with the accessor still passed as 'a'. A value of 2 or
    // more refuses at once and outranks an accessor's 1; a value of 1 allows only when the
    // accessor's own policy returned 0 or 1.
    virtual int accessedOverride(const SecurityDomain& a, const SecurityDomain& b) = 0;
    virtual int reservedQuery() = 0;
    // 1 skips the per-object check of a bitmap draw.
    virtual int allowsDisplayTreeAccess(const SecurityContext& context, const void* object) = 0;
    // 0 no, 1 yes, 2 undecided.
    virtual int ownsURL(const SecurityDomain& realm, const UrlResolution& url, bool exact) = 0;
    // Null (nullopt) or a name.
    virtual std::optional<std::string> storageDomainName(const SecurityContext& context) = 0;
    // The three shared object methods return nullopt when the policy has no name to give; of the
    // classes below only the application policy ever gives one.
    virtual std::optional<std::string> sharedObjectRoot(const SecurityContext& context, std::string_view name) = 0;
    virtual std::optional<std::string> sharedObjectFolderName(const SecurityContext& context, std::string_view name) = 0;
    virtual std::optional<std::string> sharedObjectHostName(const SecurityContext& context, std::string_view name) = 0;
    // 1 answered (into 'out'), 0 not.
    virtual int getSetting(const SecurityContext& context, std::string_view name, SandboxSetting& out) = 0;
    // 1 accepted without effect, 0 not handled.
    virtual int setSetting(const SecurityContext& context, std::string_view name, const SandboxSetting& value,
        bool flag) = 0;
};

// Stays neutral on navigation, requests and access, so local realms follow the ordinary rules. Its
// one computed answer is the ban on mixing local-with-file and local-with-network content.
class LocalSandboxPolicy final : public SandboxPolicy {
public:
    int checkNavigation(const UrlResolution&, const SecurityContext&, SecurityHost&, unsigned) override { return 0; }
    int checkURLRequest(const CrossDomainRequest&) override { return 0; }
    int checkLoadByLoader(const SecurityContext&, const SecurityContext&) override { return 0; }
    int checkLoadOfContent(const SecurityContext& a, const SecurityContext& b) override;
    int allowsExplicitReferer() override { return 0; }
    int accessorOverride(const SecurityDomain&, const SecurityDomain&) override { return 0; }
    int accessedOverride(const SecurityDomain&, const SecurityDomain&) override { return 0; }
    int reservedQuery() override { return 5; }
    int allowsDisplayTreeAccess(const SecurityContext&, const void*) override { return 0; }
    // Undecided on purpose of the convention: SecurityDomain::ownsURL then goes on to its file and
    // same-domain rules.
    int ownsURL(const SecurityDomain&, const UrlResolution&, bool) override { return 2; }
    std::optional<std::string> storageDomainName(const SecurityContext&) override { return std::nullopt; }
    std::optional<std::string> sharedObjectRoot(const SecurityContext&, std::string_view) override { return std::nullopt; }
    std::optional<std::string> sharedObjectFolderName(const SecurityContext&, std::string_view) override { return std::nullopt; }
    std::optional<std::string> sharedObjectHostName(const SecurityContext&, std::string_view) override { return std::nullopt; }
    int getSetting(const SecurityContext&, std::string_view, SandboxSetting&) override { return 0; }
    int setSetting(const SecurityContext&, std::string_view, const SandboxSetting&, bool) override { return 0; }
};

// Lets runtime content reach out freely but keeps other realms from reaching in. The two access
// overrides below carry that asymmetry, and they work only as a pair.
class RuntimeSandboxPolicy final : public SandboxPolicy {
public:
    int checkNavigation(const UrlResolution&, const SecurityContext&, SecurityHost&, unsigned) override { return 1; }
    int checkURLRequest(const CrossDomainRequest&) override { return 1; }
    int checkLoadByLoader(const SecurityContext&, const SecurityContext&) override { return 0; }
    int checkLoadOfContent(const SecurityContext&, const SecurityContext&) override { return 0; }
    int allowsExplicitReferer() override { return 1; }
    // Runtime content reaching a local realm gets 0 from the local side and 1 here, so it is
    // allowed without looking at permissions.
    int accessorOverride(const SecurityDomain&, const SecurityDomain&) override { return 1; }
    // Refuses each accessor from a different realm, the application's included, because the
    // accessed side is read first. Content of the same realm never gets here, since equal realms
    // are allowed before the policies are asked.
    int accessedOverride(const SecurityDomain&, const SecurityDomain&) override { return 5; }
    int reservedQuery() override { return 1; }
    int allowsDisplayTreeAccess(const SecurityContext&, const void*) override { return 1; }
    int ownsURL(const SecurityDomain&, const UrlResolution&, bool) override { return 2; }
    // "runtime#" with the runtime's application id and "." and its second
    // identity string when that is not empty.
    std::optional<std::string> storageDomainName(const SecurityContext& context) override;
    std::optional<std::string> sharedObjectRoot(const SecurityContext&, std::string_view) override { return std::nullopt; }
    std::optional<std::string> sharedObjectFolderName(const SecurityContext&, std::string_view) override { return std::nullopt; }
    std::optional<std::string> sharedObjectHostName(const SecurityContext&, std::string_view) override { return std::nullopt; }
    int getSetting(const SecurityContext&, std::string_view, SandboxSetting&) override { return 0; }
    int setSetting(const SecurityContext&, std::string_view, const SandboxSetting&, bool) override { return 0; }
};

// Grants application content navigation, requests and outward access. Most computed answers check
// the sandbox type again and return a neutral or empty result when the party is not an application
// one.
class ApplicationSandboxPolicy final : public SandboxPolicy {
public:
    int checkNavigation(const UrlResolution&, const SecurityContext&, SecurityHost&, unsigned) override { return 1; }
    int checkURLRequest(const CrossDomainRequest&) override { return 1; }
    int checkLoadByLoader(const SecurityContext&, const SecurityContext&) override { return 0; }
    int checkLoadOfContent(const SecurityContext& a, const SecurityContext& b) override;
    int allowsExplicitReferer() override { return 1; }
    int accessorOverride(const SecurityDomain& a, const SecurityDomain& b) override;
    // Lets only runtime and application accessors in. Trusted local content flagged
    // mayAccessApplication gets in another way, because SecurityContext::allowsAccess accepts it
    // before the policies are asked.
    int accessedOverride(const SecurityDomain& a, const SecurityDomain& b) override;
    int reservedQuery() override { return 1; }
    int allowsDisplayTreeAccess(const SecurityContext&, const void*) override { return 1; }
    // Decides fully for an application realm, so the file and same-domain rules of
    // SecurityDomain::ownsURL are not reached for it.
    int ownsURL(const SecurityDomain& realm, const UrlResolution& url, bool exact) override;
    std::optional<std::string> storageDomainName(const SecurityContext& context) override;
    std::optional<std::string> sharedObjectRoot(const SecurityContext& context, std::string_view name) override;
    std::optional<std::string> sharedObjectFolderName(const SecurityContext& context, std::string_view name) override;
    std::optional<std::string> sharedObjectHostName(const SecurityContext& context, std::string_view name) override;
    // The answers are constants chosen by name; nothing is looked up in a store. It returns 0 and
    // leaves 'out' alone for non-application contexts, without a table, or while the host is
    // closing or aborted.
    int getSetting(const SecurityContext& context, std::string_view name, SandboxSetting& out) override;
    // Reports success but drops the value, so a later getSetting still returns its fixed answer.
    int setSetting(const SecurityContext&, std::string_view, const SandboxSetting&, bool) override { return 1; }
};

} // namespace coreplayer
