// Access decisions: whether the content of one context may reach another,
// and the permission check between their realms.

#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SandboxPolicy.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityVersionRules.h"
#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

// Codes handed to the table's reportViolation: 7 for a refusal by the rules, 8 when the accessed
// realm is null, 9 when the settings-host realm is the target.
constexpr int kViolationDenied = 7;
constexpr int kViolationMissing = 8;
constexpr int kViolationSettingsHost = 9;

// Runtime and application content do not count as local here, so the local notice names them by
// domain and not by URL.
bool isLocalType(SandboxType type)
{
    return type == SandboxType::LocalWithFile || type == SandboxType::LocalWithNetwork
        || type == SandboxType::LocalTrusted;
}

bool isHttpsURL(const UrlResolution& url) { return startsWithNoCase(url.url(), "https:"); }

// Reporting never changes a decision: with the switch off or no table, the refusal still stands
// and is merely silent.
void report(SecurityContextTable* table, bool on, int code, std::string_view a, std::string_view b)
{
    if (on && table)
        table->reportViolation(code, a, b);
}

// The realm a decision compares: the superdomain one when both contexts use
// it, the exact one otherwise (an import or dynamic context without a
// superdomain realm answers from its exact realm).
SecurityDomain* comparedRealm(const SecurityContext& context, bool superdomain)
{
    if (superdomain && context.superdomainRealm())
        return context.superdomainRealm();
    return context.exactRealm();
}

// The other party as the local notice names it: its real URL when it is
// local (the notice makes a path of it), else its domain name.
std::string noticeParty(SecurityContext& context, bool local)
{
    if (local)
        return context.getRealURL();
    std::string domain;
    // Without a table the name stays empty, and the notice is then given an empty party.
    if (context.table())
        context.table()->security().securityDomainName(context.getRealUrlResolution(), domain, &context, false);
    return domain;
}

} // namespace

// Goes from absolute rules to negotiable ones: identical realms, missing realms, the settings
// host, the sandbox policies, the same origin, and last the granted permissions. The first rule
// that decides ends the check, so moving one changes who wins a conflict.
bool SecurityDomain::allowsAccessFrom(SecurityDomain* ra, SecurityDomain* rb, const PermissionList* const* lists,
    int listCount, bool reportOn, SecurityContextTable* table)
{
    // Two null realms are equal too and pass here, so a caller that wants missing realms refused
    // must test them first, as SecurityContext::allowsAccess does.
    if (ra == rb)
        return true;
    if (!rb) {
        report(table, reportOn, kViolationMissing, ra ? ra->url().url() : std::string(), {});
        return false;
    }
    if (!ra)
        return false;
    // The settings host reaches each realm, and the next test keeps other realms out of it. This
    // order matters only for the accessor's side, as equal realms have already returned.
    if (ra->isSettingsHostRealm())
        return true;
    if (rb->isSettingsHostRealm()) {
        report(table, reportOn, kViolationSettingsHost, ra->url().url(), rb->url().url());
        return false;
    }
    auto deny = [&] {
        report(table, reportOn, kViolationDenied, ra->url().url(), rb->url().url());
        return false;
    };
    // The sandbox policies may decide first.
    int b = rb->policy() ? rb->policy()->accessedOverride(*ra, *rb) : 0;
    int a = ra->policy() ? ra->policy()->accessorOverride(*ra, *rb) : 0;
    // Checked before the accessor's answer so that a protected realm cannot be opened by a
    // permissive accessor. An application realm (a = 1) reaching a runtime realm (b = 5) is
    // refused here.
    if (b >= 2)
        return deny();
    if (a == 1)
        return true;
    if (a != 0)
        return deny();
    if (b == 1)
        return true;
    // The same origin, https-ness kept apart for exact realms.
    bool httpsA = ra->exact() && isHttpsURL(ra->url());
    bool httpsB = rb->exact() && isHttpsURL(rb->url());
    // Together the two tests let an https realm reach an http one of the same host, but not the
    // reverse. With httpsA false and httpsB true both fail and only a permission can help.
    // Superdomain realms have both flags false, so the scheme does not separate them.
    if (httpsA && ra->ownsURL(rb->url(), true))
        return true;
    if (httpsA == httpsB && ra->ownsURL(rb->url(), true))
        return true;
    // The permissions granted by the accessed side.
    bool secureTarget = ra->exact() && isHttpsURL(rb->url()) && !isHttpsURL(ra->url());
    for (int i = 0; i < listCount; ++i) {
        if (!lists[i])
            continue;
        for (const SecurityPermission& entry : lists[i]->entries()) {
            // An exact non-https accessor reaching an https target needs a permission marked
            // insecure; even one granted to "*" is skipped without the mark.
            if (secureTarget && !entry.insecure)
                continue;
            if (entry.any)
                return true;
            // A named domain helps only remote accessors, while a "*" entry above serves the other
            // sandbox types too. Matching is exact or by superdomain according to the accessor's
            // realm.
            if (ra->sandboxType() == SandboxType::Remote && ra->ownsURL(entry.url, ra->exact()))
                return true;
        }
    }
    return deny();
}

// Requires a non-null target. The violation goes out first and obeys the report switch; the notice
// is shown whatever the switch says, provided there is a table.
void SecurityContext::denyWithLocalNotice(SecurityContext* target, bool reportOn)
{
    report(m_table, reportOn, kViolationDenied, getRealURL(), target->getRealURL());
    if (!m_table)
        return;
    bool otherIsLocal = isLocalType(target->getSandboxType());
    m_table->showLocalSecurityNotice(getRealURL(), noticeParty(*target, otherIsLocal), otherIsLocal, m_contentVersion,
        target->contentVersion());
}

// Settles the cases that need context data (explicit values, provisional and URL-only contexts,
// local sandbox pairs) and leaves the rest to SecurityDomain::allowsAccessFrom with the chosen
// realms.
bool SecurityContext::allowsAccess(SecurityContext* target, bool reportOn)
{
    if (target == this)
        return true;
    if (!target)
        return false;
    // Outranks realms, policies and permissions, and is not reported: 1 allows, while 2 or 5 both
    // deny.
    if (target->explicitAccess != 0)
        return target->explicitAccess == 1;
    // The settings-host realm is known by the exact realm, so either party having it forces the
    // exact comparison. Otherwise superdomain realms are used only when both content versions keep
    // them; one newer party is enough to compare exact realms.
    bool settingsHost = isVersionIndependentRealm() || target->isVersionIndependentRealm();
    bool superdomain = !settingsHost && versions::keepsSuperdomainRealm(m_contentVersion) && versions::keepsSuperdomainRealm(target->contentVersion());
    SecurityDomain* ra = comparedRealm(*this, superdomain);
    SecurityDomain* rb = comparedRealm(*target, superdomain);
    if (!ra || !rb)
        return false;
    if (ra == rb) {
        // Sharing a realm is normally enough, but a provisional local-with-file accessor is
        // refused even then. Only the accessor's flag counts, not the target's.
        if (ra->sandboxType() == SandboxType::LocalWithFile && provisional) {
            denyWithLocalNotice(target, reportOn);
            return false;
        }
        return true;
    }
    if (isVersionIndependentRealm())
        return true;
    if (target->isVersionIndependentRealm()) {
        report(m_table, reportOn, kViolationSettingsHost, getRealURL(), target->getRealURL());
        return false;
    }
    if (target->urlOnly)
        return true;
    SandboxType ta = ra->sandboxType();
    SandboxType tb = rb->sandboxType();
    // The context's own permissions are always searched; those of its realm only when the target's
    // version reads them. The null entry is skipped by allowsAccessFrom.
    const PermissionList* lists[2] = { &target->permissions(), versions::readsRealmPermissions(target->contentVersion()) ? &rb->permissions() : nullptr };
    if (ta == SandboxType::LocalTrusted) {
        if (tb != SandboxType::Application || mayAccessApplication)
            return true;
        report(m_table, reportOn, kViolationDenied, getRealURL(), target->getRealURL());
        return false;
    }
    // Returns before the permission lists are searched, so a grant by the remote side cannot open
    // this path.
    if (ta == SandboxType::LocalWithFile && tb == SandboxType::Remote) {
        denyWithLocalNotice(target, reportOn);
        return false;
    }
    if ((ta == SandboxType::LocalWithNetwork && tb == SandboxType::LocalWithFile)
        || (ta == SandboxType::LocalWithFile && tb == SandboxType::LocalWithNetwork)) {
        report(m_table, reportOn, kViolationDenied, getRealURL(), target->getRealURL());
        return false;
    }
    if (ta == SandboxType::Remote && tb == SandboxType::LocalWithFile) {
        // Even a granted permission does not let remote content into a
        // local-with-file movie.
        (void)SecurityDomain::allowsAccessFrom(ra, rb, lists, 2, reportOn, m_table);
        report(m_table, reportOn, kViolationDenied, target->getRealURL(), getRealURL());
        // Called on the target with the parties swapped, so the notice is raised from the local
        // movie's side and names the remote content by its domain.
        target->denyWithLocalNoticeOnly(this);
        return false;
    }
    return SecurityDomain::allowsAccessFrom(ra, rb, lists, 2, reportOn, m_table);
}

void SecurityContext::denyWithLocalNoticeOnly(SecurityContext* other)
{
    if (!m_table)
        return;
    m_table->showLocalSecurityNotice(getRealURL(), noticeParty(*other, false), false, m_contentVersion,
        other->contentVersion());
}

// Unlike allowsAccess, it passes an explicit value through unchanged, so 3 comes back as 3, and it
// tests that value before asking whether both contexts are the same.
int SecurityContext::checkAccess(SecurityContext* target)
{
    if (!target)
        return 2;
    if (target->explicitAccess != 0)
        return target->explicitAccess;
    // URL-only targets must not go to allowsAccess, which accepts them once the earlier tests
    // pass; here they get a real request check on their identity URL instead.
    if (!target->urlOnly)
        return allowsAccess(target, true) ? 1 : 2;
    if (getSandboxType() == SandboxType::LocalWithNetwork && target->getSandboxType() != SandboxType::Remote)
        return 5;
    if (!m_table)
        return 2;
    return m_table->security().checkURLRequestSecuritySync(this, target->identityURL());
}

bool SecurityContext::allowsAccessForVersion(SecurityContext* target)
{
    // One party under the new rules is enough to require the full check. When both are old, access
    // is granted without a test, even for a null target; a new accessor is refused a null target.
    bool newRules = m_tv3Content || versions::appliesCrossVersionRules(m_contentVersion)
        || (target && (target->tv3Content() || versions::appliesCrossVersionRules(target->contentVersion())));
    return newRules ? allowsAccess(target, true) : true;
}

bool SecurityContext::canAccessRootContent()
{
    return allowsAccessForVersion(m_table ? m_table->security().rootSecurityContext() : nullptr);
}

bool SecurityContext::mayScriptRootContent()
{
    SecurityContext* root = m_table ? m_table->security().rootSecurityContext() : nullptr;
    // Content without the tv3 flag may not script a root that has it, whatever their realms. The
    // remaining cases are decided as in canAccessRootContent.
    if (root && root->tv3Content() && !m_tv3Content)
        return false;
    return allowsAccessForVersion(root);
}

} // namespace coreplayer
