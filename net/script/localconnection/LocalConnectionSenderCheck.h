#pragma once
// Whether a listener takes a LocalConnection message from its sender. The
// header says who sent it; the listener's movie says who listens. First a
// method of the listener object is chosen ("allowDomain" or
// "allowInsecureDomain") with the domain it is asked about; when the
// object has that method, its answer decides (with the sandbox-type
// refusals of the newer forms); without one, the rules below decide.
//
// Sandbox types: 0 remote, 1 local with files, 2 local with networking,
// 3 local trusted, 5 application.

#include "net/script/localconnection/LocalConnectionMessage.h"

#include <functional>
#include <optional>
#include <string>

namespace coreplayer {

struct LocalConnectionCheck {
    const char* method = "allowDomain";
    // The domain the method is asked about.
    std::string domain;
    bool insecure = false;
    bool strict = false;
};

// The old-rules domain of a URL (the player's domain of a URL).
using DomainOfUrl = std::function<std::string(const std::string& url)>;

LocalConnectionCheck chooseLocalConnectionCheck(
    const LocalConnectionHeader& header, const LocalConnectionParty& listener, const DomainOfUrl& domainOf);
// The decision: 'answer' is the chosen method's result taken as a Boolean,
// none when the listener object has no such method.
bool localConnectionSenderAllowed(const LocalConnectionHeader& header, const LocalConnectionParty& listener,
    const LocalConnectionCheck& check, std::optional<bool> answer);

} // namespace coreplayer
