/*
 * Answers orientation questions from its arguments alone, keeping no state.
 * supportedInterfaceOrientations gives a mask and shouldAutorotateAsPerAspectRatio a yes or no for
 * one target; they are separate tests, and a caller may need both to agree.
 * launchImageRotationCode only picks how an image is turned and permits nothing.
 */
#include "shell/controller/OrientationRules.h"

#include "shell/controller/ShellVersionRules.h"

namespace shell {

uint32_t orientationMask(int32_t orientation)
{
    // The range test also keeps the shift within the word; 3 gives 8.
    return orientation >= 1 && orientation <= 4 ? 1u << orientation : 0;
}

int32_t orientationAngle(int32_t orientation)
{
    switch (orientation) {
    case 2: return 180;
    case 3: return 90;
    case 4: return 270;
    default: return 0;
    }
}

uint32_t supportedInterfaceOrientations(const OrientationState& s)
{
    if (s.willReorientStatusBar)
        return 0;
    uint32_t mask = 0;
    // Before the stage is shown, a pad may take either orientation of its aspect even without
    // auto-orienting. An unknown aspect code gives 0, so no turn passes the mask.
    if (!s.stageLoaded && s.isPad) {
        switch (s.aspectRatio) {
        case kAspectLandscape: mask = kMaskBothLandscapes; break;
        case kAspectPortrait: mask = kMaskBothPortraits; break;
        case kAspectAny: mask = s.autoOrients ? kMaskAll : orientationMask(1); break;
        default: return 0;
        }
    } else {
        switch (s.aspectRatio) {
        case kAspectPortrait: mask = s.autoOrients ? kMaskBothPortraits : orientationMask(1); break;
        case kAspectLandscape: mask = s.autoOrients ? kMaskBothLandscapes : orientationMask(3); break;
        case kAspectAny: mask = s.autoOrients ? kMaskAll : orientationMask(1); break;
        default: return 0;
        }
    }
    // A single orientation follows the one the stage has.
    if ((mask == orientationMask(1) || mask == orientationMask(3)) && orientationMask(s.orientation) != 0)
        mask = orientationMask(s.orientation);
    return mask;
}

bool shouldAutorotateAsPerAspectRatio(int32_t contentVersion, int32_t aspectRatio, int32_t target)
{
    // Tested first, so content up to 20 may turn against its aspect: landscape content with target
    // 1 passes at 20 and fails at 21.
    if (versions::autorotatesAnyAspect(contentVersion))
        return true;
    const bool landscapeTarget = target == 3 || target == 4;
    const bool portraitTarget = target == 1 || target == 2;
    if (aspectRatio == kAspectPortrait && landscapeTarget)
        return false;
    if (aspectRatio == kAspectLandscape && portraitTarget)
        return false;
    return true;
}

int32_t launchImageRotationCode(bool isPad, int32_t current, int32_t target)
{
    // Off the pad the target alone decides, except that a current orientation of 3 gives 1 for
    // every target.
    if (!isPad) {
        if (current == 3)
            return 1;
        switch (target) {
        case 4: return 3;
        case 3: return 2;
        case 2: return 1;
        default: return 0;
        }
    }
    if (current == target)
        return 0;
    // Rows: the current orientation 1 to 4; columns: the target 1 to 4.
    static constexpr int32_t kPadCodes[4][4] = {
        {0, 1, 2, 3},   // from portrait
        {1, 0, 3, 2},   // from upside down
        {3, 2, 0, 1},   // from landscape right
        {2, 3, 1, 0},   // from landscape left
    };
    // Guards the table index below. From 4 to 1 reads row 3, column 0, which is 2.
    if (current < 1 || current > 4 || target < 1 || target > 4)
        return 0;
    return kPadCodes[current - 1][target - 1];
}

} // namespace shell
