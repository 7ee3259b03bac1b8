/*
 * Parses a bundle's Info.plist into one dictionary and answers configuration queries from it.
 * Loading resets the dictionary and the cached render mode before it parses, so after a failed
 * load the queries see no keys and give their defaults. The typed getters look a key up on each
 * call and pass what they find through the static conversions, which accept a value of any kind.
 * Only the render mode is kept between calls, so an override of it has to follow the load.
 */
#include "shell/app/CTAppDescriptor.h"

#include "base/commandline/ToolOptions.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace shell {

namespace {

using Kind = PropertyValue::Kind;

const char* skipBlanks(const char* at)
{
    // The test for the terminator comes first because strchr also finds the terminating zero,
    // which would carry the scan past the end.
    while (*at && std::strchr(" \t\r\n", *at))
        ++at;
    return at;
}

int32_t clamp32(long double value)
{
    // NaN fails both range tests below, and converting it or an out-of-range value to int32_t is
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value >= INT32_MAX)
        return INT32_MAX;
    if (value <= INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

std::string lastComponent(const std::string& path)
{
    std::string trimmed = path;
    // Trailing slashes go first, so "/apps/Foo.app/" gives "Foo.app" and not an empty name.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

bool CTAppDescriptor::boolValue(const PropertyValue& value)
{
    switch (value.kind) {
    case Kind::Boolean:
        return value.boolean;
    case Kind::Integer:
        return value.integer != 0;
    case Kind::Real:
        return value.real != 0;
    case Kind::String: {
        const char* at = skipBlanks(value.text.c_str());
        if (*at == '+' || *at == '-')
            ++at;
        // "-007" is true through its 7, while "000" ends at the terminator and "0.5" stops at the
        // point, so both are false.
        while (*at == '0')
            ++at;
        return *at && std::strchr("YyTt123456789", *at);
    }
    default:
        return false;
    }
}

int32_t CTAppDescriptor::intValue(const PropertyValue& value)
{
    switch (value.kind) {
    case Kind::Boolean:
        return value.boolean ? 1 : 0;
    case Kind::Integer:
        return clamp32(value.integer);
    case Kind::Real:
        return clamp32(std::trunc(value.real));
    case Kind::String: {
        const char* at = skipBlanks(value.text.c_str());
        bool negative = *at == '-';
        if (*at == '+' || *at == '-')
            ++at;
        long double total = 0;
        // The cap keeps a long run of digits finite and still lies far outside 32 bits, so
        // "99999999999" ends as INT32_MAX; "-12px" stops at the p and gives -12.
        for (; *at >= '0' && *at <= '9'; ++at)
            total = std::min<long double>(total * 10 + (*at - '0'), 1e12L);
        return clamp32(negative ? -total : total);
    }
    default:
        return 0;
    }
}

bool CTAppDescriptor::deviceListMatches(const std::string& list, const std::string& machine)
{
    if (machine.empty())
        return false;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(at, end - at);
        at = end + 1;
        // An empty entry, as two spaces in a row make, would be a prefix of every machine.
        if (entry.empty())
            continue;
        // "iPad1,1" does not match the machine "iPad1,10", but "iPhone3" matches "iPhone3,1".
        bool exact = entry.find(',') != std::string::npos;
        if (exact ? machine == entry : machine.compare(0, entry.size(), entry) == 0)
            return true;
    }
    return false;
}

bool CTAppDescriptor::loadText(std::string_view text, const std::string& bundlePath, const std::string& executableName,
    const DeviceIdentity& device, PropertyListError& error)
{
    m_bundlePath = bundlePath;
    m_executableName = executableName;
    m_device = device;
    m_renderMode.reset();
    m_info = PropertyValue();
    m_info.kind = Kind::Dictionary;
    error = PropertyListError();
    // Empty text stands for an absent plist and succeeds with no keys.
    if (text.empty())
        return true;
    PropertyValue parsed;
    if (!parsePropertyList(text, parsed, error))
        return false;
    if (parsed.kind != Kind::Dictionary) {
        error.line = 0;
        error.message = "Info.plist holds no dictionary";
        return false;
    }
    m_info = std::move(parsed);
    return true;
}

bool CTAppDescriptor::load(const std::string& bundlePath, const std::string& executableName, const DeviceIdentity& device,
    PropertyListError& error)
{
    const std::string path = bundlePath + "/" + kInfoPlistName;
    struct stat status;
    // Only a missing file counts as absent; after any other stat failure the read below is still
    // tried and supplies the reason.
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return loadText({}, bundlePath, executableName, device, error);
    std::string reason;
    const std::optional<std::string> text = qorex::tools::readFileBytes(path, reason);
    if (!text) {
        error = PropertyListError { 0, "cannot read: " + reason };
        return false;
    }
    // An existing but empty file is refused here, since loadText would take it for an absent one.
    if (text->empty()) {
        error = PropertyListError { 1, "unexpected end of the text" };
        return false;
    }
    return loadText(*text, bundlePath, executableName, device, error);
}

std::optional<std::string> CTAppDescriptor::stringIfPresent(const char* key) const
{
    // A value of another kind counts as absent, so the caller's default applies.
    const PropertyValue* value = m_info.find(key);
    if (!value || value->kind != Kind::String)
        return std::nullopt;
    return value->text;
}

std::string CTAppDescriptor::stringOr(const char* key, const char* fallback) const
{
    return stringIfPresent(key).value_or(fallback);
}

bool CTAppDescriptor::boolOr(const char* key, bool fallback) const
{
    // The fallback serves only an absent key: an array under a key whose default is true still
    // gives false.
    const PropertyValue* value = m_info.find(key);
    return value ? boolValue(*value) : fallback;
}

int32_t CTAppDescriptor::intOr(const char* key, int32_t fallback) const
{
    // Text without leading digits gives 0, not the fallback.
    const PropertyValue* value = m_info.find(key);
    return value ? intValue(*value) : fallback;
}

bool CTAppDescriptor::aspectIs(const char* word) const
{
    return stringIfPresent("CTAspectRatio") == std::optional<std::string>(word);
}

std::string CTAppDescriptor::initialWindowContent() const
{
    if (std::optional<std::string> content = stringIfPresent("CTInitialWindowContent"))
        return *content;
    // For "/apps/Foo.app" and the executable "Foo" this is "Foo.app/Foo.qvx".
    return lastComponent(m_bundlePath) + "/" + m_executableName + ".qvx";
}

const std::string& CTAppDescriptor::renderMode() const
{
    // A mode set by the override fills the cache, so the device list is not consulted for it.
    if (!m_renderMode) {
        m_renderMode = stringOr("renderMode", "auto");
        if (*m_renderMode != "cpu") {
            std::optional<std::string> devices = forceRenderModeCPUDevices();
            if (devices && deviceListMatches(*devices, m_device.machine))
                m_renderMode = "cpu";
        }
    }
    return *m_renderMode;
}

std::optional<std::vector<std::string>> CTAppDescriptor::extensions() const
{
    // An empty array gives an empty list, distinct from the nullopt of an absent key or another
    // kind.
    const PropertyValue* value = m_info.find("Extensions");
    if (!value || value->kind != Kind::Array)
        return std::nullopt;
    std::vector<std::string> names;
    for (const PropertyValue& item : value->items)
        if (item.kind == Kind::String)
            names.push_back(item.text);
    return names;
}

} // namespace shell
