#pragma once
// Plays a scripted vessel on the lab's own code: the liquid and the gas
// made as the document class makes them, on a stage that Window measures,
// and each frame's steps of the script applied before the frame runs. While
// the simulation runs, each frame also does what the document's frame
// handler does for these: the gas's step, the burner's heat, the dissolver
// and the liquid's reactions. The
// lid, the filter and the blender are objects carrying only the flags the
// liquid, its colour and the reactions read (isLock, isOpen, blending);
// the equation panel is an array that keeps the reactions it is shown.
// The vessel has the physics world (main.MainSolid, stepped each frame
// before the pieces' own frames) and the piece layers, for the pieces a
// script puts in and the precipitates its reactions make.
//
// Everything runs as the lab's code (a LabCode's environment) inside an
// entry of the player; script errors escape as the runtime's exceptions.

#include "lab/shell/scene/SceneScript.h"

#include "vm/exec/script/Script.h"

#include <string>
#include <vector>

namespace qorex {
class OxmObject;
}

namespace lab::scene {

struct SceneReadings {
    double volume = 0;      // realVolume, mL
    double temperature = 0; // getAvgTemp
    uint32_t colour = 0;    // the shown colour, 0xRRGGBB
    double alpha = 0;       // its opacity
    double angle = 0;       // the surface angle, radians
    double depth = 0;       // the surface ellipse's depth, px
    // The living pieces, their body masses, how many are in
    // the liquid, the first one's temperature (NaN for none) and the mass
    // of every liquid component.
    int pieces = 0;
    double pieceMass = 0;
    int underWater = 0;
    double pieceTemp = 0;
    double liquidMass = 0;
    // The panels a scene brought in: the selector's label (empty while it
    // selects nothing) and the meter's two columns, lines joined by "|".
    std::string label;
    std::string meterNames;
    std::string meterReadings;
};

// The pairing as a vessel's messages leave it: open, paired and unmuted,
// with the relay link's WebSocket replaced by an Array whose sendUTF keeps
// each message, oldest first. A scene or a test of the vessel alone has no
// relay to send to.
void recordPairing(qorex::script::Env env);
// The messages kept since recordPairing.
std::vector<std::string> pairingSent(qorex::script::Env env);

class SceneDriver {
public:
    explicit SceneDriver(const SceneScript& script)
        : m_script(script)
    {
    }

    // The vessel on 'stage' (a Stage object); the catalogue must be installed.
    void setUp(qorex::script::Env env, qorex::OxmObject* stage);
    // The steps of frame 'frame', then the frame handler's share. False with
    // the line and the reason in 'error' for a step naming an unknown chemical.
    bool beforeFrame(qorex::script::Env env, int frame, std::string& error);
    SceneReadings readings(qorex::script::Env env) const;
    // What the pairing service was given to send since the last call.
    std::vector<std::string> takeSent(qorex::script::Env env);
    // The reactions the equation panel was shown since the last call, each
    // as its reactants' codes joined by "_".
    std::vector<std::string> takeReactions(qorex::script::Env env);
    // While watching: one line per solid piece ("piece=N code=C mass=M x=X
    // y=Y", in the piece layer's order), per liquid component ("liquid=C
    // mass=M", "liquid=C+" for a dissolved one) and per gas ("gas=C
    // mass=M"); nothing otherwise.
    std::vector<std::string> watched(qorex::script::Env env) const;

private:
    const SceneScript& m_script;
    size_t m_next = 0;
    double m_burner = 0;
    uint32_t m_sentSeen = 0;
    bool m_watch = false;
};

} // namespace lab::scene
