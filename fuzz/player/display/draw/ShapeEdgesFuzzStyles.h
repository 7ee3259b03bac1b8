#pragma once
// The style tables the shape-edges fuzzer puts before its records: a solid
// fill; solid, gradient and a line; two lines with caps and joins
// (DefineShape4); two gradients and a gradient-filled line (DefineShape4).

#include "tools/qvx/ShapeBodies.h"

#include <cstdint>
#include <vector>

inline int fuzzStyleVersion(int which) { return which >= 2 ? 4 : 3; }

inline qvx::StyleArrays fuzzStyles(int which)
{
    qvx::StyleArrays s;
    const qvx::Matrix m { 0x8000, 0, 0, 0x8000, 500, 500 };
    const std::vector<qvx::GradientStop> stops { { 0, { 255, 0, 0, 255 } }, { 255, { 0, 0, 255, 128 } } };
    switch (which) {
    case 0:
        s.fills = { qvx::FillStyle::solid({ 1, 2, 3, 255 }) };
        break;
    case 1:
        s.fills = { qvx::FillStyle::solid({ 1, 2, 3, 200 }), qvx::FillStyle::gradient(0x10, m, stops) };
        s.lines = { qvx::LineStyle { 60, 0, 0x300, { 9, 9, 9, 255 }, {} } };
        break;
    case 2:
        s.fills = { qvx::FillStyle::solid({ 1, 2, 3, 255 }) };
        s.lines = { qvx::LineStyle { 100, 0x0120, 0x200, { 9, 9, 9, 255 }, {} }, qvx::LineStyle { 1, 0x0251, 0x300, { 9, 9, 9, 90 }, {} } };
        break;
    default:
        s.fills = { qvx::FillStyle::gradient(0x12, m, stops), qvx::FillStyle::gradient(0x13, m, stops) };
        s.lines = { qvx::LineStyle { 80, 0x0008, 0x300, {}, qvx::FillStyle::gradient(0x10, m, stops) } };
        break;
    }
    return s;
}

// The body of the styles and index widths, without records.
inline std::vector<uint8_t> fuzzStylePrefix(int which)
{
    std::vector<uint8_t> body = qvx::shapeBody(fuzzStyleVersion(which), fuzzStyles(which), qvx::ShapeRecords());
    body.pop_back();   // the end record
    return body;
}
