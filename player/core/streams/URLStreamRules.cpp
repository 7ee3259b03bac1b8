#include "player/core/streams/URLStreamRules.h"

#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"

#include <algorithm>
#include <cctype>

namespace coreplayer {

std::string requestMethod(std::string_view given, bool binaryBody, int contentVersion)
{
    if (!given.empty() && given != "GET" && given != "POST")
        return std::string(given);
    if (binaryBody || (given == "POST" && contentVersion > 7))
        return "POST";
    return "GET";
}

bool sendReferer(std::string_view requestURL, std::string_view referer)
{
    if (startsWithNoCase(requestURL, "https:") && startsWithNoCase(referer, "https:"))
        return true;
    return startsWithNoCase(referer, "http:") || startsWithNoCase(referer, "app:")
        || startsWithNoCase(referer, "app-storage:");
}

RequestHeaders requestHeaders(const RequestHeaderInput& input)
{
    RequestHeaders out;
    out.useCache = input.useCache;
    std::string explicitReferer;
    bool hasExplicitReferer = false;
    std::string_view text = input.headerText;
    if (!text.empty()) {
        bool first = true;
        while (!text.empty()) {
            size_t end = text.find_first_of("\r\n");
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.empty())
                continue;
            if (first) {
                first = false;
                if (input.hasBody || input.forceContentType)
                    out.lines.push_back("Content-Type: " + std::string(line));
                continue;
            }
            size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            std::string_view name = line.substr(0, colon);
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            if (equalsNoCase(name, "Referer")) {
                explicitReferer = std::string(value);
                hasExplicitReferer = true;
                continue;
            }
            for (std::string_view conditional :
                { "If-None-Match", "If-Modified-Since", "If-Match", "If-Range", "If-Unmodified-Since", "Range" }) {
                if (equalsNoCase(name, conditional))
                    out.useCache = false;
            }
            out.lines.push_back(std::string(name) + ": " + std::string(value));
        }
    } else if (input.hasBody) {
        out.lines.push_back(input.loadFlags & kRemotingLoad ? "Content-Type: application/x-amf"
                                                             : "Content-Type: application/x-www-form-urlencoded");
    }
    out.lines.push_back("User-Agent: " + std::string(input.userAgent.empty() ? kDefaultUserAgent : input.userAgent));
    if (!input.contextURL.empty()) {
        if (hasExplicitReferer && input.explicitRefererAllowed)
            out.lines.push_back("Referer: " + explicitReferer);
        else if (sendReferer(input.requestURL, input.contextURL))
            out.lines.push_back("Referer: " + std::string(input.contextURL));
    }
    out.lines.push_back(kVersionHeader);
    return out;
}

bool rewriteMethodForRedirect(int32_t status, std::string& method, std::string& body, bool& hasBody)
{
    if (method == "POST" && status != 307)
        method = "GET";
    else if (method != "GET" && method != "HEAD" && method != "POST")
        return false;
    if (method == "GET" || method == "HEAD") {
        body.clear();
        hasBody = false;
    }
    return true;
}

bool isStatusOK(int32_t status) { return status == 0 || (status >= 200 && status <= 299); }

bool responseOpens(int32_t status, bool deliverErrorBodies, int securityVersion)
{
    return status < 400 || deliverErrorBodies || securityVersion > 9;
}

bool dataDelivered(int32_t status, bool deliverErrorBodies, int securityVersion)
{
    return isStatusOK(status) || deliverErrorBodies || securityVersion > 9;
}

bool endCompletes(int32_t status, bool deliverErrorBodies) { return isStatusOK(status) || deliverErrorBodies; }

bool isRefusedRedirectScheme(std::string_view url)
{
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view wrapper : { "pcast:", "feed:", "jar:", "mhtml:", "blob:" }) {
            if (startsWithNoCase(url, wrapper)) {
                url.remove_prefix(wrapper.size());
                stripped = true;
            }
        }
    }
    size_t end = 0;
    while (end < url.size() && isAsciiAlnum(url[end]))
        ++end;
    if (end == url.size() || url[end] != ':')
        return false;
    std::string_view scheme = url.substr(0, end);
    return endsWithNoCase(scheme, "script") || startsWithNoCase(scheme, "data") || startsWithNoCase(scheme, "didareruv");
}

std::string effectiveResponseURL(std::string_view responseURL, std::string_view requestURL)
{
    std::string effective(responseURL);
    const size_t requestQuery = requestURL.find('?');
    if (requestQuery != std::string_view::npos)
        effective = effective.substr(0, effective.find('?')) + std::string(requestURL.substr(requestQuery));
    static constexpr std::string_view kWrapper = "mhtml:";
    if (effective.size() >= kWrapper.size()
        && std::equal(kWrapper.begin(), kWrapper.end(), effective.begin(),
            [](char a, char b) { return a == std::tolower(uint8_t(b)); })) {
        const size_t bang = effective.find('!', kWrapper.size());
        effective = effective.substr(kWrapper.size(), bang == std::string::npos ? std::string::npos : bang - kWrapper.size());
    }
    return effective;
}

std::vector<std::string> customHeaderNames(std::string_view headerText)
{
    std::vector<std::string> names;
    bool first = true;
    for (size_t at = 0; at <= headerText.size();) {
        size_t end = headerText.find("\r\n", at);
        if (end == std::string_view::npos)
            end = headerText.size();
        const std::string_view line = headerText.substr(at, end - at);
        if (!line.empty()) {
            if (!first)
                names.emplace_back(line.substr(0, line.find(':')));
            first = false;
        }
        at = end + 2;
    }
    return names;
}

bool refusedAsRootElsewhere(const UrlResolution& url, const UrlResolution& root, const UrlResolution& contextURL)
{
    if (url.kind() != UrlKind::Web || root.kind() != UrlKind::Web || root.path().empty())
        return false;
    const std::string& rootHost = root.getHost();
    if (equalsNoCase(url.getHost(), rootHost) || !url.path().starts_with(root.path()))
        return false;
    return !equalsNoCase(contextURL.getHost(), rootHost);
}

} // namespace coreplayer
