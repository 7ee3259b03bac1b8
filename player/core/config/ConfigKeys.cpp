#include "player/core/config/ConfigKeys.h"

#include <cstring>

namespace coreplayer {

std::span<const ConfigKey> userConfigKeys();
std::span<const ConfigKey> adminConfigKeys();
std::span<const ConfigKey> oemConfigKeys();

std::span<const ConfigKey> configKeys(ConfigFile file)
{
    switch (file) {
    case ConfigFile::User:
        return userConfigKeys();
    case ConfigFile::Admin:
        return adminConfigKeys();
    case ConfigFile::Oem:
        return oemConfigKeys();
    }
    return {};
}

const ConfigKey* matchConfigKey(std::span<const ConfigKey> table, const char* line, const char* end)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    const ConfigKey* best = nullptr;
    size_t bestLength = 0;
    size_t available = size_t(end - line);
    for (const ConfigKey& key : table) {
        size_t length = strlen(key.name);
        if (length <= bestLength || length > available)
            continue;
        size_t i = 0;
        while (i < length && lower(line[i]) == lower(key.name[i]))
            ++i;
        if (i == length) {
            best = &key;
            bestLength = length;
        }
    }
    return best;
}

bool parseConfigKey(ConfigFile file, ConfigContext& context, const char* line, const char* end)
{
    const ConfigKey* key = matchConfigKey(configKeys(file), line, end);
    if (!key)
        return false;
    key->apply(context, ConfigValue { line + strlen(key->name), end });
    return true;
}

void applyConfigText(ConfigFile file, ConfigContext& context, const char* text, size_t length)
{
    const char* end = text + length;
    scanConfigLines(text, length, [&](const char* line) { parseConfigKey(file, context, line, end); });
}

std::span<const std::string_view> settingsDomainSuffixes()
{
    // The maker's settings service is not part of this build.
    return {};
}

bool isAcceptedSettingsHost(std::string_view host)
{
    for (char c : host) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    for (std::string_view suffix : settingsDomainSuffixes()) {
        if (host.size() > suffix.size() && host.ends_with(suffix))
            return true;
    }
    return false;
}

} // namespace coreplayer
