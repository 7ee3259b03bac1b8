// The keys of kks.cfg, the administrator's file.

#include "base/Saturating.h"
#include "gc/config/GCHeapConfig.h"
#include "player/core/config/CollectorConfigKeys.h"

namespace coreplayer {

namespace {

using C = ConfigContext&;
using V = ConfigValue;

void pushFront(std::vector<std::string>& list, std::string value)
{
    list.insert(list.begin(), std::move(value));
}

// The tri-state settings: one code for a true value, another for a false one.
int32_t setOrCleared(V v, int32_t whenTrue, int32_t whenFalse)
{
    return parseConfigBool(v) ? whenTrue : whenFalse;
}

constexpr ConfigKey kAdminKeys[] = {
    { "SettingsHost", [](C c, V v) {
          std::string host = parseConfigString(v);
          if (!isAcceptedSettingsHost(host))
              return;
          c.settings.settingsPage = "https://" + host + "/zolvoplayer/";
          c.settings.settingsHost = "https://" + host;
      } },
    { "AVHardwareDisable", [](C c, V v) { c.settings.avHardwareDisable = parseConfigBool(v); } },
    { "LocalFileReadDisable", [](C c, V v) { c.settings.localFileReadDisable = parseConfigBool(v); } },
    { "AVHardwareEnabledDomain", [](C c, V v) { pushFront(c.settings.avHardwareEnabledDomains, parseConfigString(v)); } },
    { "RTMFPP2PDisable", [](C c, V v) { c.settings.rtmfpP2PDisable = parseConfigBool(v); } },
    { "RTMFPTURNProxy", [](C c, V v) { c.settings.rtmfpTurnProxy = parseConfigString(v); } },
    { "RTMFPGroupsDisable", [](C c, V v) { c.settings.rtmfpGroupsDisable = parseConfigBool(v); } },
    { "HLSSecurityRestrictionDisable", [](C c, V v) { c.settings.hlsSecurityRestrictionDisable = parseConfigBool(v); } },
    { "MuteAccelerometer", [](C c, V v) { c.settings.muteAccelerometer = parseConfigBool(v) ? 1 : 0; } },
    { "DisableSockets", [](C c, V v) { c.settings.disableSockets = parseConfigBool(v); } },
    { "EnableSocketsTo", [](C c, V v) { pushFront(c.settings.enableSocketsTo, parseConfigString(v)); } },
    { "FileUploadDisable", [](C c, V v) { c.settings.fileUploadDisable = parseConfigBool(v); } },
    { "FileDownloadDisable", [](C c, V v) { c.settings.fileDownloadDisable = parseConfigBool(v); } },
    { "FileUploadEnabledDomain", [](C c, V v) { pushFront(c.settings.fileUploadEnabledDomains, parseConfigString(v)); } },
    { "FileDownloadEnabledDomain", [](C c, V v) { pushFront(c.settings.fileDownloadEnabledDomains, parseConfigString(v)); } },
    { "AutoUpdateDisable", [](C c, V v) { c.settings.autoUpdateDisable = parseConfigBool(v); } },
    { "AutoUpdateEnableForPreRelease", [](C c, V v) { c.settings.autoUpdateEnableForPreRelease = parseConfigBool(v); } },
    { "AutoUpdateEnableForInternalSAU", [](C c, V v) { c.settings.autoUpdateEnableForInternalSAU = parseConfigBool(v); } },
    { "SilentAutoUpdateServerDomain", [](C c, V) { c.settings.silentAutoUpdateServerDomainPresent = true; } },
    { "AutoUpdateInterval", [](C c, V v) { c.settings.autoUpdateInterval = parseConfigInt(v); } },
    { "AutoUpdateVersionUrl", [](C c, V v) { c.settings.autoUpdateVersionUrl = parseConfigString(v); } },
    { "ProductDisabled", [](C c, V v) {
          std::string value = parseConfigString(v);
          for (char& ch : value)
              ch = ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch;
          std::string& joined = c.settings.productDisabled;
          joined += joined.empty() ? value : "," + value;
      } },
    { "ProductDownloadBaseUrl", [](C c, V v) {
          std::string value = parseConfigString(v);
          if (value.find('[') == std::string::npos)
              value = "[default]" + value;
          c.settings.productDownloadBaseUrl += value;
      } },
    { "LocalStorageLimit", [](C c, V v) {
          int32_t limit = parseConfigInt(v);
          if (limit >= 0 && limit <= 5)
              c.settings.localStorageLimit = limit;
      } },
    { "LegacyDomainMatching", [](C c, V v) {
          int32_t mode = parseConfigInt(v);
          if (mode == 1 || mode == 0)
              c.settings.legacyDomainMatching = mode == 1 ? 3 : 2;
      } },
    { "FullScreenDisable", [](C c, V v) { c.settings.fullScreenDisable = parseConfigBool(v); } },
    { "FullScreenInteractiveDisable", [](C c, V v) { c.settings.fullScreenInteractiveDisable = parseConfigBool(v); } },
    { "OverrideUserInvokedActions", [](C c, V v) { c.settings.overrideUserInvokedActions = parseConfigBool(v); } },
    { "LocalFileLegacyAction", [](C c, V v) { c.settings.localFileLegacyAction = setOrCleared(v, 3, 2); } },
    { "AllowUserLocalTrust", [](C c, V v) { c.settings.allowUserLocalTrust = parseConfigBool(v); } },
    { "Convert8kAnd16kAudio", [](C c, V v) { c.settings.convert8kAnd16kAudio = parseConfigBool(v); } },
    { "FullFramerateWhenInvisible", [](C c, V v) { c.settings.fullFramerateWhenInvisible = parseConfigBool(v); } },
    { "CacheSizeBindings", [](C c, V v) { c.settings.cacheSizeBindings = parseConfigInt(v); } },
    { "CacheSizeMethods", [](C c, V v) { c.settings.cacheSizeMethods = parseConfigInt(v); } },
    { "CacheSizeMetadata", [](C c, V v) { c.settings.cacheSizeMetadata = parseConfigInt(v); } },
    { "EnableIncrementalValidation", applyIncrementalValidation },
    { "DisableIncrementalGC", applyDisableIncrementalGC },
    { "DisableDRC", applyDisableDRC },
    { "ThirdPartyStorage", [](C c, V v) { c.settings.thirdPartyStorage = setOrCleared(v, 1, 2); } },
    { "ScriptStuckTimeout", [](C c, V v) {
          c.settings.scriptStuckTimeoutMs = base::saturatingToInt32(double(parseConfigInt(v)) * 1000.0);
      } },
    { "DisableDeviceFontEnumeration", [](C c, V v) { c.settings.disableDeviceFontEnumeration = parseConfigBool(v); } },
    { "TV3JIT", [](C c, V v) {
          int32_t value = parseConfigInt(v);
          c.settings.vmRunMode = value == 2 ? 1 : value == 0 ? 2 : 0;
      } },
    { "GCOption", applyGCOption },
    { "TV3Verbose", [](C c, V v) {
          VerboseFlags flags = parseVerboseFlags(v);
          c.settings.verboseFlags = flags.bits;
          c.settings.verboseMemStats |= flags.memStats;
          c.settings.verboseSweep |= flags.sweep;
          c.settings.verboseOccupancy |= flags.occupancy;
          if (flags.memStats && c.heapConfig)
              c.heapConfig->memStats = true;
      } },
    { "DisableOXM1Loading", [](C c, V v) { c.settings.disableOXM1Loading = setOrCleared(v, 1, 2); } },
    { "AssetCacheSize", [](C c, V v) {
          c.settings.assetCacheSize = parseConfigInt(v);
          c.settings.assetCacheSizeSet = true;
      } },
    { "OverrideGPUValidation", [](C c, V v) { c.settings.overrideGPUValidation = parseConfigBool(v); } },
    { "DisableHardwareAcceleration", [](C c, V v) { c.settings.disableHardwareAcceleration = parseConfigBool(v); } },
    { "EnableFileLogging", [](C c, V v) { c.settings.logCategoryMask = uint32_t(parseConfigInt(v)) & ~0x100u; } },
    { "LimitFramerate", [](C c, V v) { c.settings.limitFramerate = parseConfigBool(v); } },
    { "PreloadRobotQvx", [](C c, V v) { pushFront(c.settings.preloadList, parseConfigString(v)); } },
    { "NetworkRequestTimeout", [](C c, V v) {
          int32_t seconds = parseConfigInt(v);
          c.settings.networkRequestTimeoutMs = seconds < 1 ? 1000 : seconds > 30 ? 30000 : seconds * 1000;
      } },
    { "URLStreamMemoryLimit", [](C c, V v) {
          // 1 to 4095 megabytes; anything else keeps the limit there was.
          int32_t megabytes = parseConfigInt(v);
          if (megabytes >= 1 && megabytes <= 4095)
              c.settings.urlStreamMemoryLimit = uint64_t(megabytes) << 20;
      } },
    { "DisableHWVideoPlanes", [](C c, V v) { c.settings.disableHWVideoPlanes = parseConfigBool(v); } },
    { "enableSSLv3", [](C c, V v) { c.settings.enableSSLv3 = parseConfigBool(v); } },
};

} // namespace

std::span<const ConfigKey> adminConfigKeys()
{
    return kAdminKeys;
}

} // namespace coreplayer
