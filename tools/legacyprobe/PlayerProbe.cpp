#include "tools/legacyprobe/PlayerProbe.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/session/PlayerSession.h"
#include "player/session/RunWorld.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "tools/legacyprobe/DisplayListDump.h"
#include "tools/qvx/QvxText.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace legacyprobe {

namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// The session's runtime, entered for the session's movie.
class PlayerHost final : public ProbeHost {
public:
    PlayerHost(coreplayer::CTPlayer& player, coreplayer::PlayerSession& session, base::ManualClock& clock,
        coreplayer::LegacyActions& actions, coreplayer::ScriptThread& movie, ScriptObject* global)
        : m_player(player)
        , m_session(session)
        , m_clock(clock)
        , m_clockStart(clock.nowNanos())
        , m_actions(actions)
        , m_movie(movie)
        , m_global(global)
    {
    }
    legacy::ScriptHeap& heap() override { return m_actions.heap(); }
    ScriptObject* global() override { return m_global; }
    void callMethod(ScriptObject* object, std::string_view name, std::span<const ScriptAtom> args, ScriptAtom& result) override
    {
        coreplayer::LegacyActions::Call call;
        call.thisObject = object;
        call.timeline = &m_movie;
        call.name = name;
        result = m_actions.callWithArguments(call, args);
    }
    ScriptAtom root() override
    {
        coreplayer::LegacyClips* clips = coreplayer::LegacyClips::of(m_actions.player());
        return clips ? clips->clipValue(m_movie.displayNode()) : ScriptAtom();
    }
    ScriptAtom construct(std::string_view name, std::span<const ScriptAtom> args) override
    {
        ScriptObject* function = m_global->getMember(name).objectValue();
        if (!function)
            return ScriptAtom();
        coreplayer::LegacyActions::Call call;
        call.function = function;
        call.thisObject = heap().makeObject();
        call.construct = true;
        return m_actions.callWithArguments(call, args);
    }

    bool displayList(std::string& out) override
    {
        const coreplayer::SObject* root = m_session.displayList().root();
        out = root ? dumpDisplayList(*root) : std::string();
        return true;
    }
    bool movePointer(double x, double y) override
    {
        coreplayer::PointerInputHandler* input = m_player.pointerInput();
        if (!input)
            return false;
        // The pointer's events take twips.
        input->handleMouseEvent(&m_session.displayList(), coreplayer::mouse::kMove, int32_t(std::lround(x * 20)),
            int32_t(std::lround(y * 20)), 0, nullptr);
        return true;
    }

    // The world's clock follows the machine's while the script waits.
    bool pump() override
    {
        const auto elapsed = std::chrono::steady_clock::now() - m_started;
        m_clock.setNanos(m_clockStart + uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
        // The session's movie never starts here, so the frame gate keeps the
        // tick's network and idle work (its listeners) back: run it first.
        if (!m_player.movieStarted())
            coreplayer::PlayerEntryGuard::enter(m_player, [this] { m_player.processNetworkAndIdle(1); });
        return m_player.tick();
    }

private:
    coreplayer::CTPlayer& m_player;
    coreplayer::PlayerSession& m_session;
    base::ManualClock& m_clock;
    const uint64_t m_clockStart;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    coreplayer::LegacyActions& m_actions;
    // The timeline the method calls run in (constructions run in none:
    // a `new` on a timeline constructs that timeline's clip).
    coreplayer::ScriptThread& m_movie;
    ScriptObject* m_global;
};

// What the run gives of the stage once the script has run: its display
// list and the picture the next paint shows.
void showStage(coreplayer::PlayerSession& session, const ProbeOptions& options, ProbeResult& result)
{
    if (options.displayList)
        session.enter([&] {
            const coreplayer::SObject* root = session.displayList().root();
            result.displayList = root ? dumpDisplayList(*root) : std::string();
        });
    if (!options.picture)
        return;
    session.enter([&] { session.renderViews(); });
    render::LockablePixelStore* shown = session.screen() ? session.screen()->presentedFrame() : nullptr;
    if (!shown)
        result.error = "no picture: the run shows no movie (--movie)";
    else if (!render::encodeStorePng(*shown, false, result.png))
        result.error = "no picture: the stage could not be encoded";
}

} // namespace

ProbeResult runPlayerProbeScript(std::string_view script, const ProbeOptions& options)
{
    ProbeResult result;
    std::vector<uint8_t> bytes;
    if (!options.movieText.empty()) {
        try {
            bytes = qvx::readMovieText(options.movieText).writer.movieBytes();
        } catch (const qvx::QvxTextError& e) {
            result.error = std::string("the movie: ") + e.what();
            return result;
        }
    }
    platform::AudioBackEndChoice audio;
    if (!options.audio.empty()) {
        audio.kind = platform::AudioBackEndKind::WavFile;
        audio.path = options.audio;
    }
    if (std::string reason; !platform::AudioBackEnd::selectOutput(audio, reason)) {
        result.error = options.audio + ": cannot write: " + reason;
        return result;
    }
    // The run's choice is undone after it.
    struct KeptMicrophone {
        platform::MicrophoneSourceChoice kept = platform::MicrophoneSources::selected();
        ~KeptMicrophone() { platform::MicrophoneSources::select(kept); }
    } keptMicrophone;
    if (!options.microphone.empty()) {
        const platform::MicrophoneSourceChoice microphone { platform::MicrophoneSourceKind::WavFile, options.microphone };
        if (std::string reason; !platform::MicrophoneSources::check(microphone, reason)) {
            result.error = options.microphone + ": " + reason;
            return result;
        }
        platform::MicrophoneSources::select(microphone);
    }
    coreplayer::RunWorld world("");
    std::string error;
    coreplayer::CTPlayer* player = world.start(0, error);
    if (!player) {
        result.error = "no player: " + error;
        return result;
    }
    {
        std::unique_ptr<coreplayer::PlayerSession> session;
        coreplayer::PlayerEntryGuard::enter(*player, [&] {
            session = std::make_unique<coreplayer::PlayerSession>(*player, coreplayer::SessionOptions());
        });
        // The given movie, shown for one frame.
        if (session && !bytes.empty()) {
            session->enter([&] { session->loadBytes(bytes, 0, {}); });
            session->enter([&] { session->start(coreplayer::StageSetup {}); });
            player->tick();
        }
        const bool ran = session && session->enter([&] {
            coreplayer::LegacyActions* actions = coreplayer::LegacyActions::of(*player);
            if (!actions) {
                result.error = "the session made no legacy runtime";
                return;
            }
            legacy::ScriptHeap& heap = actions->heap();
            heap.setContentVersion(options.contentVersion);
            heap.setCaseSensitive(options.caseSensitive);
            session->core().setUseCodePage(options.useCodePage);
            // The script is code of the session's movie, in the context of its URL.
            coreplayer::ScriptPlayer& movie = session->movie();
            movie.setVersion(options.contentVersion);
            coreplayer::PlayerSecurity& security = player->security();
            coreplayer::SecurityContext* context = security.securityContexts().contextForMovieURL(movie.url(), options.contentVersion);
            movie.setMovieSecurityContext(context, false);
            security.setCurrentSecurityContext(context);
            coreplayer::CurrentMovieScope scope(*actions);
            scope.enter(&movie);
            PlayerHost host(*player, *session, world.clock(), *actions, movie, heap.global());
            result = runProbeScript(script, host);
            scope.leave();
            security.setCurrentSecurityContext(nullptr);
        });
        if (!ran && result.error.empty())
            result.error = "the player's entry did not run the script";
        if (ran && result.error.empty())
            showStage(*session, options, result);
        coreplayer::PlayerEntryGuard::enter(*player, [&] { session.reset(); });
    }
    delete player;
    world.terminate();
    // The next run starts without a file.
    platform::AudioBackEnd::select({});
    return result;
}

} // namespace legacyprobe
