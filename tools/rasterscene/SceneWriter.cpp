#include "tools/rasterscene/SceneWriter.h"

#include <cstdio>

namespace rasterscene {

namespace {

const char* const kBlendNames[] = { "normal", "layer", "multiply", "screen", "lighten", "darken", "difference", "add",
    "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader" };

std::string number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string color(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "\"#%08X\"", argb);
    return text;
}

std::string blendName(uint8_t blend) { return std::string("\"") + kBlendNames[blend >= 1 && blend <= 15 ? blend - 1 : 0] + "\""; }

std::string pathText(const std::vector<Segment>& path)
{
    std::string out = "\"";
    for (const Segment& s : path) {
        if (out.size() > 1)
            out += ' ';
        switch (s.kind) {
        case Segment::Kind::Move:
            out += "M " + number(s.x) + " " + number(s.y);
            break;
        case Segment::Kind::Line:
            out += "L " + number(s.x) + " " + number(s.y);
            break;
        case Segment::Kind::Quad:
            out += "Q " + number(s.cx) + " " + number(s.cy) + " " + number(s.x) + " " + number(s.y);
            break;
        case Segment::Kind::Close:
            out += "Z";
            break;
        }
    }
    return out + "\"";
}

std::string paintText(const Paint& p)
{
    if (p.kind == Paint::Kind::Solid)
        return color(p.color);
    if (p.kind == Paint::Kind::Bitmap)
        return color(0);   // a bitmap has no JSON form
    std::string out = "{";
    if (p.kind == Paint::Kind::Linear)
        out += "\"linear\": [" + number(p.geometry[0]) + ", " + number(p.geometry[1]) + ", " + number(p.geometry[2]) + ", " +
               number(p.geometry[3]) + "]";
    else
        out += "\"radial\": [" + number(p.geometry[0]) + ", " + number(p.geometry[1]) + ", " + number(p.geometry[2]) +
               "], \"focal\": " + number(p.focal);
    out += ", \"stops\": [";
    for (size_t i = 0; i < p.stops.size(); ++i)
        out += (i ? ", [" : "[") + std::to_string(p.stops[i].ratio) + ", " + color(p.stops[i].color) + "]";
    out += std::string("], \"spread\": \"") + (p.spread == 4 ? "reflect" : p.spread == 8 ? "repeat" : "pad") + "\"";
    out += std::string(", \"interpolation\": \"") + (p.linearRGB ? "linearRGB" : "rgb") + "\"}";
    return out;
}

std::string strokeText(const Stroke& s)
{
    const uint16_t caps = s.flags & (Stroke::kCapsNone | Stroke::kCapsSquare);
    const uint16_t joins = s.flags & Stroke::kJoinMask;
    std::string out = "{\"width\": " + number(s.width) + ", \"color\": " + color(s.color);
    out += std::string(", \"caps\": \"") + (caps == Stroke::kCapsNone ? "none" : caps == Stroke::kCapsSquare ? "square" : "round") + "\"";
    out += std::string(", \"joins\": \"") + (joins == Stroke::kJoinBevel ? "bevel" : joins == Stroke::kJoinMiter ? "miter" : "round") + "\"";
    out += ", \"miterLimit\": " + number(s.miterLimit);
    out += std::string(", \"pixelHinting\": ") + ((s.flags & Stroke::kPixelHinting) ? "true" : "false");
    out += std::string(", \"noClose\": ") + ((s.flags & Stroke::kNoClose) ? "true" : "false") + "}";
    return out;
}

void writeItems(const std::vector<Item>& items, std::string& out, const std::string& indent)
{
    out += "[";
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        out += (i ? ",\n" : "\n") + indent + "  {";
        if (item.isGroup) {
            out += "\"group\": " + blendName(item.blend) + ", \"items\": ";
            writeItems(item.children, out, indent + "  ");
        } else {
            out += "\"path\": " + pathText(item.path) + ", \"rule\": " + (item.rule == 1 ? "\"evenodd\"" : "\"nonzero\"");
            if (item.filled)
                out += ", \"fill\": " + paintText(item.paint);
            if (item.stroked)
                out += ", \"stroke\": " + strokeText(item.stroke);
            if (item.blend != 1)
                out += ", \"blend\": " + blendName(item.blend);
        }
        out += "}";
    }
    out += "\n" + indent + "]";
}

} // namespace

std::string writeScene(const Scene& scene)
{
    std::string out = "{\"width\": " + std::to_string(scene.width) + ", \"height\": " + std::to_string(scene.height) +
                      ", \"format\": " + std::to_string(scene.format) + ", \"antialias\": " + std::to_string(scene.antialias) +
                      ", \"workers\": " + std::to_string(scene.workers) + ", \"contentVersion\": " + std::to_string(scene.contentVersion);
    if (scene.hasBackground)
        out += ", \"background\": " + color(scene.background);
    out += ",\n \"items\": ";
    writeItems(scene.items, out, " ");
    return out + "}\n";
}

} // namespace rasterscene
