#pragma once
// What the player's URL requests ask of the player beyond what its streams
// do: the root movie and its levels, the platform's URL resolution and
// opening of a URL in the system, the debugger connection, the base path
// and the player's state (aborted content, a quit sent). The player makes
// one and hands it to its PlayerRequests, which keeps it.

#include "player/core/streams/StreamHost.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class DebuggerConnection;
class SecurityContext;
class URLRequest;
class UrlResolution;
struct RootMovie;

class RequestHost : public StreamHost {
public:
    virtual ~RequestHost() = default;

    virtual const RootMovie& rootMovie() const = 0;
    virtual void unloadLevel(int32_t level) = 0;
    // The platform's resolution of 'url' for a load, and for a navigation.
    virtual void resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context) = 0;
    virtual void resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context) = 0;
    // The base path the platform gave (empty: none).
    virtual const std::string& basePath() const = 0;
    virtual void openURLInSystem(const URLRequest& request) = 0;
    virtual DebuggerConnection* debuggerConnection() const = 0;
    virtual bool contentAborted() const = 0;
    // Aborted content quits and resets the player (once); true when aborted.
    virtual bool checkContentAborted() = 0;
    virtual bool quitSent() const = 0;
};

} // namespace coreplayer
