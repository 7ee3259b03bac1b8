#pragma once
// What the player's VM core asks the platform about the application: may
// a security domain use a privileged facility, how "app:" and
// "app-storage:" URLs resolve, and the application's identity and data
// folder. One per VM core, used on its thread, inside code of the core.
//
// Permissions: runtime code may do anything; application code may use
// "file", "fileRead", "fileWrite", "fileAppstore", "filePathAccess",
// "fileTemp", "httpAll", "html", "window" and "screen"; with the
// shares-main-domain flag the root content's domain passes too. Anything
// else is answered with a new SecurityError whose message is the
// permission's name, for the caller to raise. The host installs one in
// the main VM core, which then asks it for the permissions its natives
// test.

#include "player/vm/oxmcore/AppServices.h"

#include <memory>
#include <optional>
#include <string>

namespace qorex { class OxmObject; }
namespace platform { class CTFileManager; }

namespace coreplayer {
class PlayerOxmCore;
class PlayerToplevel;
class SecurityDomain;
}

namespace shell {

class PlatformAppServices final : public coreplayer::AppServices {
public:
    PlatformAppServices(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top) : m_core(core), m_top(top) { }

    // The application's identity on the script side: the toplevel's
    // application object, made when missing, takes 'appID' (the
    // descriptor's). The publisher identifier is always empty here.
    static void setupApplication(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top, const std::string& appID);
    // The descriptor on the application object: 'xmlText' (the bundle's
    // application.xml) parsed as script XML, and the descriptor's version
    // text. A text that does not parse raises the parse's TypeError in the
    // running code and leaves both unset.
    static void setApplicationDescriptor(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top,
        const std::string& xmlText, const std::string& version);
    // The application object's applicationID ("" before setupApplication).
    std::string applicationID() const;
    // The descriptor's version text ("" before setApplicationDescriptor).
    std::string applicationVersion() const;
    std::string publisherID() const { return std::string(); }

    // Null when 'domain' may use 'permission'; else the SecurityError, made
    // in the services' toplevel, or in 'top' (the calling code's).
    qorex::OxmObject* checkPermission(const std::string& permission, const coreplayer::SecurityDomain* domain) const
    {
        return checkPermission(permission, domain, m_top);
    }
    qorex::OxmObject* checkPermission(const std::string& permission, const coreplayer::SecurityDomain* domain,
        coreplayer::PlayerToplevel& top) const override;

    // Whether 'url' begins with "app:/" or "app-storage:/", in any case
    // (ASCII case folding, as the player's own application-URL test).
    bool matchesAppScheme(const std::string& url) const;

    // The canonical form of an app-scheme 'url': a new File set to the URL
    // (its path decoded, "." and ".." resolved, never above the folder the
    // scheme names) and its url read back (each part encoded), with the
    // URL's query and fragment after it. None for another scheme, or when
    // the File refuses the URL or the calling code may not read it (the
    // script error is dropped).
    // The File's native path is not set back: that would make the URL the
    // folder's "file:" URL, outside the application's sandbox.
    std::optional<std::string> canonicalizeAppURL(const std::string& url) const override;

    // 'relative' against an app-scheme 'base': the base up to its first ":"
    // when 'relative' begins with "/", else up to its last "/", joined with
    // 'relative' and read back as a File's url (File's rules resolve "."
    // and ".."), then the query appended. None when the base has another
    // scheme, 'relative' has one of its own (a ":"), or the File refuses it.
    std::optional<std::string> resolveAppURL(const std::string& relative, const std::string& base) const override;

    // A worker's: over the worker's core and toplevel, sharing the main
    // domain when the worker has the application's privileges ('mainDomain'
    // the worker's root content's).
    std::unique_ptr<coreplayer::AppServices> forWorker(coreplayer::PlayerOxmCore& workerCore, coreplayer::PlayerToplevel& workerTop,
        bool appPrivileges, const coreplayer::SecurityDomain* mainDomain) const override;

    // <Library/Application Support>/Mirel/QRI of the sandbox.
    static std::string runtimeDataFolder(const platform::CTFileManager& files);

    void setSharesMainDomain(bool on, const coreplayer::SecurityDomain* mainDomain)
    {
        m_sharesMainDomain = on;
        m_mainDomain = mainDomain;
    }
    bool sharesMainDomain() const { return m_sharesMainDomain; }

    // No publisher-identity object on this platform.
    bool isPublisherIDDeprecated() const { return false; }
    std::string verifiedPublisherIdentifier() const { return std::string(); }
    std::string applicationHash() const { return std::string(); }

private:
    std::optional<std::string> fileURL(const std::string& url) const;

    coreplayer::PlayerOxmCore& m_core;
    coreplayer::PlayerToplevel& m_top;
    bool m_sharesMainDomain = false;
    const coreplayer::SecurityDomain* m_mainDomain = nullptr;
};

} // namespace shell
