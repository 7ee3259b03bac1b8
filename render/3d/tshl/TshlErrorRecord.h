#pragma once
// The error of one program upload's checks. A check records its error here
// and raises it at once through the core, unless the record is deferred
// (then the caller raises it after cleaning up). Without a core every check
// still fails, but nothing is raised and no text is made.
//
// Kinds give the message's arguments: 1 program kind, token; 2 program
// kind, integer, token; 3 program kind, opcode name, token; 4 none; 5 the
// text field alone; 6 program kind, operand, token, integer; 7 "fragment"
// or "vertex", the limit, the detected count.

#include "render/3d/core/Context3DEnvironment.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace render {

// The program kinds' texts.
inline constexpr std::string_view kTshlVertexKind = "vertex";
inline constexpr std::string_view kTshlFragmentKind = "fragment";

struct TshlErrorRecord {
    Context3DEnvironment* core = nullptr;
    std::string programKind;
    std::string operandText;
    std::string tokenText;
    bool deferred = false;
    int32_t kind = 0;
    int32_t id = 0;
    int64_t argument = 0;
    const char* opcodeName = nullptr;
    int32_t limit = 0;
    int32_t detected = 0;
    bool vertex = false;

    // Clears every field and sets the core and the deferred flag.
    void init(Context3DEnvironment* core, bool deferred);

    bool failed() const { return kind != 0; }

    // Records an error of 'kind' and raises it unless deferred; returns 0,
    // the checks' failure answer, when it does not raise.
    int fail(int32_t kind, int32_t id, int64_t argument = 0, const char* opcodeName = nullptr);

    // Kind 5 with 'text' as its argument, and kind 7; raised unless deferred.
    void reportWithText(int32_t id, std::string text);
    void reportNativeLimit(int32_t id, int32_t limit, int32_t detected, bool vertex);

    // Throws the recorded error through the core; returns only without a
    // core or without a recorded kind of 1 to 7.
    void raise() const;

    // The current token's number, kept as text only when a core will need it.
    void setToken(uint32_t number);
    void setOperand(std::string_view text);
};

} // namespace render
