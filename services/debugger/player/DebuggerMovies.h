#pragma once
// The movies a player's debugger knows: the movie list in registration
// order (a movie's index in messages 20, 14, 38 and 42 is its position; a
// removed movie leaves an empty slot) and, per movie, what its
// debug-information file said: the kept bytes, its modules under the
// player's module ids, the line offsets, its breakpoints (packed
// locations, module id low 16 bits, line high 16), the identity and the
// register names, and whether message 42 went out for it.
//
// A movie is named by an opaque key (the player's object for it); nothing
// is read through the key. Module ids are the player's own, from
// kFirstModuleId up, so that they never meet the ids the VM agent gives
// the script core's modules (1 up); they stay within 16 bits, and a file
// whose modules would pass 0xFFFF keeps the modules that fit. Used on the
// player's thread only.

#include "services/debugger/protocol/DebugInfoFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace services::debugger {

struct MovieModule {
    uint32_t id = 0;             // the player's module id
    uint32_t fileModuleId = 0;   // the file's own
    uint32_t bitmap = 0;
    std::string name;
    std::string text;
};

struct DebuggerMovie {
    const void* key = nullptr;
    uint32_t identity = 0;   // non-zero, unique among the list's movies
    std::string url;
    bool scriptVm = false;   // the script core's modules (the VM agent's ids)
    std::vector<uint8_t> debugBytes;
    std::vector<MovieModule> modules;
    std::vector<DebugLineOffset> lines;   // file module ids
    std::vector<uint32_t> breakpoints;    // player module ids
    std::optional<std::array<uint8_t, 16>> debugIdentity;
    std::vector<DebugRegisters> registers;
    bool infoSent = false;
};

class DebuggerMovies {
public:
    static constexpr uint32_t kFirstModuleId = 0x8000;
    static constexpr uint32_t kLastModuleId = 0xFFFF;
    static constexpr uint16_t kAllMovies = 0xFFFF;

    // A debug-information file for the movie 'key': absent for bytes the
    // player ignores (then nothing changes). Else the movie is listed when
    // new, its kept bytes and records are replaced by the file's (a module
    // it had keeps its id), and its index is answered.
    std::optional<size_t> load(const void* key, const std::string& url, const uint8_t* data, size_t size);
    // The script core's movie, listed once (its modules are the VM agent's).
    size_t listScriptMovie(const void* key, const std::string& url);
    // The movie leaves the list (its slot stays, empty); its record is
    // answered for the removal messages.
    std::optional<DebuggerMovie> remove(const void* key);

    // The list's length, empty slots included.
    size_t size() const { return m_slots.size(); }
    // The movie at 'index', null for an empty slot or past the end.
    DebuggerMovie* at(size_t index);
    const DebuggerMovie* at(size_t index) const;
    std::optional<size_t> indexOf(const void* key) const;

    // A breakpoint at the player's module id and line: placed in the first
    // movie that holds the module and has code (a line offset) on the line;
    // false when none does.
    bool placeBreakpoint(uint32_t moduleId, uint32_t line);
    void removeBreakpoint(uint32_t moduleId, uint32_t line);
    void removeAllBreakpoints();

private:
    uint32_t moduleIdFor(DebuggerMovie& movie, uint32_t fileModuleId);

    std::vector<std::optional<DebuggerMovie>> m_slots;
    uint32_t m_nextModuleId = kFirstModuleId;
    uint32_t m_nextIdentity = 1;
};

} // namespace services::debugger
