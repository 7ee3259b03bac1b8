#pragma once
// The version rules of the player's security contexts, by name. All take a
// content version (SecurityContext::contentVersion or the version a context
// is made for).

#include <cstdint>

namespace coreplayer::versions {

// Content of version 6 and older also has a superdomain realm (its domain
// without the subdomains) and is compared with old content there.
inline bool keepsSuperdomainRealm(int32_t contentVersion) { return contentVersion <= 6; }
// From version 7 a context acts through its exact realm: its own settings,
// and a copy of the running context's realm does not take over.
inline bool usesExactRealm(int32_t contentVersion) { return contentVersion >= 7; }
// The settings of content after version 7 are kept by exact domain.
inline bool keepsExactSettings(int32_t contentVersion) { return contentVersion > 7; }
// Permissions granted by content before version 7 also admit insecure requesters.
inline bool grantsInsecurePermissions(int32_t contentVersion) { return contentVersion < 7; }
// Content of version 8 and later grants permissions on itself; older
// content grants them on its realms, which its target's checks then read.
inline bool grantsPermissionsOnContext(int32_t contentVersion) { return contentVersion >= 8; }
inline bool readsRealmPermissions(int32_t contentVersion) { return !grantsPermissionsOnContext(contentVersion); }
// Version 9 and later applies the cross-version access rules (as TV3 content does).
inline bool appliesCrossVersionRules(int32_t contentVersion) { return contentVersion >= 9; }
// Local content after version 7 without a requested sandbox is local-with-file.
inline bool localContentDefaultsToFileSandbox(int32_t contentVersion) { return contentVersion > 7; }

} // namespace render::versions
