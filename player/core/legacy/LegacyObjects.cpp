#include "player/core/legacy/LegacyObjects.h"

#include <cmath>
#include <cstdlib>

namespace coreplayer {

LegacyValue LegacyObject::get(std::string_view name) const
{
    auto it = m_members.find(std::string(name));
    return it == m_members.end() ? LegacyValue() : it->second;
}

void LegacyObject::set(std::string_view name, LegacyValue value)
{
    m_members[std::string(name)] = std::move(value);
}

bool LegacyObject::has(std::string_view name) const
{
    return m_members.count(std::string(name)) != 0;
}

LegacyObject* MinimalLegacyObjects::makeObject()
{
    auto object = std::make_unique<LegacyObject>();
    LegacyObject* raw = object.get();
    m_objects.insert(std::move(object));
    return raw;
}

LegacyObject* MinimalLegacyObjects::makeArray()
{
    auto object = std::make_unique<LegacyObject>(true);
    LegacyObject* raw = object.get();
    m_objects.insert(std::move(object));
    return raw;
}

LegacyValue MinimalLegacyObjects::getMember(const LegacyObject* object, std::string_view name)
{
    return object ? object->get(name) : LegacyValue();
}

void MinimalLegacyObjects::setMember(LegacyObject* object, std::string_view name, LegacyValue value)
{
    if (object)
        object->set(intern(name), std::move(value));
}

std::string_view MinimalLegacyObjects::intern(std::string_view name)
{
    return *m_names.emplace(name).first;
}

bool MinimalLegacyObjects::toBoolean(const LegacyValue& value)
{
    if (auto* b = std::get_if<bool>(&value))
        return *b;
    if (auto* d = std::get_if<double>(&value))
        return *d != 0 && !std::isnan(*d);
    if (auto* s = std::get_if<std::string>(&value))
        return !s->empty();
    return std::holds_alternative<LegacyObject*>(value);
}

double MinimalLegacyObjects::toNumber(const LegacyValue& value)
{
    if (auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&value))
        return *d;
    if (auto* s = std::get_if<std::string>(&value)) {
        char* end = nullptr;
        double d = std::strtod(s->c_str(), &end);
        return (s->empty() || *end) ? NAN : d;
    }
    return NAN;
}

std::string MinimalLegacyObjects::toString(const LegacyValue& value)
{
    if (auto* b = std::get_if<bool>(&value))
        return *b ? "true" : "false";
    if (auto* d = std::get_if<double>(&value)) {
        if (std::isnan(*d))
            return "NaN";
        if (*d == std::floor(*d) && std::fabs(*d) < 1e15)
            return std::to_string(int64_t(*d));
        char text[32];
        snprintf(text, sizeof text, "%.15g", *d);
        return text;
    }
    if (auto* s = std::get_if<std::string>(&value))
        return *s;
    if (std::holds_alternative<LegacyObject*>(value))
        return "[object Object]";
    return "undefined";
}

} // namespace coreplayer
