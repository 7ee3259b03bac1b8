#pragma once
// The fixed tables of the player's URL rules.

#include "player/core/security/EmbeddingModes.h"
#include "player/core/security/SecurityContext.h"

#include <span>
#include <string_view>

namespace coreplayer {

const char* scriptAccessModeName(ScriptAccessMode mode);   // "", "always", "never", "sameDomain"
const char* networkingModeName(NetworkingMode mode);       // "all", "internal", "none"

// A port that http, https and ftp URLs of contexts other than localTrusted
// and application may not use; 20 and 21 are allowed for ftp.
bool isRestrictedPort(int port, bool ftp);

// Schemes localWithFile content may not reach ("telnet:" ... "view-source:").
bool beginsWithRefusedLocalScheme(std::string_view url);

// The navigation prefixes of a sandbox, with or without a user action;
// "*" allows every URL. Types above application allow nothing.
std::span<const std::string_view> navigationPrefixes(SandboxType sandbox, bool userAction);

// The local script-access decision: 'Y' allows, 'D' and 'd' deny with a
// violation report, 'N' and 'X' deny silently. 'callerRow' 0 localWithFile,
// 1 localWithNetwork, 2 remote; 'hostColumn' 0 localWithFile,
// 1 localTrusted, 2 remote.
char scriptAccessDecision(bool always, int callerRow, int hostColumn);

} // namespace coreplayer
