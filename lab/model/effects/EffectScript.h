#pragma once
// What the effect clips share on the typed layer: display properties read
// and written by name, the tint they take, their own enter-frame listener,
// leaving the display list, and the main liquid's counters of live clips.

#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/liquid/LiquidScript.h"

#include <cstdint>

namespace lab::effects {

using qorex::Atom;
using qorex::script::Env;
using qorex::script::Literal;

// The display names the effects use most.
using ::lab::script::display::kAlpha;
using ::lab::script::display::kHeight;
using ::lab::script::display::kParent;
using ::lab::script::display::kRotation;
using ::lab::script::display::kScaleX;
using ::lab::script::display::kScaleY;
using ::lab::script::display::kWidth;
using ::lab::script::display::kX;
using ::lab::script::display::kY;
inline constexpr const qorex::script::Literal& kBubbleTotal = qorex::scriptblocks::lab::called::bubbleTotal;
inline constexpr const qorex::script::Literal& kSmokeNumber = qorex::scriptblocks::lab::called::smokeNumber;

double numberOf(Env env, Atom object, const Literal& name);
void setNumber(Env env, Atom object, const Literal& name, double value);
void add(Env env, Atom object, const Literal& name, double delta);

// The value as a uint when it is a whole number from 0 to 2^32 - 1, else 0.
uint32_t asUint(double value);

// A new Color tinted with 'colour' at 'multiplier' (its alpha multiplier
// set too unless 'alphaMultiplier' is NaN), and the clip taking a colour.
Atom tint(Env env, uint32_t colour, double multiplier, double alphaMultiplier);
Atom newColor(Env env);
void setAlphaMultiplier(Env env, Atom color, double alphaMultiplier);
void takeColour(Env env, Atom clip, Atom color);

// "enterFrame" on the clip itself, with a strong registration, and off again.
void listen(Env env, Atom clip, Atom handler);
void unlisten(Env env, Atom clip, Atom handler);
// The clip's parent removes it; nothing happens without a parent.
void leaveParent(Env env, Atom clip);

// main.MainLiquid (null or undefined before the document makes it).
Atom mainLiquid(Env env);
// One live clip fewer in the main liquid's counter 'name'; an unsigned
// counter already at 0 stays there.
void decreaseCounter(Env env, const Literal& name);

} // namespace lab::effects
