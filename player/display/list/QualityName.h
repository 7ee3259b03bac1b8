#pragma once
// The names of the player's quality levels: 0 "LOW", 1 "MEDIUM", 2 "HIGH"
// ("BEST" with the best-quality flag), 3 "8X8", 4 "16X16"; and the names a
// script sets the quality by.

#include <cstdint>
#include <optional>
#include <string_view>

namespace coreplayer {

class CorePlayer;

// Null for a level without a name.
const char* qualityName(int level, bool best);
// The player's own level and flag.
const char* qualityName(const CorePlayer& player);

// The settings byte of a quality name ("LOW" ... "16X16LINEAR", in any
// letter case): bits 0-2 the level, 0x08 automatic, 0x10 best, 0x20
// linear smoothing. None for another name.
constexpr uint8_t kQualityAutomatic = 0x08;
constexpr uint8_t kQualityBest = 0x10;
constexpr uint8_t kQualityLinear = 0x20;
std::optional<uint8_t> qualitySettingsOfName(std::string_view name);
// Makes such a byte the player's level and its automatic, best and linear bits.
void applyQualitySettings(CorePlayer& player, uint8_t settings);

} // namespace coreplayer
