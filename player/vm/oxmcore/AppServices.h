#pragma once
// What a VM core asks its platform about the application: whether a
// security domain may use a privileged facility ("file", "fileTemp",
// "httpAll", "html", "window", "screen", ...), and the rules of the
// application's own URLs. The platform's object is one of the core's
// services (setAppServices): the host installs one in the main core before
// any content runs, a worker's set-up one in each worker's core from its
// parent's (forWorker), and it goes with the core. A core without one keeps
// the player's own rules (application and runtime content pass).
// Used on the core's thread, inside code of the core.

#include "player/core/url/ApplicationURLs.h"
#include "player/vm/oxmcore/CoreServices.h"

#include <memory>
#include <optional>
#include <string>

namespace qorex { class OxmObject; }

namespace coreplayer {

class PlayerOxmCore;
class PlayerToplevel;
class SecurityContext;
class SecurityDomain;

class AppServices : public CoreService, public ApplicationURLs {
public:
    // Null when 'domain' may use 'permission'; else the error (a
    // SecurityError whose message is the permission's name) for the caller
    // to raise, made in 'top', the calling code's toplevel, so that it is
    // that realm's SecurityError.
    virtual qorex::OxmObject* checkPermission(const std::string& permission, const SecurityDomain* domain, PlayerToplevel& top) const = 0;

    // The application's URLs: no rules of their own unless the platform's
    // services have them (the player's resolution then keeps its own).
    std::optional<std::string> canonicalizeAppURL(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> resolveAppURL(const std::string&, const std::string&) const override { return std::nullopt; }

    // The services of a worker's core, made on the worker's thread while
    // its player is set up ('workerCore' and 'workerTop' the worker's, its
    // root movie's toplevel; 'appPrivileges' the worker was made with;
    // 'mainDomain' the security domain of the worker's root movie). They
    // read nothing of this core's script objects. None: the worker's core
    // keeps the player's own rules.
    virtual std::unique_ptr<AppServices> forWorker(PlayerOxmCore& workerCore, PlayerToplevel& workerTop, bool appPrivileges,
        const SecurityDomain* mainDomain) const
    {
        return nullptr;
    }
};

// The core's services (null: none), and their replacement (null: none).
AppServices* appServices(const PlayerOxmCore& core);
void setAppServices(PlayerOxmCore& core, std::unique_ptr<AppServices> services);

// The installed services' answer for code of 'context' running in 'top'
// and asking for 'permission': none when the core has no services or the
// context no domain (the caller's own rule decides); else null (allowed)
// or the error.
std::optional<qorex::OxmObject*> askAppServices(PlayerToplevel& top, const SecurityContext* context, const char* permission);

} // namespace coreplayer
