#pragma once
// The native classes of the two zolvo.filters classes that take player
// objects: DisplacementMapFilter (a BitmapData map) and ShaderFilter (a
// Shader). Like the other filter objects each embeds its effect by value.

#include "gc/barriers/RCPtr.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "player/filters/script/FilterObjects.h"

namespace coreplayer {

class FilterShader;

class DisplacementMapFilterObject final : public qorex::BitmapFilterObject {
public:
    using BitmapFilterObject::BitmapFilterObject;
    render::FilterEffect* effect() override { return &m_effect; }
    void copyEffect(const render::FilterEffect& from) override;

    // A new BitmapData over the map's bitmap; null without a map.
    BitmapDataObject* get_mapBitmap();
    // null: ArgumentError 2007; a BitmapData without pixels: 2015. The map
    // is measured again when next needed.
    void set_mapBitmap(BitmapDataObject* value);
    // A new Point; the setter truncates x and y (null: 2007).
    qorex::OxmObject* get_mapPoint();
    void set_mapPoint(qorex::OxmObject* value);
    uint32_t get_componentX() { return uint32_t(m_effect.componentX); }
    void set_componentX(uint32_t value);
    uint32_t get_componentY() { return uint32_t(m_effect.componentY); }
    void set_componentY(uint32_t value);
    double get_scaleX() { return m_effect.scaleX; }
    void set_scaleX(double value);
    double get_scaleY() { return m_effect.scaleY; }
    void set_scaleY(double value);
    // "wrap", "clamp", "ignore" or "color" exactly; null: 2007, any other
    // string: ArgumentError 2008 naming "mode".
    qorex::String* get_mode();
    void set_mode(qorex::String* value);
    uint32_t get_color();
    void set_color(uint32_t value);
    double get_alpha();
    void set_alpha(double value);

private:
    render::DisplacementMapEffect m_effect;
};

// The shader is held until the object dies; its program is asked for only
// when a display object takes the filter (prepare). The extensions are
// kept in the effect.
class ShaderFilterObject final : public qorex::BitmapFilterObject {
public:
    ShaderFilterObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    render::FilterEffect* effect() override { return &m_effect; }
    // ArgumentError 2171 without a shader or when its data holds no byte
    // code; 2004 when no program is made from it.
    BitmapFilterObject* prepare() override;

    // The stored Shader (null when none).
    qorex::Atom get_shader();
    // null: ArgumentError 2007; not a Shader: TypeError 1034; a Shader
    // without byte code: ArgumentError 2171.
    void set_shader(qorex::Atom value);
    // Rectangle(left, top, right - left, bottom - top) of the extensions.
    qorex::OxmObject* get__extendBy();
    // null: all four 0; else the rectangle's rounded edges, RangeError 2006
    // for a negative one.
    void set__extendBy(qorex::OxmObject* value);

protected:
    // A node's shader effect: its program and extensions (the Shader is
    // set through the setter before).
    void copyEffect(const render::FilterEffect& from) override;

private:
    FilterShader* filterShader() const;

    render::ShaderEffect m_effect;
    KKgc::RCPtr<qorex::OxmObject> m_shader;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::DisplacementMapFilterObject;
using coreplayer::ShaderFilterObject;

#define QX_PLAYER_FILTER_CLASS(Name)                                                                                   \
    class Name##Class final : public ClassClosure {                                                                    \
    public:                                                                                                            \
        using ClassClosure::ClassClosure;                                                                              \
    };
QX_PLAYER_FILTER_CLASS(DisplacementMapFilter)
QX_PLAYER_FILTER_CLASS(ShaderFilter)
#undef QX_PLAYER_FILTER_CLASS
} // namespace qorex
