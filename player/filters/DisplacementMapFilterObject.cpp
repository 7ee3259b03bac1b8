#include "player/filters/PlayerFilterObjects.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/filters/BitmapMapSource.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/filters/FilterArguments.h"
#include "scriptblocks/player/classes/Point.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cmath>
#include <cstring>

namespace coreplayer {

using namespace qorex;

namespace {

PlayerToplevel* topOf(OxmObject* self) { return static_cast<PlayerToplevel*>(self->toplevel()); }

void requireValue(OxmObject* self, const void* value, const char* name)
{
    if (!value)
        topOf(self)->throwArgumentError(kNullParameter, self->core()->strings().newStringLatin1(name));
}

int32_t truncated(double value) { return OxmCore::doubleToInt32(std::trunc(value)); }

} // namespace

void DisplacementMapFilterObject::copyEffect(const render::FilterEffect& from)
{
    const auto& source = static_cast<const render::DisplacementMapEffect&>(from);
    m_effect.setMapBitmap(source.mapBitmap());
    m_effect.mapPoint = source.mapPoint;
    m_effect.componentX = source.componentX;
    m_effect.componentY = source.componentY;
    m_effect.scaleX = source.scaleX;
    m_effect.scaleY = source.scaleY;
    m_effect.mode = source.mode;
    m_effect.color = source.color;
    m_effect.mapMeasured = 0;
}

BitmapDataObject* DisplacementMapFilterObject::get_mapBitmap()
{
    auto* map = dynamic_cast<BitmapMapSource*>(m_effect.mapBitmap());
    if (!map)
        return nullptr;
    BitmapDataObject* made = BitmapDataObject::construct1x1(topOf(this));
    map->bitmap()->addRef(nullptr);
    made->attachBitmap(map->bitmap());
    return made;
}

void DisplacementMapFilterObject::set_mapBitmap(BitmapDataObject* value)
{
    requireValue(this, value, "mapBitmap");
    value->checkValid(false);
    BitmapMapSource* map = BitmapMapSource::create(value->bitmap());
    m_effect.setMapBitmap(map);
    map->release();
    m_effect.mapMeasured = 0;
}

OxmObject* DisplacementMapFilterObject::get_mapPoint()
{
    return newScriptPoint(topOf(this), m_effect.mapPoint.x, m_effect.mapPoint.y);
}

void DisplacementMapFilterObject::set_mapPoint(OxmObject* value)
{
    requireValue(this, value, "mapPoint");
    using S = scriptblocks::player::PointSlots;
    m_effect.mapPoint.x = truncated(S::get_x(value));
    m_effect.mapPoint.y = truncated(S::get_y(value));
}

void DisplacementMapFilterObject::set_componentX(uint32_t value)
{
    m_effect.componentX = int32_t(value);
    m_effect.mapMeasured = 0;
}

void DisplacementMapFilterObject::set_componentY(uint32_t value)
{
    m_effect.componentY = int32_t(value);
    m_effect.mapMeasured = 0;
}

void DisplacementMapFilterObject::set_scaleX(double value) { m_effect.scaleX = render::filterclamps::displacementScale(value); }

void DisplacementMapFilterObject::set_scaleY(double value) { m_effect.scaleY = render::filterclamps::displacementScale(value); }

String* DisplacementMapFilterObject::get_mode() { return core()->strings().internConstantString(render::DisplacementMapEffect::modeName(m_effect.mode)); }

void DisplacementMapFilterObject::set_mode(String* value)
{
    requireValue(this, value, "mode");
    StringUtf8Copy text(value);
    for (int32_t mode = 0; mode <= 3; ++mode) {
        const char* name = render::DisplacementMapEffect::modeName(mode);
        if (size_t(text.length()) == std::strlen(name) && std::memcmp(text.data(), name, std::strlen(name)) == 0) {
            m_effect.mode = mode;
            return;
        }
    }
    topOf(this)->throwArgumentError(kNotAcceptedValue, core()->strings().newStringLatin1("mode"));
}

uint32_t DisplacementMapFilterObject::get_color() { return render::filterclamps::rgbOf(m_effect.color); }

void DisplacementMapFilterObject::set_color(uint32_t value) { m_effect.color = render::filterclamps::withRgb(m_effect.color, int32_t(value)); }

double DisplacementMapFilterObject::get_alpha() { return render::filterclamps::alphaOf(m_effect.color); }

void DisplacementMapFilterObject::set_alpha(double value) { m_effect.color = render::filterclamps::withAlpha(m_effect.color, value); }

} // namespace coreplayer
