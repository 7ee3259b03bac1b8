/*
 * Answers the player's configuration questions from two sources: a preferences file parsed once
 * into a dictionary, and the descriptor's render mode. A missing, empty, malformed or
 * non-dictionary file leaves the defaults empty.
 */
#include "shell/app/CTPlayerConfiguration.h"

#include <fstream>
#include <iterator>

namespace shell {

UserDefaults UserDefaults::load(const std::string& sandboxRoot)
{
    UserDefaults defaults;
    std::ifstream in(sandboxRoot + "/Library/Preferences/defaults.plist", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PropertyValue parsed;
    PropertyListError error;
    if (!text.empty() && parsePropertyList(text, parsed, error) && parsed.kind == PropertyValue::Kind::Dictionary)
        defaults.m_values = std::move(parsed);
    return defaults;
}

bool UserDefaults::boolForKey(const char* key) const
{
    const PropertyValue* value = m_values.find(key);
    return value && CTAppDescriptor::boolValue(*value);
}

int32_t CTPlayerConfiguration::renderingEngineType() const
{
    // The comparison is case-sensitive, so "GPU" falls through to the software engine just as an
    // empty mode does.
    const std::string& mode = m_descriptor.renderMode();
    if (mode == "direct")
        return kDirectEngine;
    if (mode == "gpu")
        return kGPUEngine;
    return kSoftwareEngine;
}

} // namespace shell
