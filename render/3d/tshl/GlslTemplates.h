#pragma once
// The GLSL statement template of each TSHL opcode, in the ES 1.00 and the
// ES 3.00 forms, and the special forms some opcodes take. A template's
// "%s" slots are filled in the order its record names; a fourth slot
// always takes the extra text (texture bias and mask, lod argument).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace render {

namespace GlslTemplateFlags {
constexpr uint16_t kAssigns = 0x0001;         // the statement assigns to the destination
constexpr uint16_t kSource1 = 0x0002;
constexpr uint16_t kSource2 = 0x0004;
constexpr uint16_t kOneComponent = 0x0008;    // sources printed as one component
constexpr uint16_t kFourComponents = 0x0020;  // sources printed whole, whatever the mask
constexpr uint16_t kNoTemplate = 0x4000;      // matrix and unused opcodes
constexpr uint16_t kSpecialForms = 0x8000;
} // namespace GlslTemplateFlags

// What fills a "%s" slot.
enum class GlslSlot : uint8_t { Destination = 0, Source1 = 1, Source2 = 2, ResultType = 3 };

struct GlslTemplate {
    uint16_t flags;
    GlslSlot order[3];
    const char* text;

    bool has(uint16_t flag) const { return (flags & flag) != 0; }
};

// The record of 'opcode' (opcodes beyond the table read as "no template").
const GlslTemplate& glslTemplate(uint32_t opcode, bool es3);

// What picks a special form.
struct GlslFormQuery {
    uint32_t opcode;
    uint32_t version;       // the program's
    bool es3;
    bool cubeSampler;       // of a "tex" or "ted"
    uint8_t writeMask;
    bool normaliseThroughHt;
};

// The special form for the query, or 'plain' when none applies.
const GlslTemplate& glslSpecialForm(const GlslTemplate& plain, const GlslFormQuery& query);

// 'text' with each "%s" replaced by the next of 'slots'; a slot past the
// end of 'slots' is left empty.
std::string formatGlslTemplate(std::string_view text, std::span<const std::string_view> slots);

// A number as C's "%f" writes it in the C locale: fixed, six decimals.
void appendGlslFixed(std::string& out, double value);

} // namespace render
