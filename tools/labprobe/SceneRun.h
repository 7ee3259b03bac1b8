#pragma once
// labprobe's scene mode: the lab's scene movie played headless on the
// manual clock and a fixed random seed, with the catalogue installed and a scripted vessel
// (lab/shell/scene) built on its stage. Each frame prints one line of the
// liquid's readings, then one "frame=N sent=MESSAGE" line for each message
// the pairing service was given in that frame (a pour report's time is the
// manual clock's, so runs of one scene print the same), one
// "frame=N reaction=KEY" line for each reaction the equation panel was
// shown, and, while the scene watches, the pieces and the parts of the
// liquid and the gas; with a folder, each frame is written there as
// frame-NNNN.png.

#include "vm/exec/script/Script.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorex {
class OxmObject;
}

namespace render { class LockablePixelStore; }

namespace coreplayer {
struct InputLine;
class PlayerSession;
}

namespace lab::probe {

// The lab's scene movie loaded in a player session on the manual clock,
// with a View of the stage's size, started, and the catalogue of a data
// folder installed. The lab's code runs in it through 'run'; 'tick' plays
// one frame. Made outside the player's entries, and kept for the life of
// the process: tearing a session down after the lab's code made clips
// bound to the movie's symbols reads the session's timeline host after it
// is gone (the clips' timelines outlive it in the collector), so runners
// end without destroying it.
// The lab bundle played as qrishell plays it: the bundle folder copied into
// the sandbox's bundle folder (the sandbox kept, so a later session on the
// same folder finds what the first stored), its root movie loaded from
// "app:/" through the player and constructed as its document class. The
// document loads the catalogue's files from "app:/CSV/" itself.
struct BundleRun {
    std::string bundleFolder;
    std::string sandbox;
    std::string rootMovie = "lab.qvx";
    uint32_t randomSeed = 0;    // 0: the scene player's fixed seed
    // The bundle's CSV folder left out of the sandbox at start: the
    // document's loads fail, and the files arrive with completeCatalogue.
    bool dataLate = false;
    uint32_t collectorMode = 0;  // KKgc::GCConfig::kMode*, 0 the default
};

class SceneSession {
public:
    // 'trace', when given, takes the scripts' trace lines; 'collectorMode'
    // is the player's collector mode (KKgc::GCConfig::kMode*, 0 the default).
    SceneSession(const std::string& moviePath, const std::string& csvFolder, int renderWorkers,
                 std::function<void(std::string_view)> trace = {}, uint32_t collectorMode = 0);
    SceneSession(const BundleRun& bundle, std::function<void(std::string_view)> trace = {});
    // Only for a session that never started (error() not empty).
    ~SceneSession();
    SceneSession(const SceneSession&) = delete;
    SceneSession& operator=(const SceneSession&) = delete;

    // Why the session could not start ("cannot read ..." or a script error); empty when it did.
    const std::string& error() const { return m_error; }
    // 'body' as the lab's code inside an entry of the player; the error that
    // escaped it (or the first uncaught one of the session), empty when none.
    // Frame work the body queued (a clip's first frame script) runs in the
    // same entry, as in the phase of a document's construction.
    std::string run(const std::function<void(qorex::script::Env)>& body);
    // A bundle session started with dataLate: the bundle's CSV folder is
    // put into the sandbox and the catalogue's loads start again
    // (CSVLoader.Load), to complete on the coming frames; the escaping
    // error, empty when none.
    std::string completeCatalogue();
    // Frames from 'frame' on (at most 'limit') until the catalogue is
    // installed; false when it is not by then or the player shut down.
    bool awaitCatalogue(int& frame, int limit = 30);
    // The Stage object (in a body).
    qorex::OxmObject* stage() const;
    // Frame 'frame' of the player: frame 0 at the clock's start, each later
    // one at the player's next frame time. False when the player shut down.
    bool tick(int frame);
    void setPresenter(std::function<void(render::LockablePixelStore&)> presenter);
    // Each frame the player presents written as DIR/frame-NNNN.png, NNNN
    // what 'current' holds then; nothing once 'failure' is not empty, and
    // the first write error goes there. Nothing at all for an empty DIR.
    void writeFrames(const std::string& dir, const int& current, std::string& failure);
    // The manual clock, in milliseconds from the start.
    double nowMs() const;
    // The clock moved on to 'ms' (never back) and the player's interval
    // timers that are due by then run, with no frame; the escaping error,
    // empty when none.
    std::string runTimers(double ms);
    // The sound channels the player's mixer holds (playing or pending).
    int soundChannels() const;
    // One of those channels: the sound data it plays and its own volume in
    // percent (the soundTransform script code gave its SoundChannel).
    struct PlayingSound {
        const void* data = nullptr;
        int32_t volume = 100;
    };
    std::vector<PlayingSound> playingSounds() const;
    // The sound data the channels of a Sound object play (in a body); null
    // for an object that is not a Sound or has no data.
    static const void* soundData(qorex::OxmObject* sound);
    // One line of an input file replayed into the stage's View at the
    // line's time (the clock moved on to it); the escaping error, empty
    // when none.
    std::string replay(const coreplayer::InputLine& line);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::string m_error;
    std::string m_csvFolder;
};

// 'session' held to the end of the process (see SceneSession): a runner
// makes its session through this, so that the session stays reachable.
SceneSession& keepToTheEnd(std::unique_ptr<SceneSession> session);

struct SceneRunOptions {
    std::string scenePath;     // the scene script
    std::string csvFolder;     // cdb.csv and rdb.csv
    std::string moviePath;     // the scene movie
    int frames = -1;           // -1: one after the script's last step
    std::string pngDir;
    int renderWorkers = 0;     // 0 off, else that many render workers
    uint32_t collectorMode = 0;  // KKgc::GCConfig::kMode*, 0 the default
};

// Lines "frame=<n> volume=<mL> temp=<°C> color=0xRRGGBB alpha=<a>
// angle=<rad> depth=<px>", numbers in the runtime's shortest form; with
// pieces in the script or in the vessel, each followed by "frame=<n> pieces=<living>
// mass=<their body mass> under=<in the liquid> ptemp=<the first one's °C>
// lmass=<the liquid's components' mass>". 0 when
// every frame ran, 1 for a file that cannot be read, a script error or a
// step naming an unknown chemical, 2 for a scene that does not parse.
int runScene(const SceneRunOptions& options, FILE* out);

} // namespace lab::probe
