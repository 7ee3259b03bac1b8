#include "text/classic/engine/BoundVariables.h"

#include "player/core/legacy/LegacyObjects.h"
#include "player/core/player/PlayerFacts.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

constexpr const char* kRootPath = "_level0";

}

void BoundVariables::add(const std::string& path, RichEdit* field)
{
    std::vector<RichEdit*>& fields = m_fields[path];
    fields.insert(fields.begin(), field);
}

void BoundVariables::remove(const std::string& path, const RichEdit* field)
{
    auto it = m_fields.find(path);
    if (it == m_fields.end())
        return;
    std::vector<RichEdit*>& fields = it->second;
    fields.erase(std::remove(fields.begin(), fields.end(), field), fields.end());
    if (fields.empty())
        m_fields.erase(it);
}

RichEdit* BoundVariables::registered(const std::string& path) const
{
    auto it = m_fields.find(path);
    return it == m_fields.end() ? nullptr : it->second.front();
}

std::vector<RichEdit*> BoundVariables::chain(const std::string& path) const
{
    auto it = m_fields.find(path);
    return it == m_fields.end() ? std::vector<RichEdit*>() : it->second;
}

LegacyObject* BoundVariables::holder(const std::string& path, std::string& name)
{
    const size_t colon = path.rfind(':');
    if (!m_player || colon == std::string::npos)
        return nullptr;
    name = path.substr(colon + 1);
    const std::string timeline = path.substr(0, colon);
    if (timeline == kRootPath)
        return rootVariablesOf(*m_player);
    LegacyObject*& object = m_timelines[timeline];
    if (!object)
        object = legacyOf(*m_player).makeObject();
    return object;
}

std::optional<std::string> BoundVariables::read(const std::string& path)
{
    std::string name;
    LegacyObject* object = holder(path, name);
    if (!object || !object->hasMember(name))
        return std::nullopt;
    LegacyObjects& legacy = legacyOf(*m_player);
    return legacy.toString(legacy.getMember(object, name));
}

void BoundVariables::write(const std::string& path, const std::string& value)
{
    std::string name;
    if (LegacyObject* object = holder(path, name))
        legacyOf(*m_player).setMember(object, name, value);
}

} // namespace coreplayer::text
