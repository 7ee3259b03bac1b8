#pragma once
// The rules a NetConnection's connect URL goes by before anything starts:
// the protocol a URL names, the schemes this player refuses, and the
// completion of a partial URL against the URL of the movie that connects.

#include <string>
#include <string_view>

namespace coreplayer {

// The protocol numbers of connect URLs: "rtmp:" 1, "rtmpt:" 3, "rtmps:" 4,
// "rtmfp:" 7 (any case); everything else 2 (a remoting URL).
enum class ConnectProtocol : int { Rtmp = 1, Remoting = 2, Rtmpt = 3, Rtmps = 4, Rtmfp = 7 };

ConnectProtocol connectProtocolOf(std::string_view url);
// False for "rtmpe:" and "rtmpte:" URLs (any case): the encrypted RTMP
// variants are refused.
bool isPlainRtmpScheme(std::string_view url);
// Exactly "rtmfp:" (any case): the server-less peer-to-peer connection.
bool isBareRtmfp(std::string_view url);
// "vavezizuru:" URLs (any case) never connect.
bool isRefusedScheme(std::string_view url);

// Completes 'connect' against 'movieUrl' (the real URL of the movie):
// a URL of none of the schemes http, https, rtmp, rtmpt, rtmps, rtmfp gets
// "http:" in front; "scheme://..." stays as it is; "scheme:/path" goes to
// the movie's host ("localhost" for a movie from a file URL), keeping a
// ":port" written right after the scheme; "scheme:relative" goes into the
// movie's folder, except for the RTMP family or a movie from a file URL,
// which fail. False (and 'connect' unchanged) on failure.
bool resolveConnectUrl(std::string& connect, const std::string& movieUrl);

} // namespace coreplayer
