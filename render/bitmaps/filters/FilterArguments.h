#pragma once
// The argument list of a legacy script engine's filter constructor, and
// the clamps that turn its values into effect parameters. A parameter is
// set only when its argument is present (count greater than its position).

#include <cstdint>
#include <string>

namespace render {

class DisplacementMapSource;
struct SPOINT;

class FilterArguments {
public:
    virtual ~FilterArguments() = default;
    virtual int32_t count() const = 0;
    // The conversions of the legacy engine (atomToNumberCoerced, atomToInt,
    // atomToBoolean, appendAtomText).
    virtual double number(int32_t i) const = 0;
    virtual int32_t integer(int32_t i) const = 0;
    virtual bool boolean(int32_t i) const = 0;
    virtual std::string text(int32_t i) const = 0;
    // Whether argument i is a non-null object; its "length" (0 when absent)
    // and its elements as numbers or integers (false when absent).
    virtual bool isObject(int32_t i) const = 0;
    virtual int32_t length(int32_t i) const = 0;
    virtual bool elementNumber(int32_t i, int32_t index, double& out) const = 0;
    virtual bool elementInteger(int32_t i, int32_t index, int32_t& out) const = 0;
    // When argument i is an array object: its first n elements as floats
    // (missing ones 0), true. Otherwise nothing is written.
    virtual bool floats(int32_t i, float* out, int32_t n) const = 0;
    // The bitmap behind a BitmapData argument, null for any other value.
    virtual DisplacementMapSource* bitmap(int32_t i) const = 0;
    // The value's x and y members as integers; false (point unchanged)
    // when it is no object or a member is missing.
    virtual bool point(int32_t i, SPOINT& out) const = 0;

    bool has(int32_t i) const { return count() > i; }
};

namespace filterclamps {

// The integer's low 24 bits replace the colour's, its alpha byte stays.
inline uint32_t withRgb(uint32_t colour, int32_t rgb) { return (colour & 0xff000000u) | (uint32_t(rgb) & 0xffffffu); }
// Below 0: 0; above 1: 255; else alpha * 255 truncated (NaN: 0).
uint32_t alphaByte(double alpha);
inline uint32_t withAlpha(uint32_t colour, double alpha) { return (colour & 0xffffffu) | alphaByte(alpha) << 24; }
// What script code reads of a colour: its low 24 bits, its alpha byte / 255.
inline uint32_t rgbOf(uint32_t colour) { return colour & 0xffffffu; }
inline double alphaOf(uint32_t colour) { return (colour >> 24) / 255.0; }
// Limited to 0..255 (NaN passes unchanged).
double blurSize(double v);
// v * 256 truncated, limited to 0..65280 (NaN: 0).
int32_t strength(double v);
// Limited to 0..15.
int32_t quality(int32_t v);
// A displacement scale: limited to -65535..65535 (NaN passes), as a float.
inline float displacementScale(double v) { return float(v < -65535.0 ? -65535.0 : v > 65535.0 ? 65535.0 : v); }

// The bevel and gradient "type": "inner", "outer", or anything else (full).
struct FilterType {
    uint8_t inner;
    uint8_t fullType;
};
FilterType filterType(const std::string& text);

} // namespace filterclamps

} // namespace render
