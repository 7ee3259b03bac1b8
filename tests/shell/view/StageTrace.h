/*
 * Writes the input a stage view hands on as lines of text, so that a test can compare a whole
 * sequence at once. StageTrace implements the view's input interface: each override formats its
 * arguments with the two number helpers and appends at most one line, and joined() makes one block
 * of the result. With withMoves off, move lines are dropped while the other lines still come.
 */
#pragma once
// What a stage view hands its input, written one line each; touch ids are
// counted from the first one seen (the counter is process-wide).

#include "shell/view/CTStageView.h"

#include <cstdio>
#include <string>
#include <vector>

namespace shell {

// "%g" drops trailing zeros and keeps six significant digits: 160 gives "160", 12.5 gives "12.5".
inline std::string number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

inline std::string tenths(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(v));
    return text;
}

class StageTrace final : public CTStageViewInput {
public:
    std::vector<std::string> lines;
    int32_t firstId = -1;
    bool withMoves = true;

    void touchInput(const coreplayer::TouchEventData& s) override
    {
        // This runs before the move filter, so a dropped move can still fix the base id. A
        // negative firstId means that no touch was seen yet.
        if (firstId < 0)
            firstId = s.id;
        if (!withMoves && s.stage == coreplayer::TouchEventData::kMove)
            return;
        lines.push_back("touch " + std::to_string(s.id - firstId) + " stage " + std::to_string(s.stage) + " "
                        + number(s.x) + " " + number(s.y) + (s.primaryPoint ? " primary" : ""));
    }
    void mouseInput(MouseKind kind, float x, float y) override
    {
        if (!withMoves && kind == MouseKind::Move)
            return;
        // Indexed by the enum's value, so the names must stand in MouseKind's order.
        static const char* const kNames[] = { "mouseDown", "mouseUp", "mouseMove" };
        lines.push_back(std::string(kNames[int(kind)]) + " " + number(x) + " " + number(y));
    }
    void doubleClickInput(float x, float y) override { lines.push_back("doubleClick " + number(x) + " " + number(y)); }
    void gestureInput(const CTGestureEvent& g) override
    {
        std::string line = std::string(g.type) + " phase " + std::to_string(g.phase) + " at " + std::to_string(g.x)
                           + " " + std::to_string(g.y);
        // A part with its neutral value (scale 1, rotation 0, offset 0) is left out, so a gesture
        // without any change ends after its position.
        if (g.scaleX != 1 || g.scaleY != 1)
            line += " scale " + number(g.scaleX);
        if (g.rotation != 0)
            line += " rotation " + tenths(g.rotation);
        if (g.offsetX != 0 || g.offsetY != 0)
            line += " offset " + number(g.offsetX) + " " + number(g.offsetY);
        if (!g.isTransform)
            line += " (not a transform)";
        lines.push_back(line);
    }
};

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

} // namespace shell
