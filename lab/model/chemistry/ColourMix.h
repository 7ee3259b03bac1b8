#pragma once
// The one colour and opacity of the liquid and of the gas, mixed from
// their components, and the equal blend of two colours in hue, saturation
// and brightness. Colours are 24-bit values, red in bits 16 to 23.

#include <cstdint>
#include <span>

namespace lab::chemistry {

// One component as the mixing reads it: its own colour and opacity, its
// mass and the weight of that mass (a solute's from what the water can
// dissolve of it, see soluteWeight). An indicator always colours the mix,
// with the colour of the liquid's pH, and its opacity is 1 or 0.
struct ColourSample {
    uint32_t colour = 0;
    double alpha = 1;
    double mass = 0;
    double weight = 1;
    bool indicator = false;
};

// Ten times the share of a solute of 'mass' that 'waterMass' of water can
// dissolve at 'solubility' grams per 100 g.
double soluteWeight(double mass, double waterMass, double solubility);

// The indicator (litmus): red below pH 4, blue above 8, purple between;
// between, it adds no opacity.
uint32_t indicatorColour(double ph);
double indicatorAlpha(double ph);
constexpr double kIndicatorWeight = 30;

// The mass-weighted mean of the colours of every sample whose opacity is
// not exactly 0 (a NaN opacity colours), aqua regia's yellow added with
// weight 100; black when nothing weighs.
uint32_t liquidColour(std::span<const ColourSample> samples, bool aquaRegia);
// The weighted mean opacity of the samples of opacity above 0 (NaN when
// none weighs).
double liquidAlpha(std::span<const ColourSample> samples);
// Between 0.3 and 0.8 the liquid shows kBlenderAlpha while the blender is open.
bool blenderLightens(double alpha);
constexpr double kBlenderAlpha = 0.8;
// The gas: the same means without weights, indicator or aqua regia; its
// opacity is 0 when nothing weighs.
uint32_t gasColour(std::span<const ColourSample> samples);
double gasAlpha(std::span<const ColourSample> samples);

// The HSB blend of two colours before its conversion back (h in degrees, s
// and b in per cent): reds near 0 wrap to 360 when the other hue lies past
// 179; hue and saturation are the means where both are saturated, the
// saturated one's hue (the first when it is not 0) where one is, 0 where
// none is; the brightness is the mean. Means are truncated.
struct Hsb {
    int32_t h = 0, s = 0, b = 0;
};
Hsb blendHsb(Hsb first, Hsb second);

} // namespace lab::chemistry
