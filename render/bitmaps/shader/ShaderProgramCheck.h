#pragma once
// The load check of a pixel-shader program. Records come from outside (a
// translator's output), so before an instance takes a program every
// register it names must lie inside the register space, conditional
// regions must be balanced, and each pass must end in exactly one
// `advance` (and write at most once), both outside conditional regions:
// a program that breaks these could write past its images or never end a
// row. The output image (0) is not read: callers place it at the first
// pixel of a span, so its coordinates would not address it.

#include "render/bitmaps/shader/ShaderInstruction.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

constexpr uint32_t kMaxShaderRegisters = 65536;
constexpr uint32_t kMaxShaderRecords = 1u << 20;
constexpr uint32_t kMaxShaderBranchDepth = 1024;

// Null when the first 'available' records hold a program an instance may
// run (the header's count of them); otherwise why it is refused.
const char* checkShaderProgram(const ShaderInstruction* records, size_t available);

// Records as bytes (20 each, fields little-endian, in declaration order),
// checked. False with the reason in 'error'.
bool decodeShaderProgram(const uint8_t* bytes, size_t size, std::vector<ShaderInstruction>& out, std::string& error);

} // namespace render
