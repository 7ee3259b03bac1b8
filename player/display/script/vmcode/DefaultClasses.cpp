/*
 * Writes the default class names into the shared node kind registry on the first lookup and
 * answers later lookups from it. The rule for bindable types stands apart and does not consult the
 * registry.
 */
#include "player/display/script/vmcode/DefaultClasses.h"

#include "player/display/character/SCharacter.h"
#include "player/display/list/NodeKinds.h"

namespace coreplayer {

namespace {

void installDefaultClasses(NodeKindRegistry& kinds)
{
    kinds.installOrStop(kCharShape, { .defaultClass = "zolvo.display.Shape" });
    kinds.installOrStop(kCharButton, { .defaultClass = "zolvo.display.SimpleButton" });
    kinds.installOrStop(kCharStaticText, { .defaultClass = "zolvo.text.StaticText" });
    // The three clip kinds share one class, so a stage root without a bound class is a MovieClip
    // as well.
    for (int32_t clip : { kCharSprite, kCharScriptSprite, kCharStageRoot })
        kinds.installOrStop(clip, { .defaultClass = "zolvo.display.MovieClip" });
    kinds.installOrStop(kCharMorphShape, { .defaultClass = "zolvo.display.MorphShape" });
    kinds.installOrStop(kCharVideo, { .defaultClass = "zolvo.media.Video" });
    kinds.installOrStop(kCharBitmapNode, { .defaultClass = "zolvo.display.Bitmap" });
}

} // namespace

const char* defaultClassName(int32_t characterType)
{
    // The initialiser of a local static runs once, so the names are not installed a second time on
    // later calls.
    static NodeKindRegistry& kinds = [] () -> NodeKindRegistry& {
        NodeKindRegistry& process = nodeKinds();
        installDefaultClasses(process);
        return process;
    }();
    return kinds.of(characterType).defaultClass;
}

bool bindableCharacterType(int32_t characterType)
{
    // Both ends of the range count: 0 and 7 are accepted, while 8 or -1 would have to be one of
    // the kinds named after it.
    return (characterType >= 0 && characterType <= 7) || characterType == kCharEditText || characterType == kCharVideo
        || characterType == kCharBitmapNode || characterType == kCharBinaryData;
}

} // namespace coreplayer
