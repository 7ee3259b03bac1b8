#pragma once
// The step between a Program3D's upload and the core program: the driver
// that hands a vertex and fragment program pair to the core program and
// raises its shader error (the checks a back end's upload runs first are
// TshlPairChecks.h's). Plain C++: errors go out through the context's
// environment.

#include "render/3d/tshl/TshlPairChecks.h"

#include <cstdint>
#include <span>

namespace render {

class Context3DEnvironment;
class ProgramCore3D;

// The core program's upload with a deferred error record; on success a
// program that is its context's current one is set again, so that the
// context's sampler tokens follow its new declarations. On failure the
// recorded error is raised through 'environment' (false without one).
bool uploadProgramPair(ProgramCore3D& program, std::span<const uint8_t> vertex, std::span<const uint8_t> fragment,
                       Context3DEnvironment* environment);

} // namespace render
