/*
 * Makes the drag manager with a callback that captures the player by reference, so the player must
 * outlive its use.
 */
#include "shell/app/IOSComponentFactory.h"

#include "player/core/player/PlayerFacts.h"

namespace shell {

std::unique_ptr<coreplayer::PlatformDragManager> IOSComponentFactory::createDragManager(coreplayer::CorePlayer& player)
{
    return std::make_unique<IOSDragManager>(gcOf(player), [&player] { return oxmCoreOf(player); });
}

} // namespace shell
