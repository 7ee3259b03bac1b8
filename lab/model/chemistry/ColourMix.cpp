/*
 * Mixes component colours by adding weighted channel values and dividing by the total weight.
 * Colour and opacity are summed in separate passes because they admit different samples, and both
 * the liquid and the gas use these passes. The HSB blend stands apart and works on two colours
 * already converted.
 */
#include "lab/model/chemistry/ColourMix.h"

#include "base/Saturating.h"

namespace lab::chemistry {

namespace {

struct Sums {
    double r = 0, g = 0, b = 0, w = 0;
};

double red(uint32_t c) { return c >> 16 & 0xff; }
double green(uint32_t c) { return c >> 8 & 0xff; }
double blue(uint32_t c) { return c & 0xff; }

// The means of the sums as a colour. They lie between 0 and 255 or are NaN
// (nothing weighs), where truncation gives the script's integer parts.
uint32_t packed(const Sums& s)
{
    return uint32_t(base::saturatingToInt32(s.r / s.w) << 16 | base::saturatingToInt32(s.g / s.w) << 8 | base::saturatingToInt32(s.b / s.w));
}

Sums colourSums(std::span<const ColourSample> samples)
{
    Sums s;
    for (const ColourSample& c : samples) {
        // The indicator colours the mix even at opacity 0, so this branch comes before the opacity
        // test.
        if (c.indicator) {
            s.r += c.weight * red(c.colour) * c.mass;
            s.g += c.weight * green(c.colour) * c.mass;
            s.b += c.weight * blue(c.colour) * c.mass;
            s.w += c.weight * c.mass;
            continue;
        }
        if (c.alpha == 0)
            continue;
        // The grouping of the products differs from the indicator's. Regrouping can change the
        // rounding, and with it a truncated channel.
        s.r += c.weight * (red(c.colour) * c.mass);
        s.g += c.weight * (green(c.colour) * c.mass);
        s.b += c.weight * (blue(c.colour) * c.mass);
        s.w += c.weight * c.mass;
    }
    return s;
}

// The opacity sum and its weight.
Sums alphaSums(std::span<const ColourSample> samples)
{
    // Only r and w are used here; r holds the opacity sum.
    Sums s;
    for (const ColourSample& c : samples) {
        if (c.indicator) {
            if (c.alpha == 0)
                continue;
            s.r += c.weight * c.mass;
            s.w += c.weight * c.mass;
            continue;
        }
        // Written as a negation so that a NaN opacity is skipped too, though colourSums lets it
        // colour.
        if (!(c.alpha > 0))
            continue;
        s.r += c.weight * (c.alpha * c.mass);
        s.w += c.weight * c.mass;
    }
    return s;
}

} // namespace

// For example, 18 g in 100 g of water at solubility 36 weighs 10 * 18 / 36 = 5.
double soluteWeight(double mass, double waterMass, double solubility) { return 10 * mass / (waterMass / 100 * solubility); }

uint32_t indicatorColour(double ph) { return ph < 4 ? 0xff0000 : ph > 8 ? 0x0000ff
                                                                        : 0x9933cc; }

double indicatorAlpha(double ph) { return ph >= 4 && ph <= 8 ? 0 : 1; }

uint32_t liquidColour(std::span<const ColourSample> samples, bool aquaRegia)
{
    Sums s = colourSums(samples);
    if (aquaRegia) {
        // These are 240, 230 and 10 times the weight 100, so with no samples the result is
        // 0xF0E60A.
        s.r += 24000;
        s.g += 23000;
        s.b += 1000;
        s.w += 100;
    }
    return packed(s);
}

double liquidAlpha(std::span<const ColourSample> samples)
{
    const Sums s = alphaSums(samples);
    return s.r / s.w;
}

bool blenderLightens(double alpha) { return alpha > 0.3 && alpha < 0.8; }

uint32_t gasColour(std::span<const ColourSample> samples) { return packed(colourSums(samples)); }

double gasAlpha(std::span<const ColourSample> samples)
{
    const Sums s = alphaSums(samples);
    return s.w == 0 ? 0 : s.r / s.w;
}

Hsb blendHsb(Hsb first, Hsb second)
{
    // Adding as double keeps the sum of two large int32_t values from overflowing.
    auto mean = [](int32_t a, int32_t b) { return int32_t((double(a) + b) * 0.5); };
    // 1. Reds near 0 degrees wrap to 360 when the other hue lies past 179.
    if (first.h < 19 && first.s != 0 && second.h > 179)
        first.h = 360;
    if (second.h < 19 && second.s != 0 && first.h > 179)
        second.h = 360;
    // 2. Hue and saturation; 3. brightness.
    Hsb out;
    if (first.s != 0 && second.s != 0) {
        out.h = mean(first.h, second.h);
        out.s = mean(first.s, second.s);
    } else if (first.s != 0 || second.s != 0) {
        out.s = mean(first.s, second.s);
        // Picks the first nonzero hue without checking whose saturation is nonzero, so it relies
        // on an unsaturated colour having hue 0.
        out.h = first.h != 0 ? first.h : second.h;
    }
    out.b = mean(first.b, second.b);
    return out;
}

} // namespace lab::chemistry
