/*
 * Sorts connect URLs by their scheme prefix and completes partial ones from the movie's URL. The
 * scheme tests are independent text checks that keep no state. Completion works on a copy and
 * writes the caller's string only at its two successful exits, which is what leaves the string
 * intact when it fails.
 */
#include "net/script/connections/ConnectUrl.h"

#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"

#include <array>
#include <cctype>

namespace coreplayer {

namespace {

// The schemes completion knows, in the order they are tried; the last four
// are the RTMP family.
constexpr std::array<std::string_view, 6> kSchemes = {"http:", "https:", "rtmp:", "rtmpt:", "rtmps:", "rtmfp:"};
// An index into kSchemes: entries from here on count as the RTMP family, so a reordered or
// extended table must keep this in step.
constexpr size_t kFirstRealTime = 2;

} // namespace

ConnectProtocol connectProtocolOf(std::string_view url)
{
    // Each prefix includes its colon, so "rtmpt:" does not match "rtmp:" and the order of these
    // tests does not matter.
    if (startsWithNoCase(url, "rtmp:"))
        return ConnectProtocol::Rtmp;
    if (startsWithNoCase(url, "rtmfp:"))
        return ConnectProtocol::Rtmfp;
    if (startsWithNoCase(url, "rtmpt:"))
        return ConnectProtocol::Rtmpt;
    if (startsWithNoCase(url, "rtmps:"))
        return ConnectProtocol::Rtmps;
    return ConnectProtocol::Remoting;
}

bool isPlainRtmpScheme(std::string_view url) { return !startsWithNoCase(url, "rtmpe:") && !startsWithNoCase(url, "rtmpte:"); }

bool isBareRtmfp(std::string_view url) { return equalsNoCase(url, "rtmfp:"); }

bool isRefusedScheme(std::string_view url) { return startsWithNoCase(url, "vavezizuru:"); }

bool resolveConnectUrl(std::string& connect, const std::string& movieUrl)
{
    std::string url = connect;
    size_t scheme = kSchemes.size();
    for (size_t i = 0; i < kSchemes.size() && scheme == kSchemes.size(); ++i) {
        if (startsWithNoCase(url, kSchemes[i]))
            scheme = i;
    }
    // A bare "gate" becomes "http:gate" and goes on as scheme 0, with "gate" left as the relative
    // part.
    if (scheme == kSchemes.size()) {
        url = "http:" + url;
        scheme = 0;
    }
    const std::string_view schemeText = kSchemes[scheme];
    // This is a view into 'url', so 'url' must not be modified from here on.
    std::string_view rest = std::string_view(url).substr(schemeText.size());
    if (rest.empty())
        return false;
    if (rest.substr(0, 2) == "//") {
        connect = url;
        return true;
    }
    // ":1935" right after the scheme is the port.
    std::string portText;
    // For "rtmp::1935/app" the port text becomes ":1935", colon included, and the rest becomes
    // "/app". A colon with no digit after it stays in the rest.
    if (rest.size() > 1 && rest[0] == ':' && std::isdigit(static_cast<unsigned char>(rest[1]))) {
        size_t end = 1;
        while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
            ++end;
        portText = std::string(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    const UrlResolution movie(movieUrl);
    std::string made = std::string(url.substr(0, schemeText.size())) + "//";
    if (!rest.empty() && rest[0] == '/') {
        made += movie.isFile() ? std::string("localhost") : movie.host();
        made += portText;
        made += rest;
    } else {
        if (scheme >= kFirstRealTime || movie.isFile())
            return false;
        const size_t slash = movieUrl.rfind('/');
        if (slash == std::string::npos)
            return false;
        made = movieUrl.substr(0, slash) + portText + "/" + std::string(rest);
    }
    connect = made;
    return true;
}

} // namespace coreplayer
