/*
 * Keeps a fixed list of typed values and converts an entry only when it is read, so one entry can
 * serve as a number, a Boolean or text. Numeric reads of whole entries end in toNumber, and
 * integer adds a wrap to 32 bits; array elements go through elementNumber, which does the bounds
 * check. Bitmaps do not come from the list but from the public mapSource pointer, which has to be
 * set before the arguments are read.
 */
#pragma once
// A legacy engine's argument list for the filter constructors: numbers,
// Booleans, strings, arrays and null, converted the way the engine does.

#include "render/bitmaps/filters/FilterArguments.h"
#include "render/raster/primitives/SPoint.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace coreplayer::test {

// Arrays hold numbers only: what the filter argument lists read from them.
using ArgumentArray = std::vector<double>;
struct Null {};
struct ArgumentValue {
    std::variant<double, bool, std::string, ArgumentArray, Null, render::SPOINT> value;
    // Implicit constructors let a braced list mix types. The int and const char* overloads are
    // needed: an int would be ambiguous between double and bool, and a string literal would become
    // true.
    ArgumentValue(double v) : value(v) { }
    ArgumentValue(int v) : value(double(v)) { }
    ArgumentValue(bool v) : value(v) { }
    ArgumentValue(const char* v) : value(std::string(v)) { }
    ArgumentValue(ArgumentArray v) : value(std::move(v)) { }
    ArgumentValue(Null v) : value(v) { }
    ArgumentValue(render::SPOINT v) : value(v) { }
};

class TestArguments final : public render::FilterArguments {
public:
    TestArguments(std::initializer_list<ArgumentValue> values) : m_values(values) { }

    int32_t count() const override { return int32_t(m_values.size()); }
    // The index is not checked here or in the other list readers, so i must lie in 0 to count() -
    // 1.
    double number(int32_t i) const override { return toNumber(m_values[i]); }
    int32_t integer(int32_t i) const override { return toInteger(m_values[i]); }
    bool boolean(int32_t i) const override
    {
        const auto& v = m_values[i].value;
        if (auto* b = std::get_if<bool>(&v))
            return *b;
        if (auto* d = std::get_if<double>(&v))
            return *d != 0 && !std::isnan(*d);
        if (auto* s = std::get_if<std::string>(&v))
            return !s->empty();
        // An array is true even when empty; null and a point are false.
        return std::holds_alternative<ArgumentArray>(v);
    }
    std::string text(int32_t i) const override
    {
        const auto& v = m_values[i].value;
        if (auto* s = std::get_if<std::string>(&v))
            return *s;
        if (std::holds_alternative<Null>(v))
            return "null";
        return std::to_string(toNumber(m_values[i]));
    }
    bool isObject(int32_t i) const override { return std::holds_alternative<ArgumentArray>(m_values[i].value); }
    int32_t length(int32_t i) const override
    {
        auto* a = std::get_if<ArgumentArray>(&m_values[i].value);
        return a ? int32_t(a->size()) : 0;
    }
    bool elementNumber(int32_t i, int32_t index, double& out) const override
    {
        auto* a = std::get_if<ArgumentArray>(&m_values[i].value);
        if (!a || index < 0 || size_t(index) >= a->size())
            return false;
        out = (*a)[index];
        return true;
    }
    bool elementInteger(int32_t i, int32_t index, int32_t& out) const override
    {
        double d;
        if (!elementNumber(i, index, d))
            return false;
        out = int32_t(int64_t(std::isfinite(d) ? std::fmod(std::trunc(d), 4294967296.0) : 0));
        return true;
    }
    bool floats(int32_t i, float* out, int32_t n) const override
    {
        if (!isObject(i))
            return false;
        for (int32_t k = 0; k < n; ++k) {
            // Reset on each pass because elementNumber leaves it alone past the end: { 1, 2 } read
            // with n = 4 gives 1, 2, 0, 0.
            double d = 0;
            elementNumber(i, k, d);
            out[k] = float(d);
        }
        return true;
    }
    render::DisplacementMapSource* bitmap(int32_t) const override { return mapSource; }
    bool point(int32_t i, render::SPOINT& out) const override
    {
        auto* p = std::get_if<render::SPOINT>(&m_values[i].value);
        if (p)
            out = *p;
        return p != nullptr;
    }

    render::DisplacementMapSource* mapSource = nullptr;

private:
    static double toNumber(const ArgumentValue& v)
    {
        if (auto* d = std::get_if<double>(&v.value))
            return *d;
        if (auto* b = std::get_if<bool>(&v.value))
            return *b ? 1 : 0;
        if (auto* s = std::get_if<std::string>(&v.value))
            return s->empty() ? 0 : std::strtod(s->c_str(), nullptr);
        if (std::holds_alternative<Null>(v.value))
            return 0;
        // Arrays and points end here; integer() then turns the NaN into 0.
        return NAN;
    }
    static int32_t toInteger(const ArgumentValue& v)
    {
        double d = toNumber(v);
        // Drops the fraction and wraps modulo 2^32: 4294967297 gives 1, 2147483648 gives
        // -2147483648, -1.9 gives -1. NaN and infinities give 0.
        return int32_t(int64_t(std::isfinite(d) ? std::fmod(std::trunc(d), 4294967296.0) : 0));
    }
    std::vector<ArgumentValue> m_values;
};

} // namespace coreplayer::test
