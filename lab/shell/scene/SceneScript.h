#pragma once
// A scripted vessel: what happens to the headless lab at which frame. One
// step a line, "<frame> <word> <arguments>", in any frame order (steps of
// one frame keep their order); '#' starts a comment line.
//
//   <f> pour <CODE> <amount> [<temp>]   liquid poured in (Liquid.addVolume)
//   <f> solo <CODE> <amount> [<temp>]   a dissolved amount (addSoloVolume)
//   <f> gas <CODE> <mass>               a gas added (Gas.addGas)
//   <f> tilt <degrees> [<z>]            the device's steady tilt, z its
//                                       reading across the screen
//   <f> burner <heat>                   the burner's heat each frame from
//                                       then on (0 turns it off)
//   <f> lid on|off, <f> filter on|off   the instruments over the mouth
//   <f> running on|off                  the simulation's gate
//   <f> piece <CODE> <mass> <x> <y> [<temp>]
//                                       a solid piece of that mass put in
//                                       at (x, y) px (main.addMass); the
//                                       vessel then has a physics world
//   <f> shake <level>                   the shake levels (Ameter.shaking
//                                       and shaking2) from then on
//   <f> light                           the ignition (main.light)
//   <f> watch on|off                    each frame also lists the pieces and
//                                       the liquid's and the gas's parts
//   <f> meter in|out                    the meter panel pulled fully in, or
//                                       pushed out (made at its first step)
//   <f> select                          the selector on the last piece put in
//   <f> tap <x> <y>                     a press and release at (x, y) px
//
// Frames count from 0 up to 1000000; numbers are finite decimals; a code
// has 1 to 32 letters, digits or "()+-".

#include <string>
#include <string_view>
#include <vector>

namespace lab::scene {

struct SceneStep {
    enum class Kind { Pour,
        Solo,
        Gas,
        Tilt,
        Burner,
        Lid,
        Filter,
        Running,
        Piece,
        Shake,
        Light,
        Watch,
        Meter,
        Select,
        Tap };
    int frame = 0;
    int line = 0;
    Kind kind = Kind::Pour;
    std::string code;
    double value = 0;    // amount, mass, degrees or heat
    double extra = 25;   // temperature, or the tilt's z reading
    double x = 0, y = 0; // a piece's place, a tap's point
    bool on = false;
};

struct SceneScript {
    std::vector<SceneStep> steps; // by frame, then by line
    // One after the last step's frame (0 for none).
    int lastFrame() const;
    bool hasPieces() const;
};

// False with "line N: <what>" in 'error' for the first line that is not a step.
bool parseScene(std::string_view text, SceneScript& out, std::string& error);

} // namespace lab::scene
