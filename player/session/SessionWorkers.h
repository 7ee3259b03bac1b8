#pragma once
// The workers of a played movie. The thread that plays the root movie is
// the primordial worker of an aggregate with the script message codec; a
// worker that script code makes from a movie's bytes
// (WorkerDomain.createWorker, then start) plays that movie in a player and
// a session of its own, on its own thread and collector, ticked by the
// worker's run loop (CTPlayerIsolate).
//
// A worker's session is the root movie's kind of session: its VM core is
// attached to the worker's isolate (so Worker.current is the worker), its
// toplevel is the one of its root movie and its display list gets its own
// Stage. Its content runs in the application's sandbox when the worker was
// made with the application's privileges (which only application content
// and its privileged workers can give), else local with network; its core
// gets application services from the starting core's (AppServices::
// forWorker), when that has some. Each worker's trace lines go to one sink, from the worker's
// thread, as "worker <id>: <line>". When the root session has a debugger,
// each worker's player gets its own debugger on the root's shared agent
// (SessionDebugger), which joins the root's connection.
//
// Made inside an entry of the root session's player, after the session
// (whose core becomes the primordial worker's) and before its movie starts,
// so that the document class can start workers. finish (also the
// destructor) asks every worker to end, which stops their loops, and waits
// for their threads; it comes before the root session goes.

#include "player/workers/script/WorkerEventPort.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "vm/builtins/workers/PrimordialWorker.h"
#include "vm/exec/workers/Isolate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class CTGlobals;
class PlayerDebuggerAgent;
class PlayerSession;

// Called from any worker's thread, one line at a time; may be empty.
using WorkerLineSink = std::function<void(std::string_view line)>;

// The body of a worker made from movie bytes: the movie loaded from them
// (with 'url' as its URL) into the worker player's level 0.
class WorkerMovieLauncher final : public qorex::WorkerLauncher {
public:
    // The workers' players debug on 'debuggerAgent' when it is set.
    struct Debugging {
        std::optional<services::debugger::DebuggerSetup> setup;
        std::shared_ptr<PlayerDebuggerAgent> agent;
    };

    WorkerMovieLauncher(CTGlobals& globals, std::string url, WorkerLineSink lines, Debugging debugging)
        : m_globals(globals), m_url(std::move(url)), m_lines(std::move(lines)), m_debugging(std::move(debugging))
    {
    }
    std::unique_ptr<qorex::WorkerEntry> entryFor(std::vector<uint8_t> code) override;
    const std::string& url() const { return m_url; }

private:
    CTGlobals& m_globals;
    const std::string m_url;
    const WorkerLineSink m_lines;
    const Debugging m_debugging;
};

class SessionWorkers {
public:
    // 'url' is what the workers' movies are loaded as (the root movie's).
    SessionWorkers(PlayerSession& session, std::string url, WorkerLineSink lines);
    ~SessionWorkers() = default;
    SessionWorkers(const SessionWorkers&) = delete;
    SessionWorkers& operator=(const SessionWorkers&) = delete;

    // Ends every worker and waits for their threads; once. 'coreAlive'
    // false: the root player shut itself down and took the primordial
    // worker's core with it, which is then not touched.
    void finish(bool coreAlive) { m_primordial.finish(coreAlive); }

    qorex::Aggregate& aggregate() const { return m_primordial.aggregate(); }
    qorex::Isolate& primordial() const { return m_primordial.isolate(); }

private:
    WorkerMovieLauncher m_launcher;
    // The workers' state events (player/workers/script): the aggregate
    // tells it until finish.
    std::shared_ptr<WorkerStateRelay> m_states = std::make_shared<WorkerStateRelay>();
    qorex::PrimordialWorker m_primordial;
};

} // namespace coreplayer
