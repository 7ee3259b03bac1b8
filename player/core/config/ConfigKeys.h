#pragma once
// The key tables of the three configuration files and the matching of a key
// line against them. A key name matches when it is a case-insensitive prefix
// of the line; of several matching names the longest wins, so
// "PolicyFileLogAppend=1" is never read as "PolicyFileLog".

#include "player/core/config/ConfigScanner.h"
#include "player/core/config/GlobalsSettings.h"

#include <span>

namespace KKgc { class GCHeapConfig; }

namespace coreplayer {

enum class ConfigFile { User, Admin, Oem };

struct ConfigContext {
    GlobalsSettings& settings;
    // The page heap's configuration, or null when there is no heap.
    KKgc::GCHeapConfig* heapConfig = nullptr;
    // Set by a host that forces trace output / fixes the trace file's name.
    bool hostForcesTrace = false;
    bool hostFixedTraceName = false;
};

struct ConfigKey {
    const char* name;
    void (*apply)(ConfigContext&, ConfigValue);
};

std::span<const ConfigKey> configKeys(ConfigFile file);

// The entry whose name is the longest case-insensitive prefix of the text at
// 'line' (not reading at or beyond 'end'), or null.
const ConfigKey* matchConfigKey(std::span<const ConfigKey> table, const char* line, const char* end);

// Applies one key line; a line that matches no key is ignored. Returns
// whether a key matched.
bool parseConfigKey(ConfigFile file, ConfigContext& context, const char* line, const char* end);

// Scans a whole decoded text and applies every key line.
void applyConfigText(ConfigFile file, ConfigContext& context, const char* text, size_t length);

// The settings-host domain suffixes of the build (none: SettingsHost is then
// never accepted and the settings-page addresses stay empty).
std::span<const std::string_view> settingsDomainSuffixes();
// Only ASCII letters, digits, '-' and '.', ending in one of those suffixes
// with at least one byte before it.
bool isAcceptedSettingsHost(std::string_view host);

} // namespace coreplayer
