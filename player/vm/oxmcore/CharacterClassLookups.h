#pragma once

// The movie's bindings between classes and library characters (its
// SymbolClass entries), per player core: the movie code seams install them,
// the bitmap classes ask them. A core without any answers null.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <unordered_map>

namespace qorex {
class ClassClosure;
class Traits;
}

namespace coreplayer {

class PlayerOxmCore;
class SCharacter;

struct CharacterClassLookups {
    // The character the class of instances with 'traits' is bound to.
    std::function<SCharacter*(const qorex::Traits* traits)> characterForClass;
    // The class bound to 'character'.
    std::function<qorex::ClassClosure*(const SCharacter* character)> classForCharacter;
    // The bytes of the binary data the class of instances with 'traits' is
    // bound to; empty when it is bound to none.
    std::function<std::span<const uint8_t>(const qorex::Traits* traits)> binaryDataForClass;
};

namespace characterlookups {

inline std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

inline std::unordered_map<const PlayerOxmCore*, CharacterClassLookups>& registry()
{
    static std::unordered_map<const PlayerOxmCore*, CharacterClassLookups> map;
    return map;
}

}

// Installs the lookups for 'core', replacing any before.
inline void installCharacterClassLookups(const PlayerOxmCore* core, CharacterClassLookups lookups)
{
    std::lock_guard<std::mutex> hold(characterlookups::registryLock());
    characterlookups::registry()[core] = std::move(lookups);
}

// Drops the lookups for 'core' (its seams are going away).
inline void removeCharacterClassLookups(const PlayerOxmCore* core)
{
    std::lock_guard<std::mutex> hold(characterlookups::registryLock());
    characterlookups::registry().erase(core);
}

inline SCharacter* characterForClass(const PlayerOxmCore* core, const qorex::Traits* traits)
{
    std::function<SCharacter*(const qorex::Traits*)> lookup;
    {
        std::lock_guard<std::mutex> hold(characterlookups::registryLock());
        auto found = characterlookups::registry().find(core);
        if (found == characterlookups::registry().end() || !found->second.characterForClass)
            return nullptr;
        lookup = found->second.characterForClass;
    }
    return lookup(traits);
}

inline qorex::ClassClosure* classForCharacter(const PlayerOxmCore* core, const SCharacter* character)
{
    std::function<qorex::ClassClosure*(const SCharacter*)> lookup;
    {
        std::lock_guard<std::mutex> hold(characterlookups::registryLock());
        auto found = characterlookups::registry().find(core);
        if (found == characterlookups::registry().end() || !found->second.classForCharacter)
            return nullptr;
        lookup = found->second.classForCharacter;
    }
    return lookup(character);
}

inline std::span<const uint8_t> binaryDataForClass(const PlayerOxmCore* core, const qorex::Traits* traits)
{
    std::function<std::span<const uint8_t>(const qorex::Traits*)> lookup;
    {
        std::lock_guard<std::mutex> hold(characterlookups::registryLock());
        auto found = characterlookups::registry().find(core);
        if (found == characterlookups::registry().end() || !found->second.binaryDataForClass)
            return {};
        lookup = found->second.binaryDataForClass;
    }
    return lookup(traits);
}

} // namespace coreplayer
