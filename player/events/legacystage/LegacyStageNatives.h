#pragma once
// Class 666: the TV1/TV2 Stage. Its members read and set the presentation
// of the display list of the call's timeline (else the player's own list):
// the scale mode and alignment in the list's layout word, the stage size,
// the show-menu flag, the display state and the player's full-screen
// source rectangle. Setters, and the members 103, 105 and 107 that do
// nothing, first need the running code's security context to reach the
// root movie's. Nothing here keeps state of its own.
//
// Also class 1999 (a view probe: false when the list is shown in a view),
// class 1021 (redraw-region outlines, for a debugger player only) and
// class 13 (the input method, as this platform's view answers it).
//
// Indexes: 1 / 2 scale mode, 3 / 4 alignment, 5 width, 7 height, 9 / 10
// show menu, 11 / 12 display state, 100 / 101 full-screen source
// rectangle, 102 full-screen height, 104 full-screen width, 106 GPU
// rendering.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class CorePlayer;
class DisplayList;

class LegacyStageNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 666;
    explicit LegacyStageNatives(CorePlayer& player) : m_player(player) { }

    void call(legacy::NativeCall& call) override;

    // The scale mode a name selects (any letter case; anything else is
    // "showAll"), and the name of a mode ("" past the four).
    static uint32_t scaleModeOf(std::string_view name);
    static const char* scaleModeName(uint32_t mode);
    // The alignment bits of the letters L, T, R and B in any letter case,
    // others ignored; and the letters of the bits, in the order L T R B.
    static uint32_t alignmentOf(std::string_view letters);
    static std::string alignmentLetters(uint32_t bits);

private:
    DisplayList* listOf(const legacy::NativeCall& call) const;
    bool mayChange() const;
    void setLayout(DisplayList& list, uint32_t bits, uint32_t mask);
    void readSourceRect(legacy::NativeCall& call);
    void writeSourceRect(legacy::NativeCall& call, DisplayList& list);
    // "fullScreen" or "normal" in any letter case, as the TV3 Stage sets
    // it: full screen needs a user action (or privileged code) and the
    // player's permission; other names do nothing.
    void setDisplayState(std::string_view name, DisplayList& list);
    // The view's size over the display scale, in the orientation the view keeps.
    void fullScreenSize(legacy::NativeCall& call, DisplayList& list, bool height);

    CorePlayer& m_player;
};

// "onResize" to the listeners of the legacy Stage of the level-0 movie
// (its broadcastMessage) when 'list' is the player's own list and that
// movie is TV1/TV2 content whose global objects exist.
void broadcastLegacyResize(CorePlayer& player, DisplayList& list);

// Classes 1999 (method 0), 1021 (method 1, showRedrawRegions) and 13 (0
// getEnabled, 1 setEnabled, 2 getConversionMode, 3 setConversionMode, 4
// setCompositionString, 5 doConversion). This platform's view shows the
// text keyboard only for a focused text field: the input method reports
// whether it is shown, refuses every change (false) and knows no
// conversion mode ("UNKNOWN").
class LegacyViewNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kViewProbeClassId = 1999;
    static constexpr uint32_t kRedrawRegionsClassId = 1021;
    static constexpr uint32_t kInputMethodClassId = 13;
    static constexpr uint32_t kDefaultOutline = 0xFFFF0000;

    LegacyViewNatives(CorePlayer& player, uint32_t classId) : m_player(player), m_classId(classId) { }

    void call(legacy::NativeCall& call) override;

private:
    void inputMethod(legacy::NativeCall& call);

    CorePlayer& m_player;
    uint32_t m_classId;
};

} // namespace coreplayer
