/*
 * Connects movies to a player by acting as its timeline factory for as long as the host lives.
 * Movies register here to get an id, and the first one becomes the root. When a sprite is placed,
 * createTimeline finds the sprite's bytes in its movie's buffer and starts a thread over them. On
 * destruction the owners are told first, then the earlier factory returns, and last the surviving
 * timelines are cut loose.
 */
#include "player/display/runner/TimelineHost.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <algorithm>

namespace coreplayer {

TimelineHost::TimelineHost(CorePlayer* player, TimelineSeams* seams)
    : m_player(player)
    , m_seams(seams ? seams : &m_defaults)
{
    if (m_player) {
        // Remembered so that the destructor can put it back.
        m_previousFactory = displayTreeOf(*m_player).timelineFactory;
        displayTreeOf(*m_player).timelineFactory = this;
    }
}

TimelineHost::~TimelineHost()
{
    while (!m_owners.empty()) {
        HostedMovieOwner* owner = m_owners.back();
        // Removed before the call, so an owner that calls removeMovieOwner from hostClosing does
        // no harm and the loop still ends.
        m_owners.pop_back();
        owner->hostClosing();
    }
    // If another factory has been installed since, it stays.
    if (m_player && displayTreeOf(*m_player).timelineFactory == this)
        displayTreeOf(*m_player).timelineFactory = m_previousFactory;
    // Clips that script code still holds die in the player's last
    // collection, after their host: they must not reach for its seams.
    if (TimelineRegistry* registry = m_player ? displayTreeOf(*m_player).timelines : nullptr) {
        const TimelineList& list = registry->timelines;
        for (uint32_t i = 0; i < list.entryCount(); ++i) {
            auto* timeline = dynamic_cast<ScriptThread*>(list.entry(i));
            if (timeline && &timeline->host() == this)
                timeline->hostGone();
        }
    }
}

void TimelineHost::removeMovieOwner(HostedMovieOwner* owner) { std::erase(m_owners, owner); }

int32_t TimelineHost::addMovie(ScriptPlayer* movie)
{
    m_movies.push_back(movie);
    if (!m_rootMovie)
        m_rootMovie = movie;
    return ++m_lastMovieId;
}

void TimelineHost::removeMovie(ScriptPlayer* movie)
{
    std::erase(m_movies, movie);
    // No remaining movie moves up; the next one added becomes the root.
    if (m_rootMovie == movie)
        m_rootMovie = nullptr;
}

ScriptPlayer* TimelineHost::movieById(int32_t id) const
{
    for (ScriptPlayer* movie : m_movies) {
        if (movie->movieId() == id)
            return movie;
    }
    return nullptr;
}

NodeTimeline* TimelineHost::createTimeline(Role role, SObject*, const PlaceRecord& record)
{
    if (role != Role::Sprite && role != Role::AttachedSprite)
        return nullptr;
    auto* sprite = dynamic_cast<MovieCharacter*>(record.character);
    auto* owner = sprite ? dynamic_cast<ScriptThread*>(sprite->owner) : nullptr;
    ScriptPlayer* movie = owner ? owner->movie() : nullptr;
    if (!movie)
        return nullptr;
    const uint8_t* base = movie->parser().data();
    // Turns the sprite's pointer into an offset: data 1000 bytes past the base with length 300
    // gives the span 1000 to 1300. A span outside the buffer yields no timeline.
    const int64_t start = sprite->data && base ? sprite->data - base : 0;
    const int64_t end = start + std::max(sprite->dataLength, 0);
    if (start < 0 || end > movie->parser().length())
        return nullptr;
    ScriptThread* timeline = record.clipActions ? new SpriteThread(*this) : new ScriptThread(*this);
    timeline->reset();
    timeline->attachMovie(movie, false);
    timeline->setParentMovie(movie->parentMovie());
    timeline->attachSpan(int32_t(start), int32_t(end), sprite->spriteFrames);
    // The addresses must match, so only the placement in progress hands over its init object.
    const PlaceObjectRecord* placing = m_placing && &m_placing->place == &record ? m_placing : nullptr;
    if (placing)
        timeline->setInitObject(placing->initObject);
    return timeline;
}

} // namespace coreplayer
