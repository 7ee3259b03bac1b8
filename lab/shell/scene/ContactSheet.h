#pragma once
// The lab's contact sheet, for looking over its artwork in one interface
// language: every clip the movie binds to one of the lab's classes, made
// as the code makes it (its constructor runs), at its own size, in the
// movie's symbol order, each on a framed cell with its class name under
// it. Every clip whose timeline has a frame labelled with the language
// (the interface texts) stands on that frame, every other clip on its
// first, without its frame scripts (which would start its life on the
// stage); the sheet is drawn at once, so nothing animates.
//
// Everything runs as the lab's code inside an entry of the player.

#include "vm/exec/script/Script.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorex {
class OxmObject;
}

namespace lab::scene {

// The interface languages, as Loc names them, in the texts' frame order.
inline constexpr std::array<std::string_view, 5> kSheetLanguages = {"en", "zh", "tw", "jp", "ko"};

struct SheetCell {
    std::string className;   // qualified, as the movie binds it
    // The clip's bounds on the sheet, in pixels, and its label's.
    int x = 0, y = 0, width = 0, height = 0;
    int labelX = 0, labelY = 0, labelWidth = 0, labelHeight = 0;
    // The error its construction raised ("TypeError #1009"); empty when it was made.
    std::string error;
};

struct ContactSheet {
    std::string language;
    int width = 0, height = 0;
    std::vector<uint8_t> png;      // the sheet encoded as PNG
    std::vector<SheetCell> cells;  // in the movie's symbol order
};

// The sheet in 'language' (one of kSheetLanguages), the screen measured on
// 'stage' as the document measures it: Loc.LG is that language while the
// clips are made, and what it was afterwards.
ContactSheet drawContactSheet(qorex::script::Env env, qorex::OxmObject* stage, std::string_view language);

} // namespace lab::scene
