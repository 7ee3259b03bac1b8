// Color on the typed layer: a ColorTransform set as a tint or as a
// brightness, interpolations between colours and transforms, and the
// reading of a tint from the attributes of an XML element.

#include "scriptblocks/lab/classes/Color.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ColorTransformIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

// The eight fields of a ColorTransform, in their order.
const std::array<const Literal*, 8> kFields = {&called::redMultiplier, &called::greenMultiplier, &called::blueMultiplier, &called::alphaMultiplier,
    &called::redOffset, &called::greenOffset, &called::blueOffset, &called::alphaOffset};

// A null object is passed on as a null atom and not dereferenced, so the property read deals with
// it. static_interpolateTransform relies on this, as it hands over its transforms unchecked.
double get(Env env, OxmObject* self, const Literal& field) { return script::toNumber(env, script::getProperty(env, atomOrNull(self), field)); }

void set(Env env, OxmObject* self, const Literal& field, double value)
{
    script::setProperty(env, self->atom(), field, script::toAtom(env, value));
}

// Gives the three colour channels one shared multiplier and an offset each. Both alpha fields are
// left alone, so a tint or a brightness keeps the transparency set before.
void setColours(Env env, OxmObject* self, double multiplier, double red, double green, double blue)
{
    set(env, self, called::redMultiplier, multiplier);
    set(env, self, called::greenMultiplier, multiplier);
    set(env, self, called::blueMultiplier, multiplier);
    set(env, self, called::redOffset, red);
    set(env, self, called::greenOffset, green);
    set(env, self, called::blueOffset, blue);
}

} // namespace

void ColorBodies::instanceInit(Env env, OxmObject* self, double redMultiplier, double greenMultiplier, double blueMultiplier,
    double alphaMultiplier, double redOffset, double greenOffset, double blueOffset, double alphaOffset)
{
    // The arguments go on in the order the ColorTransform constructor takes them. The stored tint
    // colour and multiplier are not worked out from them.
    coreplayer::eventbodies::constructBase(env, self, {script::toAtom(env, redMultiplier), script::toAtom(env, greenMultiplier), script::toAtom(env, blueMultiplier), script::toAtom(env, alphaMultiplier), script::toAtom(env, redOffset), script::toAtom(env, greenOffset), script::toAtom(env, blueOffset), script::toAtom(env, alphaOffset)});
}

double ColorBodies::get_brightness(Env env, OxmObject* self)
{
    // Only red is read, since set_brightness gives all three channels the same values. A nonzero
    // offset means brightened: multiplier 0.6 with offset 102 reads as 0.4. With offset 0, or NaN,
    // it is darkened: multiplier 0.7 reads as -0.3.
    const double offset = get(env, self, called::redOffset);
    return offset != 0 && !std::isnan(offset) ? 1 - get(env, self, called::redMultiplier) : get(env, self, called::redMultiplier) - 1;
}

void ColorBodies::set_brightness(Env env, OxmObject* self, double value)
{
    // Held to -1 (black) through 1 (white). At 0.5 the multiplier is 0.5 and each offset 127.5,
    // unrounded; at -0.5 the multiplier is the same but the offsets are 0. The stored tint is not
    // changed.
    const double v = value > 1 ? 1 : value < -1 ? -1
                                                : value;
    const double offset = v > 0 ? v * 255 : 0;
    setColours(env, self, 1 - std::fabs(v), offset, offset, offset);
}

void ColorBodies::setTint(Env env, OxmObject* self, uint32_t tintColor, double tintMultiplier)
{
    // The two inputs are kept because rounding the offsets loses detail, and because each tint
    // setter needs the other value to apply the tint again. For 0x804020 at 0.5 the multipliers
    // become 0.5 and the offsets 64, 32 and 16.
    ColorSlots::set__tintColor(self, tintColor);
    ColorSlots::set__tintMultiplier(self, tintMultiplier);
    setColours(env, self, 1 - tintMultiplier, MathNatives::round(((tintColor >> 16) & 0xff) * tintMultiplier),
        MathNatives::round(((tintColor >> 8) & 0xff) * tintMultiplier), MathNatives::round((tintColor & 0xff) * tintMultiplier));
}

uint32_t ColorBodies::get_tintColor(Env env, OxmObject* self)
{
    // This is the colour last stored by setTint, not one read back from the offsets;
    // deriveTintColor does that.
    return script::toUint32(env, script::toAtom(env, ColorSlots::get__tintColor(self)));
}

void ColorBodies::set_tintColor(Env env, OxmObject* self, uint32_t value)
{
    setTint(env, self, value, get_tintMultiplier(env, self));
}

uint32_t ColorBodies::deriveTintColor(Env env, OxmObject* self)
{
    // Undoes setTint's scaling: offsets 64, 32 and 16 at multiplier 0.5 are doubled to give
    // 0x804020. With a multiplier of 0 the products are infinite or NaN, which the conversion to
    // uint32 turns into 0.
    const double q = 1 / ColorSlots::get__tintMultiplier(self);
    auto channel = [&](const Literal& offset) {
        return script::toUint32(env, script::toAtom(env, MathNatives::round(get(env, self, offset) * q)));
    };
    return channel(called::redOffset) << 16 | channel(called::greenOffset) << 8 | channel(called::blueOffset);
}

double ColorBodies::get_tintMultiplier(Env, OxmObject* self) { return ColorSlots::get__tintMultiplier(self); }

// Goes through setTint so that the transform's fields change along with the stored multiplier.
void ColorBodies::set_tintMultiplier(Env env, OxmObject* self, double value) { setTint(env, self, get_tintColor(env, self), value); }

OxmObject* ColorBodies::parseXML(Env env, OxmObject* self, OxmObject* xml)
{
    if (!xml)
        return self;
    Atom elements = script::callProperty(env, xml->atom(), called::elements, {::lab::script::textAtom(env, "*")});
    Atom first = ::lab::script::getIndexed(env, elements, 0u);
    // With no XML, or no child element in it, the colour is returned unchanged. Of several child
    // elements only the first is read.
    if (isNullOrUndefinedAtom(first))
        return self;
    Atom attributes = script::callProperty(env, first, called::attributes);
    const uint32_t count = script::toUint32(env, script::callProperty(env, attributes, called::length));
    // Attributes apply in list order. Where two write the same fields, as brightness and tintColor
    // do, the later one wins.
    for (uint32_t i = 0; i < count; ++i) {
        Atom attribute = ::lab::script::getIndexed(env, attributes, i);
        String* name = script::toString(env, script::callProperty(env, attribute, called::localName));
        const double value = script::toNumber(env, attribute);
        if (::lab::script::utf8(name) == "tintColor") {
            // Converting a negative, too large or NaN double to uint32_t is undefined in C++, so
            // the range is tested first. Text that is no number, such as "#FF0000", gives NaN and
            // so the colour 0.
            const bool whole = value >= 0 && value <= 4294967295.0 && value == std::floor(value);
            set_tintColor(env, self, whole ? uint32_t(value) : 0);
        } else {
            ::lab::script::setNamed(env, self->atom(), name, script::toAtom(env, value));
        }
    }
    return self;
}

OxmObject* ColorBodies::static_fromXML(Env env, ClassClosure* self, OxmObject* xml)
{
    // Constructed without arguments, so null XML yields the class's default colour.
    OxmObject* colour = atomPointer<OxmObject>(script::construct(env, self->atom()));
    return parseXML(env, colour, xml);
}

OxmObject* ColorBodies::static_interpolateTransform(Env env, ClassClosure*, OxmObject* fromTransform, OxmObject* toTransform,
    double progress)
{
    Atom values[8];
    // Progress 0 gives the first transform and 1 the second; a multiplier going from 1 to 0 is
    // 0.75 at 0.25. Progress is not clamped, so values outside that range extrapolate.
    for (size_t i = 0; i < kFields.size(); ++i)
        values[i] = script::toAtom(env, get(env, toTransform, *kFields[i]) * progress + get(env, fromTransform, *kFields[i]) * (1 - progress));
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom cls = toplevel->playerClass(player::classes::ColorTransform::id)->atom();
    // The result is a new plain ColorTransform, not a Color, so it carries no stored tint. The
    // values must stay in the order of kFields, which is also the constructor's.
    return atomPointer<OxmObject>(script::construct(env, cls, {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]}));
}

uint32_t ColorBodies::static_interpolateColor(Env env, ClassClosure*, uint32_t fromColor, uint32_t toColor, double progress)
{
    const double q = 1 - progress;
    uint32_t result = 0;
    // Mixes each byte by itself, the top one included, and cuts off the fraction: 0 to 255 at 0.5
    // gives 127. Progress has to lie within 0 to 1, so that each mixed byte stays within 0 to 255
    // and does not reach into its neighbours when shifted.
    for (int shift : {24, 16, 8, 0}) {
        const double mixed = double((toColor >> shift) & 0xff) * progress + double((fromColor >> shift) & 0xff) * q;
        result |= uint32_t(script::toInt32(env, script::toAtom(env, mixed))) << shift;
    }
    return result;
}

} // namespace qorex::scriptblocks::lab
