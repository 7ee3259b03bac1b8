// zolvo.geom.ColorTransform: per channel, value · multiplier + offset.

#include "scriptblocks/player/classes/ColorTransform.h"

#include "player/geom/script/ScriptGeometry.h"

#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::scriptblocks::player {

namespace {

using S = ColorTransformSlots;

// Multipliers red, green, blue, alpha, then the offsets in the same order.
struct Terms {
    // The index is the channel, so m[i] and o[i] belong together and concat can treat the four
    // channels in one loop.
    double m[4];
    double o[4];
};

// Takes a snapshot of the slots, so later writes to the object do not change the values being
// computed with.
Terms read(OxmObject* t)
{
    return {{S::get_redMultiplier(t), S::get_greenMultiplier(t), S::get_blueMultiplier(t), S::get_alphaMultiplier(t)},
            {S::get_redOffset(t), S::get_greenOffset(t), S::get_blueOffset(t), S::get_alphaOffset(t)}};
}

void write(OxmObject* t, const Terms& v)
{
    S::set_redMultiplier(t, v.m[0]);
    S::set_greenMultiplier(t, v.m[1]);
    S::set_blueMultiplier(t, v.m[2]);
    S::set_alphaMultiplier(t, v.m[3]);
    S::set_redOffset(t, v.o[0]);
    S::set_greenOffset(t, v.o[1]);
    S::set_blueOffset(t, v.o[2]);
    S::set_alphaOffset(t, v.o[3]);
}

} // namespace

void ColorTransformBodies::instanceInit(script::Env env, ColorTransformObject* self, double redMultiplier,
                                        double greenMultiplier, double blueMultiplier, double alphaMultiplier,
                                        double redOffset, double greenOffset, double blueOffset, double alphaOffset)
{
    geom::constructObject(env, self);
    write(self, {{redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier},
                 {redOffset, greenOffset, blueOffset, alphaOffset}});
}

// The offsets are not masked: a red offset of 300 reaches bit 24.
uint32_t ColorTransformBodies::get_color(script::Env, ColorTransformObject* self)
{
    // Going through a signed conversion keeps negative offsets as two's complement: a blue offset
    // of -1 becomes 0xffffffff and sets every bit of the result.
    auto toInt32 = [](double v) { return uint32_t(OxmCore::doubleToInt32(v)); };
    // Offsets 255, 128, 0 give 0xff8000. The multipliers play no part.
    return toInt32(S::get_redOffset(self)) << 16 | toInt32(S::get_greenOffset(self)) << 8 |
           toInt32(S::get_blueOffset(self));
}

// The colour multipliers become 0; both alpha terms stay.
void ColorTransformBodies::set_color(script::Env, ColorTransformObject* self, uint32_t newColor)
{
    // With a multiplier of 0 a channel's result is its offset alone, so any input takes on the new
    // colour.
    S::set_redMultiplier(self, 0);
    S::set_greenMultiplier(self, 0);
    S::set_blueMultiplier(self, 0);
    // 0x336699 is split into the offsets 51, 102 and 153.
    S::set_redOffset(self, double((newColor >> 16) & 0xff));
    S::set_greenOffset(self, double((newColor >> 8) & 0xff));
    S::set_blueOffset(self, double(newColor & 0xff));
}

// 'second' applied first, then this one.
void ColorTransformBodies::concat(script::Env env, ColorTransformObject* self, ColorTransformObject* second)
{
    // Both operands are read before anything is written, so an object can be concatenated with
    // itself.
    Terms s = read(geom::require(env, second));
    Terms t = read(self);
    for (int i = 0; i < 4; ++i) {
        // The offset comes first because it needs the multiplier from before the next line changes
        // it. With this one at 0.5 and +10 and 'second' at 2 and +20, the result is multiplier 1
        // and offset 20: an input of 100 becomes 220, then 120.
        t.o[i] = t.o[i] + t.m[i] * s.o[i];
        t.m[i] = t.m[i] * s.m[i];
    }
    write(self, t);
}

String* ColorTransformBodies::toString(script::Env env, ColorTransformObject* self)
{
    Terms t = read(self);
    // The labels bring their own separators and the opening bracket.
    return geom::formatFields(env, {{"(redMultiplier=", t.m[0]}, {", greenMultiplier=", t.m[1]},
                                    {", blueMultiplier=", t.m[2]}, {", alphaMultiplier=", t.m[3]},
                                    {", redOffset=", t.o[0]}, {", greenOffset=", t.o[1]},
                                    {", blueOffset=", t.o[2]}, {", alphaOffset=", t.o[3]}});
}

} // namespace qorex::scriptblocks::player
