/*
 * Builds the effective URL first and tests that string, so the check sees exactly what the caller
 * would get; a refusal notifies the debugger and returns nullopt instead of the URL.
 */
#include "player/core/streams/AcceptedResponseURL.h"

#include "player/core/streams/StreamHost.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/url/UrlComparison.h"

namespace coreplayer {

std::optional<std::string> acceptedResponseURL(StreamHost& host, std::string_view responseURL, std::string_view requestURL,
                                               std::string_view contextURL)
{
    std::string effective = effectiveResponseURL(responseURL, requestURL);
    if (hasParentTraversal(effective, true)) {
        host.debuggerNotifyURL(effective, contextURL, 0);
        return std::nullopt;
    }
    return effective;
}

} // namespace coreplayer
