#pragma once
// Antialiasing sample modes: what the GL offers (colour and coverage
// samples, supersampling) and the table by kind (off-screen, screen) and
// level that the framebuffer chains take their mode from.

#include <cstdint>
#include <vector>

namespace render {

struct SampleMode {
    int32_t level = 0;
    int32_t colorSamples = 0;
    int32_t coverageSamples = 0;
    int32_t supersampleFactor = 0;
    bool coverageBuffer = false;

    bool operator==(const SampleMode&) const = default;
};

enum SampleKind : int32_t { kSampleOffscreen = 0, kSampleScreen = 1 };
inline constexpr int32_t kSampleLevels = 4;

struct SamplePermissions {
    bool multisampling = false;
    bool coverage = false;
};

struct SampleModeTable {
    SampleMode modes[2][kSampleLevels];
    // Whether a detected mode was entered in the slot (copies from the
    // level below do not count).
    bool entered[2][kSampleLevels] = {};

    const SampleMode& at(int32_t kind, int32_t level) const;
};

// The level a mode of s colour and c coverage samples belongs to (0 for a
// mode without real multisampling).
int32_t sampleModeLevel(int32_t colorSamples, int32_t coverageSamples);

// Builds the table from the detected modes (whose levels it writes): each
// mode goes to its level's slot of each kind that permits it, by the
// ranking rules; empty slots above a taken one copy the slot below (and,
// with supersampling allowed, take factor 4 one level up).
SampleModeTable buildSampleModeTable(std::vector<SampleMode>& detected, const SamplePermissions permissions[2],
                                     int32_t highestLevel, bool supersampling);

} // namespace render
