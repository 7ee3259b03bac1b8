#pragma once
// The checks of TSHL programs: each program against the limits of the
// context's records before anything is compiled, and a vertex and fragment
// program pair on their usage summaries. Every check answers 1 or 0; a
// failure is recorded in the error record (and raised through its core
// unless the record is deferred). Nothing is ever read outside the bytes
// given.

#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlForm.h"
#include "render/3d/tshl/TshlProfileLimits.h"
#include "render/3d/tshl/TshlProgramBytes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace render {

struct TshlProgramInfo;

// One byte per temporary, bits 0-3 for the components written.
struct TshlWrittenMap {
    uint8_t masks[TshlRegisterBounds::kTemporaries] {};
};

class TshlValidator {
public:
    // The whole program under the context's limits record (0 to 4; others
    // read as 1). 'programKind' ("vertex" or "fragment") is stored in the
    // record before any check; the record's core (if any) raises.
    static int validate(std::span<const uint8_t> program, bool internal, int32_t contextRecord,
                        TshlErrorRecord& record, std::string_view programKind);

    static int checkSource(TshlSource operand, uint8_t operandKind, TshlShaderType shader, TshlForm form,
                           const TshlWrittenMap& written, const TshlLimits& limits, TshlErrorRecord& record,
                           uint32_t version);

    static int checkRegisterIndex(uint8_t type, uint32_t number, TshlShaderType shader, const TshlLimits& limits,
                                  TshlErrorRecord& record);

    // Whether a fragment and a vertex program may be linked.
    static int checkLinkage(const TshlProgramInfo& fragment, const TshlProgramInfo& vertex, TshlErrorRecord& record);
};

// The operand texts of kind-6 errors.
inline constexpr std::string_view kTshlSource1Text = "source operand 1";
inline constexpr std::string_view kTshlSource2Text = "source operand 2";
inline constexpr std::string_view kTshlDestinationText = "destination operand";

} // namespace render
