#pragma once
// The process settings that the configuration files set, with their
// defaults. Tri-state members use 0 for "not set". Text lists hold the
// newest value first. Sizes in pages are pages of 4096 bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

// What a load keeps of an unread body in memory unless kks.cfg says otherwise.
inline constexpr uint64_t kDefaultURLStreamMemoryLimit = uint64_t(256) << 20;

struct GlobalsSettings {
    // kk.cfg (the user's file).
    bool policyFileLog = false;
    bool policyFileLogAppend = false;
    bool errorReportingEnable = false;
    bool securityDialogReportingEnable = false;
    int32_t traceOutputFileEnable = 0;
    std::string traceOutputFileName;
    bool traceOutputBuffered = false;
    int32_t maxWarnings = 100;
    int32_t vmTraceLevel = 0;
    bool gcStats = false;
    bool samplingAllowed = true;
    bool autoStartSampling = false;
    bool allocationTracking = false;
    bool incrementalValidation = false;
    bool incrementalGC = true;        // DisableIncrementalGC, inverted
    bool deferredRefCounting = true;  // DisableDRC, inverted
    bool enableLeakFile = false;
    int32_t useBrokerProcess = 0;
    bool disableMulticoreRenderer = false;
    std::vector<std::string> preloadList;
    bool suppressDebuggerExceptionDialogs = false;
    bool showFontFallback = false;
    uint32_t fontFallbackColor = 0xFF0000;

    // kks.cfg (the administrator's file).
    std::string settingsPage;
    std::string settingsHost;
    bool avHardwareDisable = false;
    bool localFileReadDisable = false;
    std::vector<std::string> avHardwareEnabledDomains;
    bool rtmfpP2PDisable = false;
    std::string rtmfpTurnProxy;
    bool rtmfpGroupsDisable = false;
    bool hlsSecurityRestrictionDisable = false;
    int8_t muteAccelerometer = -1;
    bool disableSockets = false;
    std::vector<std::string> enableSocketsTo;
    bool fileUploadDisable = false;
    bool fileDownloadDisable = false;
    std::vector<std::string> fileUploadEnabledDomains;
    std::vector<std::string> fileDownloadEnabledDomains;
    bool autoUpdateDisable = false;
    bool autoUpdateEnableForPreRelease = false;
    bool autoUpdateEnableForInternalSAU = false;
    bool silentAutoUpdateServerDomainPresent = false;
    int32_t autoUpdateInterval = -1;
    std::string autoUpdateVersionUrl;
    std::string productDisabled;
    std::string productDownloadBaseUrl;
    int32_t localStorageLimit = 0;
    int32_t legacyDomainMatching = 0;   // 3 on, 2 off
    bool fullScreenDisable = false;
    bool fullScreenInteractiveDisable = false;
    bool overrideUserInvokedActions = false;
    int32_t localFileLegacyAction = 0;  // 3 on, 2 off
    bool allowUserLocalTrust = true;
    // Local paths whose content is trusted, from the administrator and the
    // user; the author flag of the local-security notice.
    std::vector<std::string> adminTrustedPaths;
    std::vector<std::string> userTrustedPaths;
    bool authorMode = false;
    std::string settingsSite;
    bool convert8kAnd16kAudio = false;
    bool fullFramerateWhenInvisible = false;
    int32_t cacheSizeBindings = 32;
    int32_t cacheSizeMethods = 32;
    int32_t cacheSizeMetadata = 1;
    int32_t thirdPartyStorage = 0;      // 1 allowed, 2 the platform decides
    int32_t scriptStuckTimeoutMs = 0;
    bool disableDeviceFontEnumeration = false;
    int32_t vmRunMode = 1;              // TV3JIT: 2 gives 1, 0 gives 2, else 0
    std::string gcOption;               // the last collector option handed on
    uint32_t verboseFlags = 0;
    bool verboseMemStats = false;
    bool verboseSweep = false;
    bool verboseOccupancy = false;
    int32_t disableOXM1Loading = 0;     // 1 refused, 2 allowed
    int32_t assetCacheSize = 0;
    bool assetCacheSizeSet = false;
    bool overrideGPUValidation = false;
    bool disableHardwareAcceleration = false;
    uint32_t logCategoryMask = 0;       // EnableFileLogging, bit 8 cleared
    bool limitFramerate = true;
    int32_t networkRequestTimeoutMs = 0;
    // URLStreamMemoryLimit, in megabytes: the most unread body bytes a load
    // keeps in memory (URLStream and URLLoader; a disk-cached stream has none).
    uint64_t urlStreamMemoryLimit = kDefaultURLStreamMemoryLimit;
    bool disableHWVideoPlanes = false;
    bool enableSSLv3 = false;

    // oem.cfg (the device maker's file).
    int32_t screenDPI = 72;
    // Whether oem.cfg (or the platform) gave screenDPI; otherwise the
    // device's own density is reported.
    bool screenDPIConfigured = false;
    uint32_t heapSoftLimitPages = 0;
    uint32_t heapHardLimitPages = 0;
    bool adaptRateEnable = false;
    int32_t adaptRateMinRender = 500;
    int32_t adaptRateTrigger = 200;
    int32_t adaptRateMax = 100;
    int32_t gpuMinSizePixels = 0;
    std::string fullScreenExitMessage;
};

} // namespace coreplayer
