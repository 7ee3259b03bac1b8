/*
 * Computes the policy answers that depend on the two parties or on the host's identity strings,
 * while the fixed answers stay inline in the header. Nothing is stored in a policy: sandbox types
 * come from the context or realm passed in, and identity strings come through the context's table.
 * A context without a table therefore gets no identity-based name from the application policy,
 * whereas the runtime policy falls back to a fixed name.
 */
#include "player/core/security/SandboxPolicy.h"

#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityHost.h"
#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

bool isApplication(const SecurityContext& context) { return context.getSandboxType() == SandboxType::Application; }

// Returns a pointer to the table's identity without taking ownership, or null when the context has
// no table, so callers must test it before reading a string.
SandboxIdentity* identityOf(const SecurityContext& context)
{
    return context.table() ? &context.table()->identity() : nullptr;
}

} // namespace

// The two types exclude each other in either order: a local-with-file movie loading a
// local-with-network one gives 2140, and so does the reverse. Two contexts of the same type give
// 0.
int LocalSandboxPolicy::checkLoadOfContent(const SecurityContext& a, const SecurityContext& b)
{
    SandboxType ta = a.getSandboxType();
    SandboxType tb = b.getSandboxType();
    bool fileAndNetwork = (ta == SandboxType::LocalWithFile && tb == SandboxType::LocalWithNetwork)
        || (ta == SandboxType::LocalWithNetwork && tb == SandboxType::LocalWithFile);
    return fileAndNetwork ? 2140 : 0;
}

std::optional<std::string> RuntimeSandboxPolicy::storageDomainName(const SecurityContext& context)
{
    SandboxIdentity* identity = identityOf(context);
    std::string id = identity ? identity->runtimeApplicationId : std::string();
    std::string second = identity ? identity->runtimeSecondIdentity : std::string();
    // Without this case a missing identity would produce the bare prefix "runtime#". One non-empty
    // string is enough to skip it: an empty id with second "x" gives "runtime#.x".
    if (id.empty() && second.empty())
        return std::string("runtime##runtime");
    std::string name = "runtime#" + id;
    if (!second.empty())
        name += "." + second;
    return name;
}

int ApplicationSandboxPolicy::checkLoadOfContent(const SecurityContext& a, const SecurityContext&)
{
    SandboxType ta = a.getSandboxType();
    return ta == SandboxType::Runtime || ta == SandboxType::Application ? 0 : 2140;
}

int ApplicationSandboxPolicy::accessorOverride(const SecurityDomain& a, const SecurityDomain&)
{
    return a.sandboxType() == SandboxType::Application ? 1 : 0;
}

// The accessed side answers here, but the type tested is the accessor's. The 5 makes
// SecurityDomain::allowsAccessFrom refuse before it reads any granted permission.
int ApplicationSandboxPolicy::accessedOverride(const SecurityDomain& a, const SecurityDomain&)
{
    return a.sandboxType() == SandboxType::Runtime || a.sandboxType() == SandboxType::Application ? 1 : 5;
}

int ApplicationSandboxPolicy::ownsURL(const SecurityDomain& realm, const UrlResolution& url, bool)
{
    if (realm.sandboxType() != SandboxType::Application)
        return 2;
    // The prefix test ignores case, and both results are final for SecurityDomain::ownsURL, so an
    // application realm owns no "https:" URL.
    return startsWithNoCase(url.url(), "app:") ? 1 : 0;
}

std::optional<std::string> ApplicationSandboxPolicy::storageDomainName(const SecurityContext& context)
{
    SandboxIdentity* identity = identityOf(context);
    if (!isApplication(context) || !identity)
        return std::nullopt;
    return identity->applicationIdentity;
}

std::optional<std::string> ApplicationSandboxPolicy::sharedObjectRoot(const SecurityContext& context, std::string_view)
{
    SandboxIdentity* identity = identityOf(context);
    if (!isApplication(context) || !identity)
        return std::nullopt;
    return identity->localStoreFolder;
}

std::optional<std::string> ApplicationSandboxPolicy::sharedObjectFolderName(const SecurityContext& context,
    std::string_view)
{
    if (!isApplication(context))
        return std::nullopt;
    return std::string("#SharedObjects");
}

std::optional<std::string> ApplicationSandboxPolicy::sharedObjectHostName(const SecurityContext& context,
    std::string_view)
{
    SandboxIdentity* identity = identityOf(context);
    if (!isApplication(context) || !identity)
        return std::nullopt;
    // An applicationId of "demo" gives "#appid/demo".
    return "#appid/" + identity->applicationId;
}

int ApplicationSandboxPolicy::getSetting(const SecurityContext& context, std::string_view name, SandboxSetting& out)
{
    if (!isApplication(context) || !context.table())
        return 0;
    if (context.table()->host().closingOrAborted())
        return 0;
    // Clears what the caller left in 'out', so an unknown name is answered with Kind::Null and
    // still returns 1. The two refusals above leave 'out' untouched.
    out = SandboxSetting();
    if (name == "allow" || name == "always" || name == "defaultalways" || name == "p2pallow" || name == "p2palways") {
        out.kind = SandboxSetting::Kind::Boolean;
        out.boolean = true;
    } else if (name == "klimit" || name == "defaultklimit") {
        out.kind = SandboxSetting::Kind::Integer;
        out.integer = -2;
    } else if (name == "windowlessDisable") {
        out.kind = SandboxSetting::Kind::Boolean;
        out.boolean = false;
    }
    return 1;
}

} // namespace coreplayer
