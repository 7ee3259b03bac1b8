#pragma once
// The frames of a picture's shape clip (ImageColor) that the pieces' code
// shows: thirty solid lumps, then one frame per kind of piece.

#include <cmath>

namespace lab::pieces::frames {

constexpr int kLumps = 30;
constexpr double kLibraryLiquid = 31;
constexpr double kColouredGas = 32;
constexpr double kMetal = 34;
constexpr double kNonMetal = 35;
constexpr double kColourlessGas = 36;
constexpr double kVesselLiquid = 37;

// The lump shown for a draw r in [0, 1): ceil(r x 30), and the first lump
// for a draw of exactly 0, which would otherwise name frame 0 (no frame).
inline double lumpFrame(double r)
{
    const double frame = std::ceil(r * kLumps);
    return frame < 1 ? 1 : frame;
}

} // namespace lab::pieces::frames
