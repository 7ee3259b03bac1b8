#pragma once
// The local-file rule of a load's final URL: a file request ending at a
// file URL fails for content outside the application, runtime and
// local-trusted sandboxes while the player enforces its local sandboxes.

#include "player/core/security/SecurityContext.h"

namespace coreplayer {

bool refusesLocalFileResponse(UrlKind requestKind, UrlKind finalKind, SandboxType requester, bool enforceLocalSandboxes);

} // namespace coreplayer
