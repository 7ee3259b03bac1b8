/*
 * Builds a scene from one seeded generator, from which each shape draws its place, outline, fill
 * rule, paint and sometimes a blend mode. The order of the draws is part of the result: a draw
 * added, removed or moved changes everything after it for the same seed.
 */
#include "tools/rasterscene/RandomScene.h"

#include <cmath>
#include <random>

namespace rasterscene {

Scene randomScene(int32_t width, int32_t height, int32_t shapes, uint32_t seed, int32_t antialias, int32_t format)
{
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto colour = [&](bool translucent) -> uint32_t {
        // Translucent alphas run from 0x40 to 0xdf, so such a colour is neither invisible nor
        // opaque.
        uint32_t alpha = translucent ? uint32_t(0x40 + random() % 0xa0) : 0xffu;
        return alpha << 24 | uint32_t(random() & 0xffffff);
    };
    Scene scene;
    scene.width = width;
    scene.height = height;
    scene.antialias = antialias;
    scene.format = format;
    scene.hasBackground = true;
    scene.background = 0xfff0f0e8;
    // The largest radius is a sixth of the shorter side: a 600 x 300 target gives 50, so radii run
    // from 10 to 50.
    double scale = std::min(width, height) / 6.0;
    for (int32_t i = 0; i < shapes; ++i) {
        Item item;
        double cx = uniform(0, width), cy = uniform(0, height), r = uniform(0.2, 1.0) * scale;
        int corners = 3 + int(random() % 6);
        bool curved = random() % 2;
        double turn = uniform(0, 6.283);
        for (int k = 0; k < corners; ++k) {
            double a = turn + 6.283 * k / corners;
            double rr = r * uniform(0.4, 1.0);
            Segment s;
            s.x = cx + rr * std::cos(a);
            s.y = cy + rr * std::sin(a);
            if (k == 0) {
                s.kind = Segment::Kind::Move;
            } else if (curved) {
                s.kind = Segment::Kind::Quad;
                // Half a corner step back, which puts the control point midway in angle between
                // the previous corner and this one. At 1.3 r it lies outside the corners, which
                // reach at most r, so the sides bulge outwards.
                double b = a - 3.1416 / corners;
                s.cx = cx + r * 1.3 * std::cos(b);
                s.cy = cy + r * 1.3 * std::sin(b);
            } else {
                s.kind = Segment::Kind::Line;
            }
            item.path.push_back(s);
        }
        item.path.push_back({ Segment::Kind::Close });
        item.rule = random() % 2 ? 1 : 2;
        // Two cases in eight are linear, one is radial and the other five are solid.
        switch (random() % 8) {
        case 0:
        case 1:
            item.paint.kind = Paint::Kind::Linear;
            item.paint.geometry[0] = cx - r;
            item.paint.geometry[1] = cy;
            item.paint.geometry[2] = cx + r;
            item.paint.geometry[3] = cy + uniform(-r, r);
            break;
        case 2:
            item.paint.kind = Paint::Kind::Radial;
            item.paint.geometry[0] = cx;
            item.paint.geometry[1] = cy;
            item.paint.geometry[2] = r;
            item.paint.focal = uniform(-0.9, 0.9);
            break;
        default:
            item.paint.color = colour(random() % 2);
            break;
        }
        if (item.paint.kind != Paint::Kind::Solid) {
            item.paint.spread = uint8_t((random() % 3) * 4);
            // The elements of a braced list are evaluated left to right, so the draws inside it
            // keep a fixed order.
            item.paint.stops = { { 0, colour(false) }, { int32_t(random() % 256), colour(random() % 3 == 0) }, { 255, colour(false) } };
            // Keeps the middle stop above the first one, which sits at ratio 0.
            if (item.paint.stops[1].ratio == 0)
                item.paint.stops[1].ratio = 1;
        }
        if (random() % 6 == 0) {
            static const uint8_t kModes[] = { 3, 4, 5, 6, 7, 8, 13, 14 };
            item.blend = kModes[random() % 8];
        }
        scene.items.push_back(std::move(item));
    }
    return scene;
}

} // namespace rasterscene
