#include "shell/app/IOSComponentFactory.h"

#include "player/core/player/CorePlayer.h"

namespace shell {

std::unique_ptr<coreplayer::PlatformDragManager> IOSComponentFactory::createDragManager(coreplayer::CorePlayer& player)
{
    return std::make_unique<IOSDragManager>(player.gc(), [&player] { return player.oxmCore(); });
}

} // namespace shell
