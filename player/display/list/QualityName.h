#pragma once
// The names of the player's quality levels: 0 "LOW", 1 "MEDIUM", 2 "HIGH"
// ("BEST" with the best-quality flag), 3 "8X8", 4 "16X16".

namespace coreplayer {

class CorePlayer;

// Null for a level without a name.
const char* qualityName(int level, bool best);
// The player's own level and flag.
const char* qualityName(const CorePlayer& player);

} // namespace coreplayer
