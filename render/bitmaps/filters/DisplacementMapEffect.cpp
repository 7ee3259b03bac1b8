/*
 * Builds, copies and compares the parameters of a displacement effect and holds its counted
 * reference to the map. Every change of the map goes through setMapBitmap, from construction to
 * the destructor, which passes null to drop the last reference. Values derived while rendering are
 * stored beside the parameters but take no part in equality.
 */
#include "render/bitmaps/filters/DisplacementMapEffect.h"

#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/bitmaps/filters/FilterArguments.h"

#include <algorithm>

namespace render {

DisplacementMapEffect::DisplacementMapEffect(const FilterArguments& a)
{
    if (a.has(0))
        setMapBitmap(a.bitmap(0));
    if (a.has(1))
        a.point(1, mapPoint);
    if (a.has(2))
        componentX = a.integer(2);
    if (a.has(3))
        componentY = a.integer(3);
    if (a.has(4))
        scaleX = filterclamps::displacementScale(a.number(4));
    if (a.has(5))
        scaleY = filterclamps::displacementScale(a.number(5));
    if (a.has(6))
        mode = parseMode(a.text(6));
    // The colour argument sets full alpha, which the alpha argument then replaces, so the order of
    // these two steps matters.
    if (a.has(7))
        color = uint32_t(a.integer(7)) | 0xff000000u;
    if (a.has(8))
        color = filterclamps::withAlpha(color, a.number(8));
}

DisplacementMapEffect::~DisplacementMapEffect() { setMapBitmap(nullptr); }

void DisplacementMapEffect::setMapBitmap(DisplacementMapSource* map)
{
    // The new reference is taken before the old one is dropped, so setting the same map again
    // cannot release its last reference in between.
    if (map)
        map->addRef();
    if (m_map)
        m_map->release();
    m_map = map;
}

int32_t DisplacementMapEffect::parseMode(const std::string& text)
{
    if (text == "clamp")
        return 1;
    if (text == "color")
        return 3;
    if (text == "ignore")
        return 2;
    return 0;
}

const char* DisplacementMapEffect::modeName(int32_t mode)
{
    static const char* const kNames[] = { "wrap", "clamp", "ignore", "color" };
    return mode >= 0 && mode <= 3 ? kNames[mode] : "unknown";
}

std::unique_ptr<FilterEffect> DisplacementMapEffect::clone() const
{
    auto copy = std::make_unique<DisplacementMapEffect>();
    copy->setMapBitmap(m_map);
    copy->mapPoint = mapPoint;
    copy->componentX = componentX;
    copy->componentY = componentY;
    copy->scaleX = scaleX;
    copy->scaleY = scaleY;
    copy->mode = mode;
    copy->color = color;
    // The measured reach is copied but mapMeasured is not, so the copy starts unmeasured.
    copy->premultipliedColor = premultipliedColor;
    copy->maxOffsetX = maxOffsetX;
    copy->maxOffsetY = maxOffsetY;
    return copy;
}

bool DisplacementMapEffect::equals(const FilterEffect& other) const
{
    if (other.filterId() != FilterId::DisplacementMap)
        return false;
    const auto& o = static_cast<const DisplacementMapEffect&>(other);
    // Maps compare by identity, so two different source objects over one bitmap can match; two
    // absent maps match as well.
    const void* map = m_map ? m_map->identity() : nullptr;
    const void* otherMap = o.m_map ? o.m_map->identity() : nullptr;
    return map == otherMap && o.mapPoint == mapPoint && o.componentX == componentX && o.componentY == componentY
           && o.scaleX == scaleX && o.scaleY == scaleY && o.mode == mode && o.color == color;
}

} // namespace render
