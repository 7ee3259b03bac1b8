// The keys of oem.cfg, the device maker's file.

#include "gc/config/GCHeapConfig.h"
#include "player/core/config/ConfigKeys.h"

#include <algorithm>

namespace coreplayer {

namespace {

using C = ConfigContext&;
using V = ConfigValue;

// The largest limit a heap setting takes: 4095 MB, 0xFFF00 pages.
constexpr int32_t kMaxHeapLimitMB = 4095;
constexpr uint32_t kPagesPerMB = 256;

// A limit in megabytes becomes pages of the setting and of the heap's
// configuration. Negative values are refused (nothing changes); values
// above 4095 MB are clamped; 0 keeps the heap's limit and copies it into
// the setting.
void applyHeapLimit(C c, V v, uint32_t& setting, uint32_t KKgc::GCHeapConfig::*limit)
{
    int32_t megabytes = parseConfigInt(v);
    if (megabytes < 0)
        return;
    uint32_t pages = uint32_t(std::min(megabytes, kMaxHeapLimitMB)) * kPagesPerMB;
    if (!pages) {
        if (c.heapConfig)
            setting = c.heapConfig->*limit;
        return;
    }
    setting = pages;
    if (c.heapConfig)
        c.heapConfig->*limit = pages;
}

constexpr ConfigKey kOemKeys[] = {
    { "ScreenDPI", [](C c, V v) { c.settings.screenDPI = parseConfigInt(v); c.settings.screenDPIConfigured = true; } },
    { "HeapSoftLimit", [](C c, V v) { applyHeapLimit(c, v, c.settings.heapSoftLimitPages, &KKgc::GCHeapConfig::softLimitPages); } },
    { "HeapHardLimit", [](C c, V v) { applyHeapLimit(c, v, c.settings.heapHardLimitPages, &KKgc::GCHeapConfig::hardLimitPages); } },
    { "AssetCacheSize", [](C c, V v) {
          int32_t size = parseConfigInt(v);
          GlobalsSettings& s = c.settings;
          s.assetCacheSize = s.assetCacheSizeSet ? std::min(s.assetCacheSize, size) : size;
          s.assetCacheSizeSet = true;
      } },
    { "AdaptRateEnable", [](C c, V v) { c.settings.adaptRateEnable = parseConfigBool(v); } },
    { "AdaptRateMinRender", [](C c, V v) { c.settings.adaptRateMinRender = parseConfigInt(v); } },
    { "AdaptRateTrigger", [](C c, V v) { c.settings.adaptRateTrigger = parseConfigInt(v); } },
    { "AdaptRateMax", [](C c, V v) { c.settings.adaptRateMax = parseConfigInt(v); } },
    { "GPUMinSizePixels", [](C c, V v) { c.settings.gpuMinSizePixels = std::max(parseConfigInt(v), 0); } },
    { "FullScreenExitMessage", [](C c, V v) { c.settings.fullScreenExitMessage = parseConfigString(v); } },
};

} // namespace

std::span<const ConfigKey> oemConfigKeys()
{
    return kOemKeys;
}

} // namespace coreplayer
