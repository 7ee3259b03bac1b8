#include "tools/legacyprobe/DisplayListDump.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/character/SCharacter.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/list/SObject.h"

#include <charconv>

namespace legacyprobe {

namespace {

using coreplayer::SObject;

std::string pixels(int32_t twips)
{
    char text[32];
    const auto [end, problem] = std::to_chars(text, text + sizeof text, double(twips) / 20);
    return problem == std::errc() ? std::string(text, end) : std::to_string(twips / 20);
}

std::string kindOf(int32_t type)
{
    switch (type) {
    case coreplayer::kCharShape: return "shape";
    case coreplayer::kCharBitmap: return "bitmap";
    case coreplayer::kCharButton: return "button";
    case coreplayer::kCharStaticText: return "text";
    case coreplayer::kCharSprite: return "sprite";
    case coreplayer::kCharMorphShape: return "morph";
    case coreplayer::kCharEditText: return "edittext";
    case coreplayer::kCharVideo: return "video";
    case coreplayer::kCharBitmapNode: return "bitmapnode";
    case coreplayer::kCharScriptSprite: return "scriptsprite";
    case coreplayer::kCharStageRoot: return "movie";
    default: return "type " + std::to_string(type);
    }
}

void dumpChildren(const SObject& parent, const std::string& indent, std::string& out)
{
    for (const SObject* node = parent.firstChild(); node; node = node->nextSibling()) {
        const coreplayer::SCharacter* character = node->character();
        out += indent + std::to_string(node->depth() - coreplayer::TV2Natives::kDepthOffset) + " " +
               (node->name().empty() ? std::string("-") : node->name()) + " " + kindOf(node->characterType()) + " #" +
               std::to_string(character ? int32_t(character->id) : -1) + " " + pixels(node->matrix().tx) + "," +
               pixels(node->matrix().ty);
        if (node->characterType() == coreplayer::kCharBitmapNode) {
            if (const coreplayer::BitmapNodeRef* bitmap = coreplayer::BitmapNodeRef::of(character))
                out += " snapping " + std::to_string(int(bitmap->pixelSnapping())) + " smoothing " +
                       std::to_string(int(bitmap->smoothing()));
        }
        out += "\n";
        dumpChildren(*node, indent + "  ", out);
    }
}

} // namespace

std::string dumpDisplayList(const SObject& root)
{
    std::string out;
    dumpChildren(root, "", out);
    return out;
}

} // namespace legacyprobe
