#include "net/script/localconnection/LocalConnectionSenderCheck.h"

#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

bool isLocalDomain(const std::string& domain) { return domain == "localhost"; }

// Local with files and local with networking never talk to each other.
bool crossesLocalSandboxes(int a, int b) { return (a == 1 && b == 2) || (a == 2 && b == 1); }

} // namespace

LocalConnectionCheck chooseLocalConnectionCheck(
    const LocalConnectionHeader& header, const LocalConnectionParty& listener, const DomainOfUrl& domainOf)
{
    LocalConnectionCheck check;
    check.domain = header.senderDomain;
    const bool notLocal = !isLocalDomain(header.senderDomain);
    if (!header.exactDomains && !listener.exactDomains) {
        if (notLocal && header.form >= 7 && domainOf)
            check.domain = domainOf("http://" + header.senderDomain);
        return check;
    }
    check.insecure = true;
    // A sender over http talking to a listener over https is held to the
    // strict rules.
    if (listener.https && !header.https && (listener.contentVersion > 7 || notLocal)) {
        check.strict = true;
        if (listener.exactDomains)
            check.method = "allowInsecureDomain";
    }
    return check;
}

bool localConnectionSenderAllowed(const LocalConnectionHeader& header, const LocalConnectionParty& listener,
    const LocalConnectionCheck& check, std::optional<bool> answer)
{
    const bool notLocal = !isLocalDomain(header.senderDomain);
    int senderType = header.sandboxType.value_or(1);
    const bool newer = header.form >= 8;
    if (answer) {
        if (!*answer)
            return false;
        if (!newer)
            return true;
        if (crossesLocalSandboxes(senderType, listener.sandboxType))
            return false;
        // Local with files and remote content only meet through the
        // player's local-file trust.
        return !((senderType == 1 && listener.sandboxType == 0) || (senderType == 0 && listener.sandboxType == 1));
    }
    if (notLocal && !newer)
        senderType = 0;
    if (check.strict || (notLocal && !newer))
        return false;
    if (!newer)
        return true;
    if (senderType == 3)
        return true;
    if (senderType != listener.sandboxType)
        return false;
    if (senderType != 0)
        return true;
    const std::string& own = check.insecure ? listener.exactDomain : listener.domain;
    return equalsNoCase(own, check.domain);
}

} // namespace coreplayer
