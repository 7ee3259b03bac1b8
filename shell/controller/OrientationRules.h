#pragma once
// Which interface orientations the stage may take, and how a launch image is
// turned for a rotation. Orientations: 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left, 0 not known; a mask has the bit
// 1 << orientation of each (6 both portraits, 24 both landscapes, 30 all).
// Aspect ratio codes: 1 portrait, 2 landscape, 3 any.

#include <cstdint>

namespace shell {

enum AspectRatioCode : int32_t { kAspectPortrait = 1, kAspectLandscape = 2, kAspectAny = 3 };

constexpr uint32_t kMaskBothPortraits = 6;
constexpr uint32_t kMaskBothLandscapes = 24;
constexpr uint32_t kMaskAll = 30;

// The mask bit of an orientation 1 to 4; 0 for any other value.
uint32_t orientationMask(int32_t orientation);
// 1 gives 0 degrees, 2 180, 3 90, 4 270, any other 0.
int32_t orientationAngle(int32_t orientation);

struct OrientationState {
    bool stageLoaded = false;
    bool isPad = false;
    int32_t aspectRatio = kAspectAny;
    bool autoOrients = false;
    int32_t orientation = 0;
    // Set while the controller itself turns the status bar (systems below 8).
    bool willReorientStatusBar = false;
};

// The mask the platform may rotate to.
uint32_t supportedInterfaceOrientations(const OrientationState& state);

// Whether content of 'contentVersion' with 'aspectRatio' may turn to 'target'.
bool shouldAutorotateAsPerAspectRatio(int32_t contentVersion, int32_t aspectRatio, int32_t target);

// The image rotation code (0 none, 1 half turn, 2 and 3 the quarter turns)
// of a launch image while the interface turns from 'current' to 'target'.
int32_t launchImageRotationCode(bool isPad, int32_t current, int32_t target);

} // namespace shell
