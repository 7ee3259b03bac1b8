#pragma once
// The two steps between a Program3D's upload and the core program: the
// driver that hands a vertex and fragment program pair to the core program
// and raises its shader error, and the checks a back end's upload runs
// first (both programs against the context's limits, their usage
// summaries, and whether they link). Plain C++: errors go out through the
// context's environment.

#include <cstdint>
#include <span>

namespace render {

class Context3DEnvironment;
class ProgramCore3D;
struct TshlErrorRecord;
struct TshlProgramInfo;

// The core program's upload with a deferred error record; on success a
// program that is its context's current one is set again, so that the
// context's sampler tokens follow its new declarations. On failure the
// recorded error is raised through 'environment' (false without one).
bool uploadProgramPair(ProgramCore3D& program, std::span<const uint8_t> vertex, std::span<const uint8_t> fragment,
                       Context3DEnvironment* environment);

// Validates the fragment program, then the vertex program, under the
// limits of 'profileTier'; fills both summaries and the program's usage;
// then checks the pair's linkage. False at the first failure, recorded in
// 'errors' (and raised there unless the record is deferred).
bool validateAndSummarise(ProgramCore3D& program, std::span<const uint8_t> fragment, std::span<const uint8_t> vertex,
                          int32_t profileTier, TshlErrorRecord& errors, TshlProgramInfo& fragmentInfo,
                          TshlProgramInfo& vertexInfo);

} // namespace render
