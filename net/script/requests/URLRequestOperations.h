#pragma once
// What loaders make of a URLRequest: the URL resolved against the calling
// code, the URL to load (GET data appended), the body, the custom header
// text and the credentials stored for the host. Each raises its script
// error in the calling code's toplevel.

#include "player/core/url/UrlResolution.h"
#include "vm/core/strings/StringUtf8Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorex {
class String;
class URLRequestObject;
}

namespace coreplayer {

class PlayerToplevel;
class SecurityContext;
class URLStreamProvider;

// 'url' resolved against the running code's base (its player's rules, or
// its movie's URL on a core without a player).
UrlResolution resolveForCaller(PlayerToplevel* top, const std::string& url);

// The URL to load: the redirected URL, else url, with the data of a GET
// appended after '?' (or directly when the URL has one). TypeError 2007
// naming "url" without a URL.
std::string effectiveURL(qorex::URLRequestObject* request);
// The effective URL resolved against the caller.
UrlResolution resolveRequestURL(qorex::URLRequestObject* request);
// Data with a POST method.
bool isPost(qorex::URLRequestObject* request);
// False when the request sends no body; a ByteArray gives its bytes, other
// data its text in UTF-8.
bool requestBody(qorex::URLRequestObject* request, std::vector<uint8_t>& body);

struct RequestHeaderText {
    bool present = false;   // false without a requestHeaders Array
    std::string text;
    bool contentTypeGiven = false;
};
// ArgumentError 2096 naming a refused header, 2145 for text of 8192 or more.
RequestHeaderText requestHeaderText(qorex::URLRequestObject* request);
// The request's custom headers as text pairs, URLRequestHeader elements only.
std::vector<std::pair<std::string, std::string>> requestHeaderPairs(qorex::URLRequestObject* request);
// A POST whose body the multipart check flags (for any content type with 'anyType').
bool isMultipartUpload(qorex::URLRequestObject* request, bool anyType);

// The user and password stored for the resolved URL's host ("host:port",
// then the host alone for ports 80 and 443); false when none.
bool lookupHostCredentials(PlayerToplevel* top, const UrlResolution& url, std::string& user, std::string& password);

// What a stream keeps of the request handed to its provider.
struct LoadedRequest {
    // The URL as resolved for the caller (a redirect is judged against it).
    std::string urlText;
    // The names of the custom headers sent (the header lines after the content type).
    std::vector<std::string> headerNames;
    bool hasDigest = false;
};
// The one hand-over of a URLRequest to a URL stream's provider: header
// text (its errors raised here), method, user agent, body, the request's
// transport options, a security record of 'checkKind' for 'context' (0:
// none; 1 asks for the cross-domain check of redirect targets, 2 applies the
// sandbox rules and refuses redirects to script URLs), and the host's
// credentials.
LoadedRequest loadURLRequest(URLStreamProvider& provider, qorex::URLRequestObject* request, int32_t checkKind,
                             SecurityContext* context);

} // namespace coreplayer
