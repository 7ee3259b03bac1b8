#pragma once
// Services of higher layers that live as long as a player VM core (the
// shader job pool, the fonts script code registered, the clock of the last
// user input, the platform's application services): made on first need or
// installed by the platform,
// destroyed first when the core goes (~PlayerOxmCore calls
// destroyCoreServices).

#include <memory>

namespace coreplayer {

class PlayerOxmCore;

struct CoreService {
    virtual ~CoreService() = default;
};

enum class CoreServiceSlot { ShaderJobs, RegisteredFonts, UserInput, AppServices, Count };

// Null when the core has none in 'slot'.
CoreService* coreService(const PlayerOxmCore& core, CoreServiceSlot slot);
// Replaces (and destroys) the service in 'slot'; null empties it.
void setCoreService(const PlayerOxmCore& core, CoreServiceSlot slot, std::unique_ptr<CoreService> service);
void destroyCoreServices(const PlayerOxmCore& core);

} // namespace coreplayer
