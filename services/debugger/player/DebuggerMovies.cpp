/*
 * Keeps the movie list and translates between the module ids in a debug file and the player's own
 * ids. load parses a file, finds or adds the movie's slot and rewrites its records; the breakpoint
 * methods then work on the packed locations stored there. Slots are emptied but never erased, so
 * an index stays valid for as long as its movie is listed.
 */
#include "services/debugger/player/DebuggerMovies.h"

#include <algorithm>

namespace services::debugger {

namespace {

uint32_t packedLocation(uint32_t moduleId, uint32_t line) { return (line & 0xFFFF) << 16 | (moduleId & 0xFFFF); }

} // namespace

// Searches the modules the movie holds at that moment. 0 can mean unknown because the player's ids
// start at kFirstModuleId.
uint32_t DebuggerMovies::moduleIdFor(DebuggerMovie& movie, uint32_t fileModuleId)
{
    for (const MovieModule& module : movie.modules)
        if (module.fileModuleId == fileModuleId)
            return module.id;
    return 0;
}

std::optional<size_t> DebuggerMovies::load(const void* key, const std::string& url, const uint8_t* data, size_t size)
{
    std::optional<DebugInfo> info = readDebugInfo(data, size);
    if (!info)
        return std::nullopt;
    std::optional<size_t> index = indexOf(key);
    if (!index) {
        DebuggerMovie movie;
        movie.key = key;
        movie.identity = m_nextIdentity++;
        m_slots.push_back(std::move(movie));
        index = m_slots.size() - 1;
    }
    // Taken after the push_back above, which may move the slots.
    DebuggerMovie& movie = *m_slots[*index];
    movie.url = url;
    movie.debugBytes.assign(data, data + size);
    // The file's modules; one the movie had keeps its id.
    std::vector<MovieModule> modules;
    for (const DebugModule& record : info->modules) {
        // Looked up in the movie's former modules, which are replaced only after this loop; that
        // is how a reloaded module keeps its id.
        uint32_t id = moduleIdFor(movie, record.fileModuleId);
        if (!id) {
            // Skips this module only: a later one that already has an id needs no new number and
            // is still kept.
            if (m_nextModuleId > kLastModuleId)
                continue;
            id = m_nextModuleId++;
        }
        modules.push_back({ id, record.fileModuleId, record.bitmap, record.name, record.text });
    }
    movie.modules = std::move(modules);
    movie.lines = std::move(info->lines);
    movie.breakpoints.clear();
    // Translated through the new module list, so this must follow its assignment. If file module 2
    // has id 0x8001, 0x000C0002 becomes 0x000C8001. Modules without an id and repeated locations
    // are left out, and breakpoints placed before the load are dropped.
    for (uint32_t location : info->breakpoints) {
        const uint32_t id = moduleIdFor(movie, location & 0xFFFF);
        if (id && std::find(movie.breakpoints.begin(), movie.breakpoints.end(), packedLocation(id, location >> 16))
                      == movie.breakpoints.end())
            movie.breakpoints.push_back(packedLocation(id, location >> 16));
    }
    movie.debugIdentity = info->identity;
    movie.registers = std::move(info->registers);
    return index;
}

size_t DebuggerMovies::listScriptMovie(const void* key, const std::string& url)
{
    if (std::optional<size_t> index = indexOf(key))
        return *index;
    DebuggerMovie movie;
    movie.key = key;
    movie.identity = m_nextIdentity++;
    movie.url = url;
    movie.scriptVm = true;
    m_slots.push_back(std::move(movie));
    return m_slots.size() - 1;
}

std::optional<DebuggerMovie> DebuggerMovies::remove(const void* key)
{
    const std::optional<size_t> index = indexOf(key);
    if (!index)
        return std::nullopt;
    std::optional<DebuggerMovie> movie = std::move(m_slots[*index]);
    // Moving out of an optional leaves it engaged, so the slot has to be emptied explicitly.
    m_slots[*index].reset();
    return movie;
}

// The pointer reaches into the slot vector: adding a movie may move the slots and leave it
// dangling.
DebuggerMovie* DebuggerMovies::at(size_t index)
{
    return index < m_slots.size() && m_slots[index] ? &*m_slots[index] : nullptr;
}

const DebuggerMovie* DebuggerMovies::at(size_t index) const
{
    return index < m_slots.size() && m_slots[index] ? &*m_slots[index] : nullptr;
}

// Empty slots never match, so a key listed again after its removal gets a new slot and identity.
std::optional<size_t> DebuggerMovies::indexOf(const void* key) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i] && m_slots[i]->key == key)
            return i;
    return std::nullopt;
}

bool DebuggerMovies::placeBreakpoint(uint32_t moduleId, uint32_t line)
{
    for (std::optional<DebuggerMovie>& slot : m_slots) {
        if (!slot)
            continue;
        const auto module = std::find_if(slot->modules.begin(), slot->modules.end(),
                                          [&](const MovieModule& m) { return m.id == moduleId; });
        if (module == slot->modules.end())
            continue;
        // Line offsets carry the file's module ids, hence the comparison with fileModuleId. The
        // line is masked as in packedLocation, so the line tested is the line stored.
        const bool hasCode = std::any_of(slot->lines.begin(), slot->lines.end(), [&](const DebugLineOffset& l) {
            return l.fileModuleId == module->fileModuleId && l.line == (line & 0xFFFF);
        });
        if (!hasCode)
            continue;
        const uint32_t location = packedLocation(moduleId, line);
        if (std::find(slot->breakpoints.begin(), slot->breakpoints.end(), location) == slot->breakpoints.end())
            slot->breakpoints.push_back(location);
        return true;
    }
    return false;
}

void DebuggerMovies::removeBreakpoint(uint32_t moduleId, uint32_t line)
{
    for (std::optional<DebuggerMovie>& slot : m_slots)
        if (slot)
            std::erase(slot->breakpoints, packedLocation(moduleId, line));
}

void DebuggerMovies::removeAllBreakpoints()
{
    for (std::optional<DebuggerMovie>& slot : m_slots)
        if (slot)
            slot->breakpoints.clear();
}

} // namespace services::debugger
