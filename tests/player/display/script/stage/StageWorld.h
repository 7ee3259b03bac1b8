#pragma once
// A display world whose list root is a Stage, shown in a View on the
// headless client (800 × 600 device pixels) over a 550 × 400 movie, with a
// movie of another realm for the owner checks.

#include "player/display/script/stage/StageObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

inline const render::SRECT kMovie {0, 11000, 0, 8000};   // 550 × 400 pixels

struct StageWorld {
    explicit StageWorld(DisplayWorld& world) : w(world), view(world.player, &world.list)
    {
        auto owned = std::make_unique<RecordingViewClient>(800, 600);
        client = owned.get();
        view.setViewClient(std::move(owned));
        w.list.setView(&view);
        w.list.setMovieFrame(kMovie);
        stage = w.keep(StageObject::create(w.core, *w.top, w.list)->atom());
    }
    ~StageWorld() { w.list.setView(nullptr); }

    // Runs 'f' as code of a movie of another realm.
    std::string asOtherRealm(const std::function<void()>& f)
    {
        PlayerToplevel* top = w.core.toplevelFor(otherMovie);
        qorex::MethodFrame code;
        code.enter(&w.core, top->domainEnvironment()->asCodeContext());
        std::string result = w.raised(f);
        code.exit(&w.core);
        return result;
    }

    DisplayWorld& w;
    View view;
    RecordingViewClient* client = nullptr;
    qorex::Atom stage = qorex::kNullObjectAtom;
    SecurityRealm otherRealm {w.player->gc()};
    ScriptMovie otherMovie {w.player->gc(), &otherRealm, "http://other.example/loaded.qvx", 32, false};
};

// Listens on a Stage3D for "context3DCreate" (a request needs it) and
// "error", recording each as "type" or "error id".
inline void listenForContext(DisplayWorld& w, qorex::Atom stage3D, std::vector<std::string>& log)
{
    qorex::Atom record = w.listener([&w, &log](EventObject* event) {
        std::string line = w.text(w.get(event->atom(), "type"));
        if (line == "error")
            line += " " + w.text(w.get(event->atom(), "errorID"));
        log.push_back(line);
    });
    w.call(stage3D, "addEventListener", { w.str("context3DCreate"), record });
    w.call(stage3D, "addEventListener", { w.str("error"), record });
}

inline void runStage(const std::function<void(DisplayWorld&, StageWorld&)>& body, int32_t version = 32,
                     bool debugging = false)
{
    DisplayWorld::run(
        [&](DisplayWorld& w) {
            StageWorld s(w);
            body(w, s);
            s.otherRealm.clear();
        },
        version, debugging);
}

} // namespace coreplayer::test
