#include "player/vm/oxmcore/UserInputClock.h"

#include "base/vmpi/VMPITime.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CoreServices.h"

#include <memory>

namespace coreplayer {

namespace {

struct UserInputClock final : CoreService {
    double lastInput = 0;
};

} // namespace

void noteUserInput(const PlayerOxmCore& core)
{
    auto* clock = static_cast<UserInputClock*>(coreService(core, CoreServiceSlot::UserInput));
    if (!clock) {
        auto made = std::make_unique<UserInputClock>();
        clock = made.get();
        setCoreService(core, CoreServiceSlot::UserInput, std::move(made));
    }
    clock->lastInput = VMPI_getDateMilliseconds() / 1000;
}

void noteUserInputOf(const CorePlayer& player)
{
    if (const PlayerOxmCore* core = oxmCoreOf(player))
        noteUserInput(*core);
}

double lastUserInputTime(const PlayerOxmCore& core)
{
    auto* clock = static_cast<const UserInputClock*>(coreService(core, CoreServiceSlot::UserInput));
    return clock ? clock->lastInput : 0;
}

} // namespace coreplayer
