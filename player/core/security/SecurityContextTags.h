#pragma once
// Process-wide small-number handles for security contexts, for places that
// are shared by every player and may not hold a collected pointer: the
// sound mixer tags each channel with the handle of its content's context.
//
// A handle is never 0 (0 means "no context") and stays with its context
// until the context is destroyed; after that the handle finds nothing.

#include <cstdint>
#include <string>

namespace coreplayer {

class SecurityContext;
class SecurityContextTable;

// The handle of 'context', made on first request; 0 for null.
int32_t securityContextTag(SecurityContext* context);

// The context behind 'tag' when it still lives and belongs to 'table'
// (the caller's player), else null. Contexts of other players are never
// handed out: they live on another player's collector and thread.
SecurityContext* securityContextOfTag(int32_t tag, const SecurityContextTable* table);

// The real URL the context had when its handle was made; "" when unknown.
std::string securityContextTagURL(int32_t tag);

// Called by the context's destructor.
void forgetSecurityContextTag(SecurityContext* context);

} // namespace coreplayer
