#pragma once
// What the administrator's settings allow the file references of the
// calling content, for both script engines.

#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;
struct GlobalsSettings;
class SecurityContext;

// Whether the settings refuse the calling code: local file reading is off,
// or 'disabled' is set and the caller's host is not one of 'enabled' (the
// exact host, in any letter case).
bool fileSettingsRefuse(const GlobalsSettings& settings, SecurityContext* context, bool disabled,
    const std::vector<std::string>& enabled);
// Uploads and browses follow the upload settings, except in application content.
bool uploadSettingsRefuse(CorePlayer& player, SecurityContext* context);
// Downloads and saves follow the download settings.
bool downloadSettingsRefuse(CorePlayer& player, SecurityContext* context);

} // namespace coreplayer
