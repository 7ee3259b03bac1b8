// The keys of kk.cfg, the user's file (read only for a debugger or a host
// that forces trace output).

#include "gc/config/GCHeapConfig.h"
#include "player/core/config/CollectorConfigKeys.h"

namespace coreplayer {

namespace {

using C = ConfigContext&;
using V = ConfigValue;

bool isValidTraceFileName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

constexpr ConfigKey kUserKeys[] = {
    { "PolicyFileLog", [](C c, V v) { c.settings.policyFileLog = parseConfigBool(v); } },
    { "PolicyFileLogAppend", [](C c, V v) { c.settings.policyFileLogAppend = parseConfigBool(v); } },
    { "ErrorReportingEnable", [](C c, V v) { c.settings.errorReportingEnable = parseConfigBool(v); } },
    { "SecurityDialogReportingEnable", [](C c, V v) { c.settings.securityDialogReportingEnable = parseConfigBool(v); } },
    { "TraceOutputFileEnable", [](C c, V v) {
          if (!c.hostForcesTrace)
              c.settings.traceOutputFileEnable = parseConfigBool(v) ? 1 : 0;
      } },
    { "TraceOutputFileName", [](C c, V v) {
          std::string name = parseConfigString(v);
          if (!c.hostFixedTraceName && isValidTraceFileName(name))
              c.settings.traceOutputFileName = std::move(name);
      } },
    { "TraceOutputBuffered", [](C c, V v) { c.settings.traceOutputBuffered = parseConfigBool(v); } },
    { "MaxWarnings", [](C c, V v) { c.settings.maxWarnings = parseConfigInt(v); } },
    { "TV3Trace", [](C c, V v) { c.settings.vmTraceLevel = parseConfigInt(v); } },
    { "GCStats", [](C c, V v) {
          c.settings.gcStats = parseConfigBool(v);
          if (c.heapConfig)
              c.heapConfig->memStats = c.settings.gcStats;
      } },
    { "TV3Sampling", [](C c, V v) { c.settings.samplingAllowed = parseConfigBool(v); } },
    { "TV3AutoStartSampling", [](C c, V v) { c.settings.autoStartSampling = parseConfigBool(v); } },
    { "TV3AllocationTracking", [](C c, V v) { c.settings.allocationTracking = parseConfigBool(v); } },
    { "EnableIncrementalValidation", applyIncrementalValidation },
    { "DisableIncrementalGC", applyDisableIncrementalGC },
    { "DisableDRC", applyDisableDRC },
    { "GCOption", applyGCOption },
    { "EnableLeakFile", [](C c, V v) { c.settings.enableLeakFile = parseConfigBool(v); } },
    { "UseBrokerProcess", [](C c, V v) { c.settings.useBrokerProcess = parseConfigInt(v); } },
    { "DisableMulticoreRenderer", [](C c, V v) { c.settings.disableMulticoreRenderer = parseConfigBool(v); } },
    { "PreloadQvx", [](C c, V v) {
          auto& list = c.settings.preloadList;
          list.insert(list.begin(), parseConfigString(v));
      } },
    { "SuppressDebuggerExceptionDialogs", [](C c, V v) { c.settings.suppressDebuggerExceptionDialogs = parseConfigBool(v); } },
    { "ZTEShowFontFallbackEnable", [](C c, V v) { c.settings.showFontFallback = parseConfigBool(v); } },
    { "ZTEShowFontFallbackColor", [](C c, V v) { c.settings.fontFallbackColor = uint32_t(parseConfigInt(v, 16)); } },
};

} // namespace

void applyIncrementalValidation(ConfigContext& c, ConfigValue v)
{
    c.settings.incrementalValidation = parseConfigBool(v);
}

void applyDisableIncrementalGC(ConfigContext& c, ConfigValue v)
{
    c.settings.incrementalGC = !parseConfigBool(v);
}

void applyDisableDRC(ConfigContext& c, ConfigValue v)
{
    c.settings.deferredRefCounting = !parseConfigBool(v);
}

void applyGCOption(ConfigContext& c, ConfigValue v)
{
    c.settings.gcOption = parseConfigString(v);
    bool badValue = false;
    if (c.heapConfig)
        c.heapConfig->parseOption(c.settings.gcOption, badValue);
}

std::span<const ConfigKey> userConfigKeys()
{
    return kUserKeys;
}

} // namespace coreplayer
