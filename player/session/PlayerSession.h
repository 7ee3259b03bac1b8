#pragma once
// One movie played by one player: the composition root of everything a
// played movie needs above the player core. It holds the root display list
// and its software display context, the timeline registry and the runner's
// host, the VM core with its seams (compiled blocks, symbol classes,
// document objects), the display tree's hooks, the queued-actions phase,
// the broadcasts, the Stage, the player's pointer input and, when one is
// opened, the stage's View. Installed as the player's FrameSession, it is
// what CorePlayer::processFrame and renderAllViews drive: every runner (the
// headless runner's modes, the shell) makes a session, loads the movie into
// it, starts it and ticks the player.
//
// The VM core is the session's own, unless the options hand it what an
// application host made before the movie: the player's VM core, the
// application's realm (whose toplevel the movie's code then shares) and the
// root movie's security context. Those belong to the host and outlive the
// session, which gives back what it installed on the core when it goes.
//
// Made, used and destroyed inside entries of its player (enter() opens
// one); the player ticks outside them. The player outlives the session.

#include "player/core/player/FrameSession.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/vm/realm/PlayerCompatibility.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "services/telemetry/connection/TelemetryConfig.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {

class DisplayList;
class EditTextObject;
class CTPlayer;
class PlayerDebuggerAgent;
class PlayerOxmCore;
class PlayerToplevel;
class ScriptPlayer;
class SecurityContext;
class SecurityRealm;
class StreamMovieFactory;
class View;
class ViewClient;

struct SessionOptions {
    using LineSink = std::function<void(std::string_view line)>;
    // The URL the movie is loaded from, and the response's headers.
    std::string url = "app:/main.qvx";
    std::vector<std::pair<std::string, std::string>> headers;
    // URL-encoded variables the host passes to the movie (its parameters,
    // before its URL's query).
    std::string hostVariables;
    // The scripts' trace lines ("vm: ...") and, with traceTimeline, the
    // hand-off of blocks and symbol classes ("timeline: ...").
    LineSink trace;
    bool traceTimeline = false;
    // With trace: per frame, the legacy blocks and calls queued and how
    // many were dropped unrun ("legacy: frame <n> queued <q> dropped <d>").
    bool traceLegacy = false;
    // With trace: each text field's htmlText when it changes ("text: ...").
    bool traceText = false;
    // The stream's reports of a load through the player ("load: open", ...).
    LineSink loadReport;
    // The name of each document class constructed.
    std::function<void(const std::string& name)> constructed;
    // What an application host made for the root movie (see above); each
    // null: the session's own (a VM core, a realm, the application's
    // context from the player's table).
    struct HostParts {
        PlayerOxmCore* core = nullptr;
        SecurityRealm* realm = nullptr;
        SecurityContext* rootContext = nullptr;
    } host;
    // Where the player's telemetry goes; none, or no host in it: off.
    std::optional<services::telemetry::TelemetryConfig> telemetry;
    // The player's debugger, connected or listening when the movie's
    // EnableDebugger tag asks; none: the tag does nothing.
    std::optional<services::debugger::DebuggerSetup> debugger;
    // With 'debugger': the agent of the root whose worker this player is
    // (its debugger joins the root's connection); null for a root.
    std::shared_ptr<PlayerDebuggerAgent> debuggerAgent;
};

// How start() sets up the stage.
struct StageSetup {
    // The screen's size in pixels; 0: the movie's.
    int32_t width = 0;
    int32_t height = 0;
    // The stage background (opaque ARGB); none: the movie's.
    std::optional<uint32_t> background;
    // Overrides of the header's frame rate and version.
    std::optional<double> rate;
    std::optional<int> version;
};

class PlayerSession final : public FrameSession {
public:
    PlayerSession(CTPlayer& player, SessionOptions options);
    ~PlayerSession() override;
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Runs 'work' inside an entry of the session's player; false when the
    // entry did not run to its end (refused, aborted, shut down).
    template<typename Work>
    bool enter(Work&& work);

    // ---- Loading ----
    // The movie's bytes pushed into the movie loader in pieces of 'piece'
    // bytes (0: all at once), then completed; 'afterPiece' (may be empty)
    // hears the number of each piece pushed. The data loads of legacy
    // objects, remoting responses and debug information get their
    // receivers as with a load through the player; other streams none.
    void loadBytes(const std::vector<uint8_t>& bytes, size_t piece, const std::function<void(int piece)>& afterPiece);
    // The movie through the player's stream from the sandbox's bundle (the
    // options' URL); empty when it loaded and started, else why not.
    std::string loadThroughPlayer();
    // Why a movie loaded from 'fileBytes' bytes cannot play, as an
    // "Error #<id>: <what>" text; empty when it can.
    std::string playFailure(size_t fileBytes) const;

    // ---- Start ----
    // The screen's size for 'setup' (pixels, at least 1 × 1): the setup's,
    // else the loaded movie's.
    void screenSize(const StageSetup& setup, int32_t& width, int32_t& height) const;
    // The largest screen side in pixels, whatever the movie's frame says.
    static constexpr int32_t kMaxScreenSide = 8192;
    // The screen at the stage size, the Stage (movies running VM code),
    // the document objects waiting and the queued actions, then the movie
    // clock: the next tick shows the first frame, the one after the next.
    void start(const StageSetup& setup);

    // Runs 'work' as code of the root movie, on its toplevel (made when
    // missing), inside an exception frame: an uncaught script error goes to
    // the movie's uncaught-error handling and counts as the session's
    // scriptError. False when the movie runs no VM code or the error was raised.
    bool runAsMovieCode(const std::function<void(PlayerOxmCore& core, PlayerToplevel& top)>& work);

    // ---- Views ----
    // The stage's View over 'client' (owned by the View); one at a time.
    // Opened before start, the View is there when the document object is made.
    View& openView(std::unique_ptr<ViewClient> client);
    void closeView();
    // Lets a screen the View's client made go while the View stays: a
    // screen presenting into a window goes before the window does (its
    // stage-video planes released, the list's target cleared). Later
    // paints see no screen, as before a start. Nothing for the session's
    // own screen.
    void releaseViewScreen();
    View* view() const { return m_view.get(); }
    // A display list of the player besides the session's (a secondary
    // window's) joins the enter-frame broadcast and shares the session's
    // timelines until it leaves; it leaves before it goes.
    void joinDisplayList(DisplayList& list);
    void leaveDisplayList(DisplayList& list);
    // Before start: the screen start() makes is the display context the
    // stage View's client makes for the stage size (a platform shell's
    // window context, a GL one), when there is a View and its client makes
    // one whose screen store has the stage size; else, and without this,
    // the session's own software screen.
    void setScreenFromView(bool on) { m_screenFromView = on; }
    // Called with the screen store after each paint (a file writer, a
    // window), whatever the screen's kind.
    void setPresenter(SoftwareDisplayContext::Presenter presenter);
    DisplayContext* screen() const { return m_screen.get(); }
    // A screen of a new size (device pixels, each within 1 and kMaxScreenSide)
    // under the list, all of it dirty; false, with the old screen kept,
    // before start or when the store cannot be made.
    bool resizeScreen(int32_t width, int32_t height);

    // ---- What the run shows ----
    CTPlayer& player() const { return m_player; }
    ScriptPlayer& movie() const;
    DisplayList& displayList() const;
    PlayerOxmCore& core() const;
    // The debugger's shared agent (null without a debugger), for the
    // session's workers.
    std::shared_ptr<PlayerDebuggerAgent> debuggerAgent() const;
    // The debugger's configuration (none without a debugger).
    const std::optional<services::debugger::DebuggerSetup>& debuggerSetup() const { return m_options.debugger; }
    // The compatibility flags the root movie's code runs with (those its
    // code contexts carry); a movie without VM code has those of code of
    // no movie.
    PlayerCompatibilityFlags codeCompatibility() const;
    // The first uncaught script error, as "<ErrorClass>: Error #<id>: ..."; empty: none.
    const std::string& scriptError() const { return m_scriptError; }
    const std::vector<std::string>& constructedClasses() const { return m_constructed; }

    // ---- FrameSession ----
    void advanceTimelines() override;
    void runQueuedActions() override;
    void retestButtons() override;
    int renderViews() override;
    int mainDisplayContextKind() const override;
    void handleViewResize(int refreshMode) override;
    DisplayList* focusDisplayList() override;
    EditTextObject* focusedTextObject() override;
    void focusLost() override;
    // What the player cut down of this session's movie (the placements,
    // images and stage of its player while it is the player's session).
    ContentCuts* contentCuts() override;

private:
    struct Parts;
    void makeStage();
    // The player's stream factories: the remoting responses', then the
    // legacy data loads', then 'last' (may be null).
    void chainStreams(StreamMovieFactory* last);
    // The player's telemetry link, when the options name a tool; its end
    // sends what is left first.
    void startTelemetry();
    void stopTelemetry();
    std::unique_ptr<DisplayContext> makeScreen(int32_t width, int32_t height);
    void presentScreen();

    CTPlayer& m_player;
    SessionOptions m_options;
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<DisplayContext> m_screen;
    // The size the screen was made or last resized to.
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    SoftwareDisplayContext::Presenter m_presenter;
    bool m_screenFromView = false;
    // The screen is the View client's kind and shared with the View.
    bool m_screenIsViews = false;
    std::unique_ptr<View> m_view;
    std::string m_scriptError;
    // The frames the legacy lists were run for.
    int64_t m_legacyFrames = 0;
    std::vector<std::string> m_constructed;
};

} // namespace coreplayer

#include "player/core/platform/CTPlayer.h"
#include "player/entry/PlayerEntryGuard.h"

namespace coreplayer {

template<typename Work>
bool PlayerSession::enter(Work&& work)
{
    return PlayerEntryGuard::enter(m_player, std::forward<Work>(work)) == EntryResult::Ran;
}

} // namespace coreplayer
