#include "player/display/script/vmcode/DefaultClasses.h"

#include "player/display/character/SCharacter.h"

namespace coreplayer {

const char* defaultClassName(int32_t characterType)
{
    switch (characterType) {
    case kCharShape: return "zolvo.display.Shape";
    case kCharButton: return "zolvo.display.SimpleButton";
    case kCharStaticText: return "zolvo.text.StaticText";
    case kCharSprite:
    case kCharScriptSprite:
    case kCharStageRoot: return "zolvo.display.MovieClip";
    case kCharMorphShape: return "zolvo.display.MorphShape";
    case kCharEditText: return "zolvo.text.TextField";
    case kCharVideo: return "zolvo.media.Video";
    case kCharBitmapNode: return "zolvo.display.Bitmap";
    default: return nullptr;
    }
}

bool bindableCharacterType(int32_t characterType)
{
    return (characterType >= 0 && characterType <= 7) || characterType == kCharEditText || characterType == kCharVideo
        || characterType == kCharBitmapNode || characterType == kCharBinaryData;
}

} // namespace coreplayer
