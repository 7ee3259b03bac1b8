// The JSON form of a scene:
// { "width": W, "height": H, "format": 0|1|2, "antialias": 1|2|4|8|16,
//   "workers": N, "contentVersion": V, "background": "#AARRGGBB",
//   "items": [ shape or group, ... ] }
// shape: { "path": "M x y L x y Q cx cy x y Z ...", "rule": "evenodd"|"nonzero",
//          "fill": "#AARRGGBB" | { "linear": [x0, y0, x1, y1] | "radial": [cx, cy, r],
//                    "focal": f, "stops": [[ratio, "#AARRGGBB"], ...],
//                    "spread": "pad"|"reflect"|"repeat", "interpolation": "rgb"|"linearRGB" },
//          "stroke": { "width": w, "color": "#AARRGGBB", "caps": "round"|"none"|"square",
//                      "joins": "round"|"bevel"|"miter", "miterLimit": m,
//                      "pixelHinting": bool, "noClose": bool },
//          "blend": mode name }
// group: { "group": mode name, "items": [ ... ] }

#include "tools/rasterscene/Scene.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace rasterscene {

namespace {

constexpr double kMaxCoordinate = 100000;

const char* const kBlendNames[] = { "normal", "layer", "multiply", "screen", "lighten", "darken", "difference", "add",
    "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader" };

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure { message }; }

int32_t intMember(const rapidjson::Value& o, const char* name, int32_t fallback, int32_t lo, int32_t hi)
{
    auto it = o.FindMember(name);
    if (it == o.MemberEnd())
        return fallback;
    if (!it->value.IsInt())
        fail(std::string("\"") + name + "\" must be an integer");
    int32_t v = it->value.GetInt();
    if (v < lo || v > hi)
        fail(std::string("\"") + name + "\" is out of range");
    return v;
}

uint32_t colorOf(const rapidjson::Value& v)
{
    if (!v.IsString())
        fail("a colour must be a string \"#AARRGGBB\" or \"#RRGGBB\"");
    std::string s = v.GetString();
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9))
        fail("bad colour \"" + s + "\"");
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            fail("bad colour \"" + s + "\"");
    uint32_t value = uint32_t(std::strtoul(s.c_str() + 1, nullptr, 16));
    return s.size() == 7 ? value | 0xff000000u : value;
}

double numberOf(const rapidjson::Value& v)
{
    if (!v.IsNumber())
        fail("a number was expected");
    double d = v.GetDouble();
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
        fail("a coordinate is out of range");
    return d;
}

uint8_t blendOf(const rapidjson::Value& v)
{
    if (!v.IsString())
        fail("a blend mode must be a name");
    for (uint8_t i = 0; i < 15; ++i)
        if (v.GetString() == std::string(kBlendNames[i]))
            return uint8_t(i + 1);
    fail(std::string("unknown blend mode \"") + v.GetString() + "\"");
}

std::vector<Segment> pathOf(const rapidjson::Value& v)
{
    if (!v.IsString())
        fail("\"path\" must be a string");
    std::vector<Segment> path;
    const char* p = v.GetString();
    auto number = [&]() {
        while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t')
            ++p;
        char* end = nullptr;
        double d = std::strtod(p, &end);
        if (end == p)
            fail("a path number was expected");
        if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
            fail("a path coordinate is out of range");
        p = end;
        return d;
    };
    bool open = false;
    for (;;) {
        while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t')
            ++p;
        if (!*p)
            break;
        Segment s;
        char command = *p++;
        switch (command) {
        case 'M':
            s.kind = Segment::Kind::Move;
            s.x = number();
            s.y = number();
            open = true;
            break;
        case 'L':
        case 'Q':
            if (!open)
                fail("a path must start with M");
            s.kind = command == 'L' ? Segment::Kind::Line : Segment::Kind::Quad;
            if (command == 'Q') {
                s.cx = number();
                s.cy = number();
            }
            s.x = number();
            s.y = number();
            break;
        case 'Z':
            if (!open)
                fail("a path must start with M");
            s.kind = Segment::Kind::Close;
            break;
        default:
            fail(std::string("unknown path command '") + command + "'");
        }
        path.push_back(s);
    }
    return path;
}

Paint paintOf(const rapidjson::Value& v)
{
    Paint paint;
    if (v.IsString()) {
        paint.color = colorOf(v);
        return paint;
    }
    if (!v.IsObject())
        fail("\"fill\" must be a colour or a gradient object");
    auto geometry = [&](const char* name, size_t n) {
        const rapidjson::Value& g = v[name];
        if (!g.IsArray() || g.Size() != n)
            fail(std::string("\"") + name + "\" needs " + std::to_string(n) + " numbers");
        for (rapidjson::SizeType i = 0; i < n; ++i)
            paint.geometry[i] = numberOf(g[i]);
    };
    if (v.HasMember("linear")) {
        paint.kind = Paint::Kind::Linear;
        geometry("linear", 4);
    } else if (v.HasMember("radial")) {
        paint.kind = Paint::Kind::Radial;
        geometry("radial", 3);
        if (paint.geometry[2] <= 0)
            fail("a radial gradient needs a positive radius");
        if (v.HasMember("focal")) {
            paint.focal = numberOf(v["focal"]);
            if (paint.focal < -1 || paint.focal > 1)
                fail("\"focal\" must lie in -1..1");
        }
    } else {
        fail("a gradient needs \"linear\" or \"radial\"");
    }
    if (!v.HasMember("stops") || !v["stops"].IsArray() || v["stops"].Empty() || v["stops"].Size() > 16)
        fail("a gradient needs 1 to 16 \"stops\"");
    for (const auto& s : v["stops"].GetArray()) {
        if (!s.IsArray() || s.Size() != 2 || !s[0].IsInt() || s[0].GetInt() < 0 || s[0].GetInt() > 255)
            fail("a stop is [ratio 0..255, colour]");
        paint.stops.push_back({ s[0].GetInt(), colorOf(s[1]) });
    }
    if (v.HasMember("spread")) {
        if (!v["spread"].IsString())
            fail("\"spread\" must be a name");
        std::string s = v["spread"].GetString();
        paint.spread = s == "pad" ? 0 : s == "reflect" ? 4 : s == "repeat" ? 8 : 255;
        if (paint.spread == 255)
            fail("unknown spread \"" + s + "\"");
    }
    if (v.HasMember("interpolation")) {
        if (!v["interpolation"].IsString())
            fail("\"interpolation\" must be a name");
        std::string s = v["interpolation"].GetString();
        if (s != "rgb" && s != "linearRGB")
            fail("unknown interpolation \"" + s + "\"");
        paint.linearRGB = s == "linearRGB";
    }
    return paint;
}

bool boolMember(const rapidjson::Value& o, const char* name)
{
    auto it = o.FindMember(name);
    if (it == o.MemberEnd())
        return false;
    if (!it->value.IsBool())
        fail(std::string("\"") + name + "\" must be true or false");
    return it->value.GetBool();
}

// One of 'names' (each with its flag bits), or 0 when absent.
uint16_t choiceMember(const rapidjson::Value& o, const char* name, std::initializer_list<std::pair<const char*, uint16_t>> names)
{
    auto it = o.FindMember(name);
    if (it == o.MemberEnd())
        return 0;
    if (it->value.IsString())
        for (const auto& [text, bits] : names)
            if (it->value.GetString() == std::string(text))
                return bits;
    fail(std::string("bad \"") + name + "\"");
}

Stroke strokeOf(const rapidjson::Value& v)
{
    if (!v.IsObject())
        fail("\"stroke\" must be an object");
    Stroke stroke;
    if (v.HasMember("width")) {
        stroke.width = numberOf(v["width"]);
        if (stroke.width <= 0 || stroke.width > 255)
            fail("a stroke width must lie in 0..255 and not be 0");
    }
    if (v.HasMember("color"))
        stroke.color = colorOf(v["color"]);
    if (v.HasMember("miterLimit")) {
        stroke.miterLimit = numberOf(v["miterLimit"]);
        if (stroke.miterLimit < 1 || stroke.miterLimit > 255)
            fail("\"miterLimit\" must lie in 1..255");
    }
    stroke.flags = uint16_t(
        choiceMember(v, "caps", {{"round", 0}, {"none", Stroke::kCapsNone}, {"square", Stroke::kCapsSquare}}) |
        choiceMember(v, "joins", {{"round", 0}, {"bevel", Stroke::kJoinBevel}, {"miter", Stroke::kJoinMiter}}) |
        (boolMember(v, "pixelHinting") ? Stroke::kPixelHinting : 0) | (boolMember(v, "noClose") ? Stroke::kNoClose : 0));
    return stroke;
}

std::vector<Item> itemsOf(const rapidjson::Value& v, int depth);

Item itemOf(const rapidjson::Value& v, int depth)
{
    if (!v.IsObject())
        fail("an item must be an object");
    Item item;
    if (v.HasMember("group")) {
        if (depth >= Scene::kMaxDepth)
            fail("groups are nested too deeply");
        item.isGroup = true;
        item.blend = blendOf(v["group"]);
        if (!v.HasMember("items"))
            fail("a group needs \"items\"");
        item.children = itemsOf(v["items"], depth + 1);
        return item;
    }
    if (!v.HasMember("path"))
        fail("a shape needs a \"path\"");
    item.path = pathOf(v["path"]);
    if (v.HasMember("rule")) {
        if (!v["rule"].IsString())
            fail("\"rule\" must be a name");
        std::string rule = v["rule"].GetString();
        if (rule != "evenodd" && rule != "nonzero")
            fail("unknown rule \"" + rule + "\"");
        item.rule = rule == "evenodd" ? 1 : 2;
    }
    if (v.HasMember("fill"))
        item.paint = paintOf(v["fill"]);
    if (v.HasMember("stroke")) {
        item.stroked = true;
        item.stroke = strokeOf(v["stroke"]);
        item.filled = v.HasMember("fill");
    }
    if (v.HasMember("blend")) {
        if (depth >= Scene::kMaxDepth)
            fail("groups are nested too deeply");
        item.blend = blendOf(v["blend"]);
    }
    return item;
}

std::vector<Item> itemsOf(const rapidjson::Value& v, int depth)
{
    if (!v.IsArray())
        fail("\"items\" must be an array");
    std::vector<Item> items;
    for (const auto& i : v.GetArray())
        items.push_back(itemOf(i, depth));
    return items;
}

} // namespace

bool readScene(const std::string& text, Scene& scene, std::string& error)
{
    rapidjson::Document d;
    d.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (d.HasParseError()) {
        error = std::string("JSON: ") + rapidjson::GetParseError_En(d.GetParseError()) + " at offset "
            + std::to_string(d.GetErrorOffset());
        return false;
    }
    try {
        if (!d.IsObject())
            fail("a scene must be an object");
        Scene s;
        s.width = intMember(d, "width", 0, 1, Scene::kMaxSide);
        s.height = intMember(d, "height", 0, 1, Scene::kMaxSide);
        if (!s.width || !s.height)
            fail("a scene needs \"width\" and \"height\"");
        s.format = intMember(d, "format", 2, 0, 2);
        s.antialias = intMember(d, "antialias", 4, 1, 16);
        if (s.antialias & (s.antialias - 1))
            fail("\"antialias\" must be 1, 2, 4, 8 or 16");
        s.workers = intMember(d, "workers", 0, 0, 15);
        s.contentVersion = intMember(d, "contentVersion", 14, 1, 100);
        if (d.HasMember("background")) {
            s.hasBackground = true;
            s.background = colorOf(d["background"]);
        }
        if (d.HasMember("items"))
            s.items = itemsOf(d["items"], 0);
        scene = std::move(s);
        return true;
    } catch (const Failure& f) {
        error = f.message;
        return false;
    }
}

} // namespace rasterscene
