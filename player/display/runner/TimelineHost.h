#pragma once
// What the timelines of one player share: the player, the seams to the
// subsystems that consume tags later, the player-wide counters of the
// runner (roots made, imports running, the debugger tag's kind, the script
// recursion limit), the movies by id, and the factory through which the
// display list makes the timelines of placed clips. Made by the player's
// owner (the movie loader, or a test) before its movies; it installs its
// factory in the player's display tree and takes it out again when it goes.

#include "player/display/runner/TimelineSeams.h"
#include "player/display/timeline/NodeTimeline.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

class CorePlayer;
class ScriptPlayer;

// An owner of movies on a host that does not own them (a script Loader's
// content): told before the host goes, so that its movies go first.
class HostedMovieOwner {
public:
    virtual void hostClosing() = 0;

protected:
    ~HostedMovieOwner() = default;
};

class TimelineHost final : public NodeTimelineFactory {
public:
    static constexpr int32_t kMaxNestedImports = 32;

    // Null 'seams': every seam keeps its default.
    TimelineHost(CorePlayer* player, TimelineSeams* seams = nullptr);
    ~TimelineHost() override;
    TimelineHost(const TimelineHost&) = delete;
    TimelineHost& operator=(const TimelineHost&) = delete;

    CorePlayer* player() const { return m_player; }
    TimelineSeams& seams() const { return *m_seams; }
    void setSeams(TimelineSeams* seams) { m_seams = seams ? seams : &m_defaults; }

    // "root" followed by this number names the next root of TV3 content.
    int32_t nextRootNumber() { return ++m_roots; }
    // Imports waiting for their source, across the player.
    int32_t importsRunning() const { return m_importsRunning; }
    void importStarted() { ++m_importsRunning; }
    void importEnded()
    {
        if (m_importsRunning > 0)
            --m_importsRunning;
    }
    // The first EnableDebugger2 tag's movie kind: -1 none yet, 0 legacy, 1 TV3.
    int32_t debuggerTagKind = -1;
    // From ScriptLimits; 0 until a movie sets it.
    int32_t scriptRecursionLimit = 0;
    // The id of the root movie whose EnableTelemetry tag was acted on (0:
    // none): a looping root reads its first frame's tags again, and asks
    // for detailed metrics once.
    int32_t telemetryTagMovie = 0;

    // ---- Movies ----
    // Registers a movie and gives it its id; the movie's destructor unregisters it.
    int32_t addMovie(ScriptPlayer* movie);
    void removeMovie(ScriptPlayer* movie);
    ScriptPlayer* movieById(int32_t id) const;
    // The player's root movie: the first movie registered unless set.
    ScriptPlayer* rootMovie() const { return m_rootMovie; }
    void setRootMovie(ScriptPlayer* movie) { m_rootMovie = movie; }

    // The placement the runner is handing to the display list, which
    // createTimeline reads the timeline-only fields of.
    const PlaceObjectRecord* placing() const { return m_placing; }
    void setPlacing(const PlaceObjectRecord* record) { m_placing = record; }
    const std::vector<ScriptPlayer*>& movies() const { return m_movies; }
    // Owners told (latest first) when the host goes; an owner leaves the
    // list when it goes first.
    void addMovieOwner(HostedMovieOwner* owner) { m_owners.push_back(owner); }
    void removeMovieOwner(HostedMovieOwner* owner);

    // The timeline of a clip the display list placed: a SpriteThread when
    // the record carries clip actions, else a ScriptThread, set up over the
    // character's frames in its movie. Null for the other roles (their
    // timelines come with their subsystems).
    NodeTimeline* createTimeline(Role role, SObject* node, const PlaceRecord& record) override;

private:
    CorePlayer* m_player;
    TimelineSeams m_defaults;
    TimelineSeams* m_seams;
    NodeTimelineFactory* m_previousFactory = nullptr;
    int32_t m_roots = 0;
    int32_t m_importsRunning = 0;
    int32_t m_lastMovieId = 0;
    std::vector<ScriptPlayer*> m_movies;
    std::vector<HostedMovieOwner*> m_owners;
    ScriptPlayer* m_rootMovie = nullptr;
    const PlaceObjectRecord* m_placing = nullptr;
};

} // namespace coreplayer
