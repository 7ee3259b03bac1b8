#pragma once
// The checks a back end's program upload runs first: both programs
// against the context's limits, their usage summaries (copied into the
// core program's usage), and whether they link.

#include <cstdint>
#include <span>

namespace render {

class ProgramCore3D;
struct TshlErrorRecord;
struct TshlProgramInfo;

// Validates the fragment program, then the vertex program, under the
// limits of 'profileTier'; fills both summaries and the program's usage;
// then checks the pair's linkage. False at the first failure, recorded in
// 'errors' (and raised there unless the record is deferred).
bool validateAndSummarise(ProgramCore3D& program, std::span<const uint8_t> fragment, std::span<const uint8_t> vertex,
                          int32_t profileTier, TshlErrorRecord& errors, TshlProgramInfo& fragmentInfo,
                          TshlProgramInfo& vertexInfo);

} // namespace render
