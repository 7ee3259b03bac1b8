#pragma once
// A movie's debug-information file: "XDQ", a version byte (6 or more), then
// records, each a u32 kind and its fields, little-endian:
//   0 module       u32 file module id, u32 module bitmap, text name, text source
//   1 line offset  u32 file module id, u32 line (low 16 bits used), u32 bytecode offset
//   2 breakpoint   u32 packed location (module id low 16 bits, line high 16)
//   3 identity     16 bytes
//   5 registers    u32 bytecode offset, u8 n, n × {u8 register, text name}
// Any other kind ends the reading. So does a record cut short, or 1 to 3
// bytes after the last record: the records read before are kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace services::debugger {

struct DebugModule {
    uint32_t fileModuleId = 0;
    uint32_t bitmap = 0;
    std::string name;
    std::string text;
};

struct DebugLineOffset {
    uint32_t fileModuleId = 0;
    uint16_t line = 0;
    uint32_t offset = 0;
};

struct DebugRegisterName {
    uint8_t number = 0;
    std::string name;
};

struct DebugRegisters {
    uint32_t offset = 0;
    std::vector<DebugRegisterName> names;
};

enum class DebugInfoEnd : uint8_t {
    EndOfData,      // every byte read
    UnknownRecord,  // a record kind the reader does not know
    CutShort,       // a record (or its kind word) ran past the end
};

struct DebugInfo {
    uint8_t version = 0;
    std::vector<DebugModule> modules;
    std::vector<DebugLineOffset> lines;
    std::vector<uint32_t> breakpoints;
    std::optional<std::array<uint8_t, 16>> identity;
    std::vector<DebugRegisters> registers;
    DebugInfoEnd end = DebugInfoEnd::EndOfData;
};

constexpr uint8_t kMinDebugInfoVersion = 6;

// Absent for bytes the player ignores: none, a wrong signature or a version
// below 6.
std::optional<DebugInfo> readDebugInfo(const uint8_t* data, size_t size);

} // namespace services::debugger
