#include "player/core/legacy/LegacyClassRegistry.h"

#include "base/text/strings/CStringUtils.h"

#include <cctype>
#include <iterator>

namespace coreplayer {

namespace {

constexpr const char* kClipProperties[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes",
    "_alpha", "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget",
    "_url", "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

} // namespace

void LegacyClassRegistry::registerClass(std::string_view name, LegacyObject* constructor)
{
    auto existing = m_classes.find(std::string(name));
    if (existing != m_classes.end()) {
        m_names.erase(existing->second);
        m_classes.erase(existing);
    }
    if (!constructor)
        return;
    m_classes.emplace(std::string(name), constructor);
    m_names[constructor] = std::string(name);
}

LegacyObject* LegacyClassRegistry::find(std::string_view name, bool caseSensitive) const
{
    auto exact = m_classes.find(std::string(name));
    if (exact != m_classes.end())
        return exact->second;
    if (caseSensitive)
        return nullptr;
    for (const auto& [registered, constructor] : m_classes)
        if (base::equalsNoCaseASCII(registered, name))
            return constructor;
    return nullptr;
}

std::string LegacyClassRegistry::registrationName(const LegacyObject* constructor) const
{
    auto it = m_names.find(constructor);
    return it == m_names.end() ? std::string() : it->second;
}

const char* clipPropertyName(int index)
{
    return index >= 0 && size_t(index) < std::size(kClipProperties) ? kClipProperties[index] : nullptr;
}

} // namespace coreplayer
