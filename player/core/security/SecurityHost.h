#pragma once
// What the player's security asks of the player it serves: the collector
// its contexts, realms and waiting permissions live on, whether the player
// still completes permissions, the movie's questions (its content version,
// whether it is the root player), URL resolution, the host page, the
// debugger, and the local-security notice with the settings it stores and
// the settings page it opens. The player installs one when it makes its
// security (player/core/player/PlayerSecurityHost.h); the security keeps it
// for as long as it lives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KKgc {
class GC;
}

namespace coreplayer {

class DebuggerConnection;
class SecurityContext;
class UrlResolution;

class SecurityHost {
public:
    virtual ~SecurityHost() = default;

    // ---- The player's state ----
    virtual KKgc::GC* collector() const = 0;
    // The player shuts down or has aborted its content: permissions are
    // completed no more and settings are not answered.
    virtual bool closingOrAborted() const = 0;
    virtual int contentVersion() const = 0;
    virtual bool isRootPlayer() const = 0;

    // ---- URLs and the host page ----
    virtual void resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context) = 0;
    virtual void resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context) = 0;
    // The host page's URL (the first or, with 'second', the second query):
    // status 0 with a URL, 1 none known, other values failures.
    virtual void queryHostPageURL(int& status, std::string& url, bool second) = 0;

    // ---- The debugger ----
    virtual DebuggerConnection* debuggerConnection() const = 0;
    // Tells an attached debugger that a URL was refused.
    virtual void debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId) = 0;

    // ---- The local-security notice and the settings ----
    // Shows the notice; 2 when the user asks for the settings.
    virtual int localSecurityNotice(const std::string& path, const std::string& other, bool otherIsLocal) = 0;
    // Remembers, in the player's settings, the path whose local-security
    // settings were opened and when ("localSecPath", "localSecPathTime").
    virtual void rememberLocalSecurityPath(std::string_view path, int64_t timeMs) = 0;
    virtual int64_t nowMs() const = 0;
    virtual std::string deviceLanguageCode() const = 0;
    // Opens the settings page in the system's browser, in a new window.
    virtual void openSettingsPage(const std::string& url) = 0;
    // The settings host's command 'value' with its text (null: none).
    virtual std::optional<std::string> settingsHostCommand(int32_t value, const std::string* text) = 0;

protected:
    SecurityHost() = default;
    SecurityHost(const SecurityHost&) = default;
    SecurityHost& operator=(const SecurityHost&) = default;
};

} // namespace coreplayer
