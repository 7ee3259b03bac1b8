/*
 * Keeps one parsed sound definition for each pair of movie and character id, made on first request
 * and handed out as a plain pointer that stays valid until forget drops its movie.
 */
#include "player/display/timelinesound/EventSoundDefinitions.h"

#include <algorithm>
#include <climits>

namespace coreplayer {

const media::SoundDef* EventSoundDefinitions::find(const void* movie, uint16_t id) const
{
    auto found = m_defs.find({movie, id});
    return found != m_defs.end() ? found->second.get() : nullptr;
}

const media::SoundDef* EventSoundDefinitions::define(const void* movie, uint16_t id, const uint8_t* body, int32_t length)
{
    // The first body that parses wins and later ones are ignored; a failed parse stores nothing,
    // so a later call tries again.
    if (const media::SoundDef* known = find(movie, id))
        return known;
    auto def = std::make_unique<media::SoundDef>();
    // INT_MAX: a loading Sound's character, no data yet.
    if (length == INT_MAX || !media::soundDefFromTagBody(body, length, *def))
        return nullptr;
    def->movie = movie;
    // Its channels' ends are reported (to those with an owner).
    def->completion = 1;
    return m_defs.emplace(std::make_pair(movie, id), std::move(def)).first->second.get();
}

std::vector<const void*> EventSoundDefinitions::movies() const
{
    std::vector<const void*> movies;
    // Keys sort by movie first, so a movie's entries are adjacent and comparing with the last
    // pushed pointer is enough.
    for (const auto& [key, def] : m_defs)
        if (movies.empty() || movies.back() != key.first)
            movies.push_back(key.first);
    return movies;
}

void EventSoundDefinitions::forget(const void* movie)
{
    std::erase_if(m_defs, [movie](const auto& entry) { return entry.first.first == movie; });
}

} // namespace coreplayer
