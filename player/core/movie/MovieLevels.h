#pragma once
// The movies a player chains after its root movie (level 0): levels 1 and
// up, loaded into by number, and import movies, found by the level they
// were made for. Level 0 is the player's root movie itself: making it anew
// or unloading it resets the player.

#include "player/core/movie/RootMovie.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace coreplayer {

class MovieLevels {
public:
    static constexpr int32_t kMaxLevel = 0x7efffffc;

    // 'root' is level 0; 'resetRoot' makes it anew (the player's full reset).
    MovieLevels(RootMovie& root, std::function<void()> resetRoot) : m_root(root), m_resetRoot(std::move(resetRoot)) { }
    MovieLevels(const MovieLevels&) = delete;
    MovieLevels& operator=(const MovieLevels&) = delete;

    // The level's movie, made when missing; without 'keep' an existing one
    // is closed (level 0: the player is reset). Null above kMaxLevel unless
    // 'force'.
    RootMovie* getOrCreate(int32_t level, bool keep, bool force);
    // The import movie of 'level', or null.
    RootMovie* findImport(int32_t level) const;
    RootMovie* newImport(int32_t level);
    // Level 0 resets the player.
    void unload(int32_t level);
    size_t count() const { return m_movies.size(); }
    void clear() { m_movies.clear(); }

private:
    RootMovie& m_root;
    std::function<void()> m_resetRoot;
    // The import movies (newest first), then levels 1 and up as made.
    std::vector<std::unique_ptr<RootMovie>> m_movies;
};

} // namespace coreplayer
