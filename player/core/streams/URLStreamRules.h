#pragma once
// The decisions of a URL stream's provider that do not depend on how the
// bytes travel: the method and body of a request, the headers it sends, the
// referrer rule, and which responses open, deliver and complete a load.

#include "platform/urlloading/HttpIdentity.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class UrlResolution;

inline constexpr const char* kDefaultUserAgent = platform::kPlayerUserAgent;
inline constexpr const char* kVersionHeader = platform::kPlayerVersionHeader;
// The load flag of remoting calls (an AMF body).
inline constexpr uint32_t kRemotingLoad = 0x200;

// A given method other than "GET" and "POST" is kept; otherwise "POST" for
// a binary body, or for "POST" given by content above version 7; else
// "GET". A "GET" drops the body.
std::string requestMethod(std::string_view given, bool binaryBody, int contentVersion);

// The referrer is sent when both URLs are https, or when the referrer is an
// http, app or app-storage URL.
bool sendReferer(std::string_view requestURL, std::string_view referer);

struct RequestHeaderInput {
    // Header text as content builds it: the content type on the first line,
    // then "Name: value" lines, CR/LF separated; empty for none.
    std::string_view headerText;
    bool hasBody = false;
    bool forceContentType = false;
    uint32_t loadFlags = 0;
    std::string_view userAgent;      // empty: the default
    bool useCache = true;
    // The requesting context's URL and whether its realm lets an explicit
    // "Referer" line of the header text through; no context: empty.
    std::string_view requestURL;
    std::string_view contextURL;
    bool explicitRefererAllowed = false;
};

struct RequestHeaders {
    std::vector<std::string> lines;  // "Name: value"
    bool useCache = true;
};

RequestHeaders requestHeaders(const RequestHeaderInput& input);

// The redirect rule: a "POST" redirected by anything but 307 becomes a
// "GET" without a body (a 307 keeps the "POST" and its body); "GET" and
// "HEAD" go on without a body; any other method refuses (false).
bool rewriteMethodForRedirect(int32_t status, std::string& method, std::string& body, bool& hasBody);

// The delivery rules: a response opens the load below 400 (or whatever the
// status with error bodies or content above version 9); data and the end
// count as success for status 0 and 200 to 299 (or with error bodies).
bool isStatusOK(int32_t status);
bool responseOpens(int32_t status, bool deliverErrorBodies, int securityVersion);
bool dataDelivered(int32_t status, bool deliverErrorBodies, int securityVersion);
bool endCompletes(int32_t status, bool deliverErrorBodies);

// The URL a response is judged by: the response's URL with the request's
// own query in place of its own (when the request has one), and an
// "mhtml:" wrapper cut down to the URL it wraps.
std::string effectiveResponseURL(std::string_view responseURL, std::string_view requestURL);

// A redirect target a check kind of 2 or 4 refuses: a scheme (after the
// wrapper prefixes) that ends with "script" or starts with "data" or
// "didareruv".
bool isRefusedRedirectScheme(std::string_view url);

// The root rule of a movie load: a web URL on another host than the
// player's root movie, at a path that starts with the root's own path, is
// refused unless the requesting context ('contextURL') is of the root's
// host.
bool refusedAsRootElsewhere(const UrlResolution& url, const UrlResolution& root, const UrlResolution& contextURL);

// The names of the custom headers in a request's header text: the lines
// after the first (the content type), each up to its ':'.
std::vector<std::string> customHeaderNames(std::string_view headerText);

} // namespace coreplayer
