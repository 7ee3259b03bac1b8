#pragma once
// The cached surfaces' host over their player: its content version, its
// bitmap size limit and its debugger connection.

#include "player/display/cachedsurface/CachedSurfaceLayout.h"

namespace coreplayer {

class CorePlayer;

class PlayerSurfaceHost final : public CachedSurfaceHost {
public:
    explicit PlayerSurfaceHost(CorePlayer& player) : m_player(player) { }
    int32_t contentVersion() const override;
    bool isBitmapSizeValid(int64_t width, int64_t height) override;
    void consoleWarning(int id, const std::vector<std::string>& texts) override;

private:
    CorePlayer& m_player;
};

} // namespace coreplayer
