#pragma once
// What a run of the lab bundle shows of the lab, read between frames from
// outside the lab's code: the document's save counter, whether the stored
// vessel was restored, the equations the info box has shown, the liquid's
// volume, colour and temperature, the live pieces, the rows the meter
// panel shows and the records the shared object holds. Records are written as the saver writes them: the
// fields joined by "^", each in the runtime's text form.

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {
class PlayerSession;
}

namespace lab::session {

struct VesselReading {
    bool document = false;      // the document object is on the stage
    double welcome = 0;         // main.isWelcome
    double saveTime = 0;        // the document's frames since its last save
    bool restored = false;      // the saver's Load has run
    uint32_t reactionsSeen = 0; // distinct equations the info box has shown
    bool liquid = false;        // the liquid column exists
    double volume = 0;          // its total volume, mean colour and mean temperature
    double colour = 0;
    double temperature = 0;
    bool pouring = false;                  // the liquid pours out over the rim
    std::vector<std::string> components;   // the liquid's components: name^mass^temp^isSolute
    std::vector<std::string> pieces;       // the live pieces in id order: name^mass^temp^x^y
    std::vector<std::string> looks;        // and their looks: frame^height^angle
    std::vector<std::string> bounds;       // and their pictures' drawn width,height in pixels
    bool meterShown = false;               // the meter panel is slid in
    std::vector<std::string> meterRows;    // its rows as shown: name|reading
    std::vector<std::string> storedLiquid; // the shared object's "aqliquid" records
    std::vector<std::string> storedPieces; // and its "amass" records
    std::string storedBegin;               // and its "Begin" flag, in the runtime's text form
};

// Reads the lab in 'session' into 'out'; empty when read, else why not
// (no lab code yet, a script error).
std::string readVessel(coreplayer::PlayerSession& session, VesselReading& out);

// One line of 'reading' for a readings file: "welcome=... save=... restored=0|1
// reactions=N volume=... colour=... temp=... pouring=0|1 liquid=[r;r] pieces=[r;r]
// looks=[r;r] bounds=[w,h;w,h] meter=0|1 meter-rows=[name|reading;...] stored-liquid=[...] stored-pieces=[...]
// stored-begin=...".
std::string describe(const VesselReading& reading);

} // namespace lab::session
