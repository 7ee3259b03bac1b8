// The compiled bodies of zolvo.filters: each constructor runs BitmapFilter's
// and then assigns its parameters through the property setters (quality
// before strength, a convolution matrix after its dimensions, null arrays
// skipped); each clone reads the constructor's parameters back through the
// getters and builds a new instance of the class that declares the clone.

#include "scriptblocks/player/classes/BevelFilter.h"
#include "scriptblocks/player/classes/BitmapFilter.h"
#include "scriptblocks/player/classes/BlurFilter.h"
#include "scriptblocks/player/classes/ColorMatrixFilter.h"
#include "scriptblocks/player/classes/ConvolutionFilter.h"
#include "scriptblocks/player/classes/DropShadowFilter.h"
#include "scriptblocks/player/classes/GlowFilter.h"
#include "scriptblocks/player/classes/GradientBevelFilter.h"
#include "scriptblocks/player/classes/GradientGlowFilter.h"

#include "player/filters/script/FilterBodySupport.h"

namespace qorex::scriptblocks::player {

using namespace filterbodies;

namespace {

// The shadow kinds' blurs, then quality before strength.
template<typename N>
void assignBlurs(const Assign& set, double blurX, double blurY, int32_t quality, double strength)
{
    set(N::blurX, blurX);
    set(N::blurY, blurY);
    set(N::quality, quality);
    set(N::strength, strength);
}

} // namespace

// constructBase takes the base from the running constructor's environment, so here it runs the
// constructor of the class above BitmapFilter.
void BitmapFilterBodies::instanceInit(script::Env env, BitmapFilterObject* self) { constructBase(env, self); }

// The base class has no parameters to copy and returns null; each concrete filter below supplies
// its own clone.
BitmapFilterObject* BitmapFilterBodies::clone(script::Env, BitmapFilterObject*) { return nullptr; }

// ---- Blur. ----

void BlurFilterBodies::instanceInit(script::Env env, BlurFilterObject* self, double blurX, double blurY, int32_t quality)
{
    using N = classes::BlurFilter::names;
    // Runs before any assignment, so the setters work on an object whose base part is already
    // constructed. The env must be this constructor's own, because the base constructor is looked
    // up through it.
    constructBase(env, self);
    // Assignments are late-bound by name, so a setter overridden in a script subclass is called
    // from here, before that subclass's own constructor body has finished.
    Assign set(env, self);
    set(N::blurX, blurX);
    set(N::blurY, blurY);
    set(N::quality, quality);
}

// N::self names BlurFilter itself, so cloning an instance of a script subclass gives a plain
// BlurFilter without the subclass's additions.
BitmapFilterObject* BlurFilterBodies::clone(script::Env env, BlurFilterObject* self)
{
    using N = classes::BlurFilter::names;
    Read get(env, self);
    // The values are matched to constructor parameters by position only. The braced list is
    // evaluated left to right, so the getters run in the order written.
    return construct(env, N::self, {get(N::blurX), get(N::blurY), get(N::quality)});
}

// ---- Drop shadow. ----

void DropShadowFilterBodies::instanceInit(script::Env env, DropShadowFilterObject* self, double distance, double angle,
                                          uint32_t color, double alpha, double blurX, double blurY, double strength,
                                          int32_t quality, bool inner, bool knockout, bool hideObject)
{
    using N = classes::DropShadowFilter::names;
    constructBase(env, self);
    // The setters decide what is stored; nothing is checked or limited here, and the arguments are
    // passed on as received.
    Assign set(env, self);
    set(N::distance, distance);
    set(N::angle, angle);
    set(N::color, color);
    set(N::alpha, alpha);
    // The helper takes quality before strength, the order in which it assigns them, while this
    // constructor receives strength first. Both are numbers, so swapped arguments would still
    // compile.
    assignBlurs<N>(set, blurX, blurY, quality, strength);
    set(N::inner, inner);
    set(N::knockout, knockout);
    set(N::hideObject, hideObject);
}

// Copies the state the getters report now, not the original constructor arguments, so properties
// changed since construction carry over.
BitmapFilterObject* DropShadowFilterBodies::clone(script::Env env, DropShadowFilterObject* self)
{
    using N = classes::DropShadowFilter::names;
    Read get(env, self);
    // This list follows the constructor's order, not the assignment order: strength is seventh and
    // quality eighth. A new constructor parameter must be added here at the same position or the
    // clone loses it.
    return construct(env, N::self,
                     {get(N::distance), get(N::angle), get(N::color), get(N::alpha), get(N::blurX), get(N::blurY),
                      get(N::strength), get(N::quality), get(N::inner), get(N::knockout), get(N::hideObject)});
}

// ---- Glow. ----

void GlowFilterBodies::instanceInit(script::Env env, GlowFilterObject* self, uint32_t color, double alpha, double blurX,
                                    double blurY, double strength, int32_t quality, bool inner, bool knockout)
{
    using N = classes::GlowFilter::names;
    // Same order as the other filters: the base part first, then the properties.
    constructBase(env, self);
    Assign set(env, self);
    set(N::color, color);
    set(N::alpha, alpha);
    // Glow has no distance or angle, so the shared blur step comes straight after colour and
    // alpha.
    assignBlurs<N>(set, blurX, blurY, quality, strength);
    set(N::inner, inner);
    set(N::knockout, knockout);
}

BitmapFilterObject* GlowFilterBodies::clone(script::Env env, GlowFilterObject* self)
{
    using N = classes::GlowFilter::names;
    Read get(env, self);
    // Eight values for eight parameters, with strength fifth and quality sixth; inner and knockout
    // close the list.
    return construct(env, N::self,
                     {get(N::color), get(N::alpha), get(N::blurX), get(N::blurY), get(N::strength), get(N::quality),
                      get(N::inner), get(N::knockout)});
}

// ---- Bevel. ----

void BevelFilterBodies::instanceInit(script::Env env, BevelFilterObject* self, double distance, double angle,
                                     uint32_t highlightColor, double highlightAlpha, uint32_t shadowColor,
                                     double shadowAlpha, double blurX, double blurY, double strength, int32_t quality,
                                     String* type, bool knockout)
{
    using N = classes::BevelFilter::names;
    constructBase(env, self);
    // Highlight and shadow each have a separate colour and alpha property, so four assignments
    // cover the two colours.
    Assign set(env, self);
    set(N::distance, distance);
    set(N::angle, angle);
    set(N::highlightColor, highlightColor);
    set(N::highlightAlpha, highlightAlpha);
    set(N::shadowColor, shadowColor);
    set(N::shadowAlpha, shadowAlpha);
    // The type string that follows is assigned even when null, unlike the arrays of the gradient
    // filters, which are skipped.
    assignBlurs<N>(set, blurX, blurY, quality, strength);
    set(N::type, type);
    set(N::knockout, knockout);
}

BitmapFilterObject* BevelFilterBodies::clone(script::Env env, BevelFilterObject* self)
{
    using N = classes::BevelFilter::names;
    Read get(env, self);
    // Twelve values in parameter order. Each highlight or shadow colour is directly followed by
    // its alpha, and type comes before knockout, after quality.
    return construct(env, N::self,
                     {get(N::distance), get(N::angle), get(N::highlightColor), get(N::highlightAlpha),
                      get(N::shadowColor), get(N::shadowAlpha), get(N::blurX), get(N::blurY), get(N::strength),
                      get(N::quality), get(N::type), get(N::knockout)});
}

// ---- Gradient glow and gradient bevel: the same parameters. ----

namespace {

// N supplies the property names of the concrete class, so one body serves both gradient
// constructors. The classes need only share these names, not a common gradient base.
template<typename N>
void initGradient(script::Env env, OxmObject* self, double distance, double angle, OxmObject* colors,
                  OxmObject* alphas, OxmObject* ratios, double blurX, double blurY, double strength, int32_t quality,
                  String* type, bool knockout)
{
    // env is handed down from the calling constructor, so the base is still found from the
    // concrete class although this is a helper.
    constructBase(env, self);
    Assign set(env, self);
    set(N::distance, distance);
    set(N::angle, angle);
    // Each array is tested on its own: with colors given and ratios null, colors is assigned and
    // the ratios setter is not called. A plain set would pass the null on to the setter.
    set.ifSet(N::colors, colors);
    set.ifSet(N::alphas, alphas);
    set.ifSet(N::ratios, ratios);
    assignBlurs<N>(set, blurX, blurY, quality, strength);
    set(N::type, type);
    set(N::knockout, knockout);
}

// N::self makes the result a glow or a bevel according to the caller's template argument; self's
// runtime class is not consulted.
template<typename N>
BitmapFilterObject* cloneGradient(script::Env env, OxmObject* self)
{
    Read get(env, self);
    // An array that the getter reports as null is passed on as null, and initGradient in the new
    // object skips it again. Array values go through the new object's setters rather than being
    // copied here.
    return construct(env, N::self,
                     {get(N::distance), get(N::angle), get(N::colors), get(N::alphas), get(N::ratios),
                      get(N::blurX), get(N::blurY), get(N::strength), get(N::quality), get(N::type),
                      get(N::knockout)});
}

} // namespace

// The parameter order here is what cloneGradient relies on; changing it for one gradient class
// breaks the shared list.
void GradientGlowFilterBodies::instanceInit(script::Env env, GradientGlowFilterObject* self, double distance,
                                            double angle, OxmObject* colors, OxmObject* alphas, OxmObject* ratios,
                                            double blurX, double blurY, double strength, int32_t quality, String* type,
                                            bool knockout)
{
    initGradient<classes::GradientGlowFilter::names>(env, self, distance, angle, colors, alphas, ratios, blurX, blurY,
                                                     strength, quality, type, knockout);
}

// The names must be those of this class, since they choose both the properties read and the class
// constructed.
BitmapFilterObject* GradientGlowFilterBodies::clone(script::Env env, GradientGlowFilterObject* self)
{
    return cloneGradient<classes::GradientGlowFilter::names>(env, self);
}

// Differs from the gradient glow constructor only in the names passed, so a change to the shared
// parameters has to reach both signatures, initGradient and cloneGradient.
void GradientBevelFilterBodies::instanceInit(script::Env env, GradientBevelFilterObject* self, double distance,
                                             double angle, OxmObject* colors, OxmObject* alphas, OxmObject* ratios,
                                             double blurX, double blurY, double strength, int32_t quality,
                                             String* type, bool knockout)
{
    initGradient<classes::GradientBevelFilter::names>(env, self, distance, angle, colors, alphas, ratios, blurX,
                                                      blurY, strength, quality, type, knockout);
}

// Returns a GradientBevelFilter even when called on an instance of a script subclass.
BitmapFilterObject* GradientBevelFilterBodies::clone(script::Env env, GradientBevelFilterObject* self)
{
    return cloneGradient<classes::GradientBevelFilter::names>(env, self);
}

// ---- Colour matrix. ----

void ColorMatrixFilterBodies::instanceInit(script::Env env, ColorMatrixFilterObject* self, OxmObject* matrix)
{
    using N = classes::ColorMatrixFilter::names;
    constructBase(env, self);
    // With a null matrix no setter runs at all, and the object keeps the matrix it has after base
    // construction.
    Assign(env, self).ifSet(N::matrix, matrix);
}

BitmapFilterObject* ColorMatrixFilterBodies::clone(script::Env env, ColorMatrixFilterObject* self)
{
    using N = classes::ColorMatrixFilter::names;
    // The matrix is the sole argument, so the new constructor receives whatever the getter
    // returned and assigns it through its own setter.
    return construct(env, N::self, {Read(env, self)(N::matrix)});
}

// ---- Convolution. ----

void ConvolutionFilterBodies::instanceInit(script::Env env, ConvolutionFilterObject* self, double matrixX,
                                           double matrixY, OxmObject* matrix, double divisor, double bias,
                                           bool preserveAlpha, bool clamp, uint32_t color, double alpha)
{
    using N = classes::ConvolutionFilter::names;
    constructBase(env, self);
    // Dimensions come first so that the matrix setter already sees them: for a 3 by 3 kernel,
    // matrixX and matrixY are both 3 before the nine values arrive.
    Assign set(env, self);
    set(N::matrixX, matrixX);
    set(N::matrixY, matrixY);
    // When the matrix is null the dimensions just set still stand, and the remaining properties
    // are assigned as usual.
    set.ifSet(N::matrix, matrix);
    set(N::divisor, divisor);
    set(N::bias, bias);
    set(N::preserveAlpha, preserveAlpha);
    set(N::clamp, clamp);
    set(N::color, color);
    set(N::alpha, alpha);
}

// The copy goes through the constructor, so it repeats the same order of dimensions before matrix
// without any handling here.
BitmapFilterObject* ConvolutionFilterBodies::clone(script::Env env, ConvolutionFilterObject* self)
{
    using N = classes::ConvolutionFilter::names;
    Read get(env, self);
    // Nine values in parameter order; matrixX, matrixY, divisor and bias are all numbers, so a
    // swapped pair would go unnoticed by the compiler.
    return construct(env, N::self,
                     {get(N::matrixX), get(N::matrixY), get(N::matrix), get(N::divisor), get(N::bias),
                      get(N::preserveAlpha), get(N::clamp), get(N::color), get(N::alpha)});
}

} // namespace qorex::scriptblocks::player
