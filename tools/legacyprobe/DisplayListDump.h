#pragma once
// The display list of a player run as text, for legacyprobe's "display"
// line and its --display-list option: one line a node below 'root', in
// list order, indented two blanks a level:
//
//   <script depth> <name, or -> <kind> #<character id, -1 for none> <x>,<y>
//
// The script depth is the stored depth less 16384 (what getDepth answers);
// x and y are the node's translation in pixels (shortest decimal form); the
// kind is shape, bitmap, button, text, sprite, morph, edittext, video,
// bitmapnode, scriptsprite, movie (a movie's root), or "type N" for
// another. A bitmap node adds
// " snapping <0 never, 1 always, 2 auto> smoothing <0|1>".

#include <string>

namespace coreplayer {
class SObject;
}

namespace legacyprobe {

std::string dumpDisplayList(const coreplayer::SObject& root);

} // namespace legacyprobe
