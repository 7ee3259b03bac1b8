#pragma once
// What the raster contexts of a player ask of it: the content version, the
// abort of broken content, the player's gradient ramp cache and the
// process's background workers (taken only while multi-core rendering is on).

#include "render/raster/context/RasterHost.h"

namespace coreplayer {

class CorePlayer;

class PlayerRasterHost final : public render::RasterHost {
public:
    explicit PlayerRasterHost(CorePlayer& player) : m_player(player) { }

    int32_t contentVersion() const override;
    bool isVersion8Content() const override;
    void abortContent() override;
    render::GradientRampCache* gradientRampCache() override;
    render::BitmapCache* bitmapCache() override;
    platform::BackgroundThreadManager* backgroundThreads() override;
    bool multicoreRenderingEnabled() const override;

private:
    CorePlayer& m_player;
};

} // namespace coreplayer
