/*
 * Holds fixed outlines as text with one command to a line: M starts a contour, L draws a line, and
 * Q a quadratic curve whose control point comes before its end point. Each call of demoPaths
 * builds a new vector, so the caller owns the texts, while the names point to string literals.
 * Every contour ends on the point it started from, so a reader has no closing edge to add.
 */
#pragma once
// The outlines of the demo movie's shapes as path text (twips): hills,
// discs, a star with a hole and a rounded panel with two slots.

#include <string>
#include <vector>

namespace render::bench {

struct NamedPath {
    const char* name;
    std::string text;
};

inline std::vector<NamedPath> demoPaths()
{
    // Discs are eight curves each: radius 1400 gives joints at 1400 cos 45° = 990 and control
    // points at 1400 tan 22.5° = 580.
    return {
    {"demo shape 1", "M 0 15360\nL 0 10400\nQ 2048 8160 4096 10120\nQ 6144 11240 8192 10750\nQ 10240 8160 12288 10120\nQ 14336 11240 16384 10750\nQ 18432 8160 20480 10120\nL 20480 15360\nL 0 15360\n"},
    {"demo shape 2", "M 1400 0\nQ 1400 580 990 990\nQ 580 1400 0 1400\nQ -580 1400 -990 990\nQ -1400 580 -1400 0\nQ -1400 -580 -990 -990\nQ -580 -1400 0 -1400\nQ 580 -1400 990 -990\nQ 1400 -580 1400 0\n"},
    {"demo shape 3", "M 0 15360\nL 0 12200\nQ 2560 12920 5120 11960\nQ 7680 10280 10240 12500\nQ 12800 12920 15360 11960\nQ 17920 10280 20480 12500\nL 20480 15360\nL 0 15360\n"},
    {"demo shape 4", "M 1200 0\nQ 1200 497 849 849\nQ 497 1200 0 1200\nQ -497 1200 -849 849\nQ -1200 497 -1200 0\nQ -1200 -497 -849 -849\nQ -497 -1200 0 -1200\nQ 497 -1200 849 -849\nQ 1200 -497 1200 0\n"},
    {"demo shape 5", "M 800 0\nQ 1819 1050 400 693\nQ 0 2100 -400 693\nQ -1819 1050 -800 0\nQ -1819 -1050 -400 -693\nQ 0 -2100 400 -693\nQ 1819 -1050 800 0\nM 360 0\nQ 360 149 255 255\nQ 149 360 0 360\nQ -149 360 -255 255\nQ -360 149 -360 0\nQ -360 -149 -255 -255\nQ -149 -360 0 -360\nQ 149 -360 255 -255\nQ 360 -149 360 0\n"},
    {"demo shape 6", "M 280 0\nL 2120 0\nQ 2400 0 2400 280\nL 2400 840\nQ 2400 1120 2120 1120\nL 280 1120\nQ 0 1120 0 840\nL 0 280\nQ 0 0 280 0\nM 880 240\nL 1080 240\nL 1080 880\nL 880 880\nL 880 240\nM 1320 240\nL 1520 240\nL 1520 880\nL 1320 880\nL 1320 240\n"},
    };
}

} // namespace render::bench
