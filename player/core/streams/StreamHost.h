#pragma once
// What the streams ask of the player they load for: the owner their
// providers post to, the process globals (the asynchronous registry, the
// bundle's files, the local-sandbox switch), the player's security, its
// collector, the script core their spans go to, the content version, the
// closing state and the debugger's URL notice. The player installs one
// (through its requests, see StreamService::streamHost); the streams never
// see the player object itself.

#include <string_view>

namespace KKgc { class GC; }

namespace coreplayer {

class ASyncOwner;
class CTGlobals;
class PlayerOxmCore;
class PlayerSecurity;

class StreamHost {
public:
    // The owner of the providers: their events run on its main thread.
    virtual ASyncOwner& asyncOwner() = 0;
    virtual CTGlobals& globals() = 0;
    virtual PlayerSecurity& security() = 0;
    // The player's collector (null: none).
    virtual KKgc::GC* gc() = 0;
    // The script core whose telemetry and sampler see the loads (may be null).
    virtual PlayerOxmCore* oxmCore() = 0;
    virtual int contentVersion() const = 0;
    virtual bool isClosing() const = 0;
    // Tells the debugger of a URL the content reached (or was refused).
    virtual void debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId) = 0;

protected:
    ~StreamHost() = default;
};

} // namespace coreplayer
