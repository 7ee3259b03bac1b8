/*
 * Maps level numbers to movies kept in one list that imports and numbered levels share; lookups
 * test the importMovie flag with the number, so an import and a level numbered 3 never answer for
 * each other.
 */
#include "player/core/movie/MovieLevels.h"

namespace coreplayer {

RootMovie* MovieLevels::getOrCreate(int32_t level, bool keep, bool force)
{
    if (level > kMaxLevel && !force)
        return nullptr;
    if (level == 0) {
        if (!keep)
            m_resetRoot();
        return &m_root;
    }
    for (auto& movie : m_movies) {
        if (!movie->importMovie && movie->level == level) {
            // Closing only rewinds the frame; the object, its URL and its place in the list stay,
            // so earlier pointers remain valid.
            if (!keep)
                movie->currentFrame = 0;   // closed
            return movie.get();
        }
    }
    auto movie = std::make_unique<RootMovie>();
    movie->level = level;
    RootMovie* made = movie.get();
    m_movies.push_back(std::move(movie));
    return made;
}

RootMovie* MovieLevels::findImport(int32_t level) const
{
    for (auto& movie : m_movies) {
        if (movie->importMovie && movie->level == level)
            return movie.get();
    }
    return nullptr;
}

RootMovie* MovieLevels::newImport(int32_t level)
{
    auto movie = std::make_unique<RootMovie>();
    movie->level = level;
    movie->importMovie = true;
    RootMovie* made = movie.get();
    // Going in at the front makes findImport return the newer of two imports with one number.
    m_movies.insert(m_movies.begin(), std::move(movie));
    return made;
}

void MovieLevels::unload(int32_t level)
{
    if (level == 0) {
        m_resetRoot();
        return;
    }
    // This destroys the movie, so pointers from getOrCreate dangle afterwards.
    std::erase_if(m_movies, [level](const std::unique_ptr<RootMovie>& movie) {
        return !movie->importMovie && movie->level == level;
    });
}

} // namespace coreplayer
