#pragma once
// The native classes of the zolvo.filters script classes. Each filter
// object embeds its effect by value; every property native reads or writes
// a field of that effect with the clamps of the effect parameters. The
// shadow kinds share their natives through ShadowFilterObject, the two
// gradient kinds through GradientFilterObject.

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {


class BitmapFilterObject : public OxmObject {
public:
    BitmapFilterObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    // The embedded effect; none for BitmapFilter itself.
    virtual render::FilterEffect* effect() { return nullptr; }
    // The filter's id in the movie format; -1 without an effect.
    int32_t movieFilterId() { return effect() ? int32_t(effect()->filterId()) : -1; }
    // Made ready to be cloned into a display node; answers the object.
    virtual BitmapFilterObject* prepare() { return this; }
    // Takes every parameter of 'from' when it is an effect of this object's
    // kind (a node's effect turned back into a script object); true then.
    bool assignEffect(const render::FilterEffect& from);

protected:
    virtual void copyEffect(const render::FilterEffect& from) { (void)from; }
};

// A filter object whose effect is its own member of one kind.
template<class Effect> class OwnEffectFilterObject : public BitmapFilterObject {
public:
    using BitmapFilterObject::BitmapFilterObject;
    render::FilterEffect* effect() override { return &m_effect; }

protected:
    Effect m_effect;
};

class ShadowFilterObject : public BitmapFilterObject {
public:
    using BitmapFilterObject::BitmapFilterObject;
    render::FilterEffect* effect() override { return &shadow(); }
    virtual render::ShadowEffectBase& shadow() = 0;
    void copyEffect(const render::FilterEffect& from) override;

    double get_distance();
    void set_distance(double value);
    // Degrees in, radians stored.
    double get_angle();
    void set_angle(double value);
    uint32_t get_color();
    void set_color(uint32_t value);
    double get_alpha();
    void set_alpha(double value);
    double get_blurX();
    void set_blurX(double value);
    double get_blurY();
    void set_blurY(double value);
    int32_t get_quality();
    void set_quality(int32_t value);
    double get_strength();
    void set_strength(double value);
    bool get_inner();
    void set_inner(bool value);
    bool get_knockout();
    void set_knockout(bool value);
    bool get_hideObject();
    void set_hideObject(bool value);
    // "inner", "outer" or "full"; null raises ArgumentError 2007.
    String* get_type();
    void set_type(String* value);
    uint32_t get_highlightColor() { return get_color(); }
    void set_highlightColor(uint32_t value) { set_color(value); }
    double get_highlightAlpha() { return get_alpha(); }
    void set_highlightAlpha(double value) { set_alpha(value); }
    uint32_t get_shadowColor();
    void set_shadowColor(uint32_t value);
    double get_shadowAlpha();
    void set_shadowAlpha(double value);
};

class DropShadowFilterObject final : public ShadowFilterObject {
public:
    using ShadowFilterObject::ShadowFilterObject;
    render::ShadowEffectBase& shadow() override { return m_effect; }

private:
    render::DropShadowEffect m_effect;
};

class GlowFilterObject final : public ShadowFilterObject {
public:
    using ShadowFilterObject::ShadowFilterObject;
    render::ShadowEffectBase& shadow() override { return m_effect; }

private:
    render::GlowEffect m_effect;
};

class BevelFilterObject final : public ShadowFilterObject {
public:
    using ShadowFilterObject::ShadowFilterObject;
    render::ShadowEffectBase& shadow() override { return m_effect; }

private:
    render::BevelEffect m_effect;
};

// The stop arrays of the gradient kinds: 'colors' sets the stop count,
// 'alphas' and 'ratios' work within it (ratios can only lower it); each
// setter rebuilds the ramp. A conversion that raises stops the setter.
class GradientFilterObject : public ShadowFilterObject {
public:
    GradientFilterObject(DispatchTable* ivtable, OxmObject* delegate, bool isBevel)
        : ShadowFilterObject(ivtable, delegate), m_effect(isBevel)
    {
    }
    render::ShadowEffectBase& shadow() override { return m_effect; }
    render::GradientEffect& gradient() { return m_effect; }
    void copyEffect(const render::FilterEffect& from) override;

    OxmObject* get_colors();
    void set_colors(OxmObject* value);
    OxmObject* get_alphas();
    void set_alphas(OxmObject* value);
    OxmObject* get_ratios();
    void set_ratios(OxmObject* value);

private:
    render::GradientEffect m_effect;
};

class GradientGlowFilterObject final : public GradientFilterObject {
public:
    GradientGlowFilterObject(DispatchTable* ivtable, OxmObject* delegate)
        : GradientFilterObject(ivtable, delegate, false)
    {
    }
};

class GradientBevelFilterObject final : public GradientFilterObject {
public:
    GradientBevelFilterObject(DispatchTable* ivtable, OxmObject* delegate)
        : GradientFilterObject(ivtable, delegate, true)
    {
    }
};

class BlurFilterObject final : public OwnEffectFilterObject<render::BlurEffect> {
public:
    using OwnEffectFilterObject::OwnEffectFilterObject;
    void copyEffect(const render::FilterEffect& from) override;

    double get_blurX() { return m_effect.params().blurX; }
    void set_blurX(double value);
    double get_blurY() { return m_effect.params().blurY; }
    void set_blurY(double value);
    int32_t get_quality() { return m_effect.params().quality; }
    void set_quality(int32_t value);
};

// The 20 values, classified again after every change.
class ColorMatrixFilterObject final : public OwnEffectFilterObject<render::ColorMatrixEffect> {
public:
    using OwnEffectFilterObject::OwnEffectFilterObject;
    void copyEffect(const render::FilterEffect& from) override;

    OxmObject* get_matrix();
    // Ignored while a copy is running (element conversions run script code).
    void set_matrix(OxmObject* value);

private:
    bool m_copying = false;
};

class ConvolutionFilterObject final : public OwnEffectFilterObject<render::ConvolutionEffect> {
public:
    using OwnEffectFilterObject::OwnEffectFilterObject;
    void copyEffect(const render::FilterEffect& from) override;

    OxmObject* get_matrix();
    // matrixX * matrixY values; ignored while a copy is running.
    void set_matrix(OxmObject* value);
    double get_matrixX() { return m_effect.matrixX(); }
    // Truncated, limited to 0..15, the storage resized; ignored while a
    // matrix copy is running.
    void set_matrixX(double value);
    double get_matrixY() { return m_effect.matrixY(); }
    void set_matrixY(double value);
    double get_divisor() { return m_effect.divisor; }
    void set_divisor(double value) { m_effect.divisor = float(value); }
    double get_bias() { return m_effect.bias; }
    void set_bias(double value) { m_effect.bias = float(value); }
    bool get_preserveAlpha() { return m_effect.preserveAlpha; }
    void set_preserveAlpha(bool value) { m_effect.preserveAlpha = value; }
    bool get_clamp() { return m_effect.clamp; }
    void set_clamp(bool value) { m_effect.clamp = value; }
    uint32_t get_color();
    void set_color(uint32_t value);
    double get_alpha();
    void set_alpha(double value);

private:
    bool m_copying = false;
};

#define QX_FILTER_CLASS(Name)                                                                                          \
    class Name##Class final : public ClassClosure {                                                                    \
    public:                                                                                                            \
        using ClassClosure::ClassClosure;                                                                              \
    };
QX_FILTER_CLASS(BitmapFilter)
QX_FILTER_CLASS(BlurFilter)
QX_FILTER_CLASS(DropShadowFilter)
QX_FILTER_CLASS(GlowFilter)
QX_FILTER_CLASS(BevelFilter)
QX_FILTER_CLASS(GradientGlowFilter)
QX_FILTER_CLASS(GradientBevelFilter)
QX_FILTER_CLASS(ColorMatrixFilter)
QX_FILTER_CLASS(ConvolutionFilter)
#undef QX_FILTER_CLASS

} // namespace qorex
