#include "tools/labprobe/SceneRun.h"

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Loc.h"

#include "lab/model/loader/CatalogueFeed.h"
#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
#include "lab/shell/scene/SceneDriver.h"
#include "lab/shell/scene/SceneScript.h"
#include "player/core/platform/LinuxPlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/node/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/display/stage/StageObject.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/host/PlayerEntryGuard.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "player/session/PlayerSession.h"
#include "player/session/RunWorld.h"
#include "tools/labprobe/LabProber.h"
#include "tools/qvxrun/FrameLoop.h"
#include "tools/qvxrun/FramePresenters.h"
#include "tools/tvxrun/TvxRunner.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace lab::probe {

namespace {

namespace ids = qorex::scriptblocks::lab;
using coreplayer::PlayerSession;

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

// The shortest text that reads back as the same number.
std::string shortest(double value)
{
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : "?";
}

// The movie's code: where the lab block was decoded, under its toplevel.
struct MovieCode {
    coreplayer::PlayerToplevel* toplevel = nullptr;
    qorex::DomainEnv* domain = nullptr;
};

MovieCode movieCode(PlayerSession& session)
{
    coreplayer::ScriptPlayer& movie = session.movie();
    auto* thread = movie.displayNode() ? dynamic_cast<coreplayer::ScriptThread*>(movie.displayNode()->timeline()) : nullptr;
    coreplayer::ScriptMovie* code = thread ? thread->seams().movieCode(movie) : nullptr;
    if (!code)
        return {};
    return {session.core().toplevelFor(*code), code->domainEnv()};
}

// 'body' as the lab's code; the escaping error's text, empty when none.
template<typename Body>
std::string asLab(PlayerSession& session, Body&& body)
{
    const MovieCode code = movieCode(session);
    if (!code.toplevel)
        return "the scene movie runs no code";
    qorex::OxmCore* core = code.toplevel->core();
    qorex::ExceptionFrame frame(core);
    try {
        LabCode lab(code.toplevel, code.domain);
        body(lab.env());
        return {};
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        return qorex::tvxrun::errorText(core, core->errors().pendingException(), true);
    }
}

} // namespace

int runScene(const SceneRunOptions& options, FILE* out)
{
    std::string text;
    if (!readFile(options.scenePath, text)) {
        std::fprintf(stderr, "labprobe: cannot read %s\n", options.scenePath.c_str());
        return 1;
    }
    scene::SceneScript script;
    std::string error;
    if (!scene::parseScene(text, script, error)) {
        std::fprintf(stderr, "labprobe: %s: %s\n", options.scenePath.c_str(), error.c_str());
        return 2;
    }
    const DataTexts data = readDataFolder(options.csvFolder);
    std::string movieText;
    if (!data.error.empty() || !readFile(options.moviePath, movieText)) {
        std::fprintf(stderr, "labprobe: %s\n", data.error.empty() ? ("cannot read " + options.moviePath).c_str() : data.error.c_str());
        return 1;
    }
    const std::vector<uint8_t> movieBytes(movieText.begin(), movieText.end());
    if (!options.pngDir.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(options.pngDir, ignored);
    }

    qorex::ScopedCompiledBlock block(&ids::descriptor);
    coreplayer::RunWorld world("");
    world.setRenderWorkers(options.renderWorkers);
    coreplayer::LinuxPlayer* player = world.start(0, error);
    if (!player) {
        std::fprintf(stderr, "labprobe: %s\n", error.c_str());
        return 1;
    }
    scene::SceneDriver driver(script);
    const int frames = options.frames >= 0 ? options.frames : script.lastFrame();
    int status = 0;
    {
        std::unique_ptr<PlayerSession> session;
        coreplayer::PlayerEntryGuard::enter(*player, [&] { session = std::make_unique<PlayerSession>(*player, coreplayer::SessionOptions {}); });
        int current = 0;
        std::string failure;
        session->enter([&] {
            session->loadBytes(movieBytes, 0, {});
            int32_t width = 0, height = 0;
            session->screenSize(coreplayer::StageSetup {}, width, height);
            session->openView(std::make_unique<coreplayer::RecordingViewClient>(width, height));
            session->start(coreplayer::StageSetup {});
            failure = asLab(*session, [&](qorex::script::Env env) {
                qorex::script::callStatic(env, script::blockClass(env, ids::classes::Loc::names::self), ids::classes::Loc::static_init);
                qorex::script::callStatic(env, script::blockClass(env, ids::classes::Database::names::self), ids::classes::Database::static_init);
                completeLoad(env, DataFile::Chemicals, data.chemicals);
                completeLoad(env, DataFile::Reactions, data.reactions);
                coreplayer::StageObject* stage = coreplayer::StageObject::ofList(session->displayList());
                driver.setUp(env, script::notNull(env, static_cast<qorex::OxmObject*>(stage)));
            });
            // The vessel is made as the document's construction makes it: the
            // frame work its clips queued runs in the same phase.
            if (failure.empty())
                session->runQueuedActions();
        });
        if (failure.empty() && !session->scriptError().empty())
            failure = session->scriptError();
        session->setPresenter([&](const coreplayer::LockablePixelStore&, const uint8_t*) {
            if (options.pngDir.empty() || !failure.empty())
                return;
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", current);
            std::string writeError;
            if (!coreplayer::writePng((std::filesystem::path(options.pngDir) / name).string(), *session->screen()->getScreenSurface(), writeError))
                failure = writeError;
        });
        coreplayer::FrameLoop loop;
        loop.before = [&](int f) {
            if (!failure.empty())
                return false;
            current = f;
            std::string stepError;
            session->enter([&] {
                failure = asLab(*session, [&](qorex::script::Env env) {
                    if (!driver.beforeFrame(env, f, stepError))
                        return;
                });
            });
            if (failure.empty())
                failure = stepError;
            return failure.empty();
        };
        loop.after = [&](int f) {
            if (failure.empty())
                failure = session->scriptError();
            if (!failure.empty())
                return false;
            scene::SceneReadings r;
            session->enter([&] { failure = asLab(*session, [&](qorex::script::Env env) { r = driver.readings(env); }); });
            if (!failure.empty())
                return false;
            std::fprintf(out, "frame=%d volume=%s temp=%s color=0x%06X alpha=%s angle=%s depth=%s\n", f, shortest(r.volume).c_str(),
                         shortest(r.temperature).c_str(), r.colour, shortest(r.alpha).c_str(), shortest(r.angle).c_str(),
                         shortest(r.depth).c_str());
            return true;
        };
        int ran = 0;
        const coreplayer::FrameLoop::End end = loop.run(*player, world.clock(), frames, ran);
        if (end == coreplayer::FrameLoop::End::ShutDown) {
            (void)session.release();
            world.terminate();
            std::fprintf(stderr, "labprobe: the player shut down\n");
            return 1;
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "labprobe: %s: %s\n", options.scenePath.c_str(), failure.c_str());
            status = 1;
        }
        coreplayer::PlayerEntryGuard::enter(*player, [&] { session.reset(); });
    }
    delete player;
    world.terminate();
    return status;
}

} // namespace lab::probe
