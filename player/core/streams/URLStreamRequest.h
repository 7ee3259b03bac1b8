#pragma once
// What a load hands the transfer that runs it: the URL, the body and header
// text, the transport options and the security record. A URL loader's
// provider takes it through URLStreamProvider::setRequest; a player stream
// (a Loader's, a send's) carries it in its StreamRequest.

#include "player/core/url/UrlResolution.h"

#include <cstdint>
#include <optional>
#include <string>

namespace coreplayer {

class SecurityContext;

// The security context of a load and its check kind: 1 and 4 ask for a
// cross-domain policy check of redirect targets, 2 and 3 apply the sandbox
// rules; 2 and 4 also refuse redirects to script URLs.
struct UrlStreamSecurity {
    SecurityContext* context = nullptr;
    int32_t checkKind = 0;
    bool refusesScriptURLs() const { return checkKind == 2 || checkKind == 4; }
};

// What a caller hands URLStreamProvider::setRequest.
struct URLStreamRequest {
    UrlResolution url;
    // A zero length with a body given is a text body (its C-string length).
    std::string body;
    bool hasBody = false;
    bool binaryBody = false;
    // First line the content type, then "Name: value" lines, CR/LF separated.
    std::string headerText;
    uint32_t loadFlags = 0;
    uint32_t extraValue = 0;
    bool extraFlag = false;
    std::optional<UrlStreamSecurity> security;
    int32_t securityVersion = 0;
    // Empty: not given.
    std::string method;
    std::string userAgent;
    bool manageCookies = true;
    bool followRedirects = true;
    bool useCache = true;
    bool cacheResponse = true;
    double idleTimeoutMs = 0;
    bool authenticate = true;
    std::string authUser;
    std::string authPassword;
    bool synchronous = false;
    bool privileged = false;
    bool forceContentType = false;
    // The referrer named by the requesting content (empty: none).
    std::string referer;
};

// The method sent and the body that goes with it. A "GET" carries no body;
// a binary body keeps its length, a text body ends at its first NUL, as a C
// string does; a text body posted by content up to 'contentVersion' 7
// still goes as a "GET".
struct SettledMethod {
    std::string method;
    std::string body;
    bool hasBody = false;
};
SettledMethod settleMethod(const URLStreamRequest& request, int contentVersion);

} // namespace coreplayer
