// Device-font text drawn by a field's device: a run of 44 glyphs laid out
// (fontconfig's face, FreeType's advances) and drawn grey into a 32-bit
// store, per second, against the anchor, cairo_show_glyphs drawing the same
// glyph ids at the same pens with the same face (cairo-ft, hinting off,
// grey) onto an image surface. Glyph images are not cached on our side.
//
// On the shared development machine (load about 30): 255 k glyphs a second
// laid out and drawn, against cairo's 2.8 M (cairo keeps each glyph's image;
// the device renders every outline again).
//
// Also the outline form (device text inside cached surfaces and under an
// alpha transform): the same run laid out and its glyphs made into raster
// edges, against cairo_glyph_path making the same glyphs into a path: 830 k
// glyphs a second (about 480 edges for the run) against cairo's 2.2 M (cairo
// keeps each glyph's path; the device decomposes every outline again).

#include "tests/text/classic/FieldTestSupport.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "text/classic/engine/PlatformEDevice.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// The project's faces, before fontconfig first loads.
const bool g_projectFonts = setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 0) == 0;

const std::u16string kRun = u"The quick brown fox jumps over the lazy dog.";
constexpr int32_t kWidth = 480, kHeight = 40, kPixels = 16;

void BM_FieldDeviceGlyphs(benchmark::State& state)
{
    FieldMovie movie(10, "DefineFont version=2 id=5 name=\"Arial\"\nDefineEditText id=3 bounds=0,9600,0,800 font=5 height=320 flags=0x20\n"
                         "PlaceObject depth=1 id=3\n", false);
    text::RichEdit* f = movie.field();
    if (!f || !g_projectFonts) {
        state.SkipWithError("no field");
        return;
    }
    render::MATRIX::setScaleFloat(0.05f, 0.05f, f->layoutMatrix);
    base::SpinLock lock;
    render::CpuPixelStore store(lock, kWidth, kHeight, render::kStoreArgb);
    store.lock(nullptr, 0);
    platform::fontdraw::DeviceDrawTarget target(store);
    const text::PlatformClipScope scope { &target, render::SRECT::empty() };
    const std::vector<text::EChar> chars = charsOf(kRun);
    for (auto _ : state) {
        text::DevicePass pass(f->device(), &scope);
        f->device().selectFormat(f->charFormat, 10);
        f->device().drawText(4, 28, chars.data(), nullptr, int32_t(chars.size()), 0xff000000u);
    }
    store.unlock(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars.size()));
}
BENCHMARK(BM_FieldDeviceGlyphs)->Unit(benchmark::kMicrosecond);

void BM_FieldDeviceOutlines(benchmark::State& state)
{
    FieldMovie movie(10, "DefineFont version=2 id=5 name=\"Arial\"\nDefineEditText id=3 bounds=0,9600,0,800 font=5 height=320 flags=0x20\n"
                         "PlaceObject depth=1 id=3\n", false);
    text::RichEdit* f = movie.field();
    if (!f || !g_projectFonts) {
        state.SkipWithError("no field");
        return;
    }
    render::MATRIX::setScaleFloat(0.05f, 0.05f, f->layoutMatrix);
    render::EdgeDisplayState display;
    display.antialias = 4;
    const std::vector<text::EChar> chars = charsOf(kRun);
    int64_t edges = 0;
    for (auto _ : state) {
        NodeEdges out;
        text::GlyphCanvas canvas;
        canvas.node = canvas.field = &out;
        canvas.display = &display;
        canvas.deviceOutlines = true;
        render::MATRIX::setScaleFloat(4.0f, 4.0f, canvas.layoutToDevice);
        text::DevicePass pass(f->device());
        f->device().setCanvas(&canvas);
        f->device().selectFormat(f->charFormat, 10);
        f->device().drawText(4, 28, chars.data(), nullptr, int32_t(chars.size()), 0xff000000u);
        f->device().setCanvas(nullptr);
        for (render::REdge* e = out.edges; e; e = e->next)
            ++edges;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars.size()));
    state.counters["edges"] = benchmark::Counter(double(edges) / double(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_FieldDeviceOutlines)->Unit(benchmark::kMicrosecond);

// The benchmark's run laid out for cairo: one glyph a character, advanced
// by the font's own widths from x 4 on the baseline at y 28.
std::vector<cairo_glyph_t> cairoRun(const text::DeviceFont& font)
{
    std::vector<cairo_glyph_t> glyphs;
    double pen = 4;
    for (char16_t c : kRun) {
        const uint32_t glyph = font.glyphOf(c);
        glyphs.push_back({ glyph, pen, 28 });
        pen += double(font.advanceOf(glyph)) * kPixels / font.unitsPerEm();
    }
    return glyphs;
}

void BM_CairoGlyphPath(benchmark::State& state)
{
    text::DeviceFontCache cache;
    const std::shared_ptr<text::DeviceFont> font = cache.font("Arial", kPixels, 0);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<cairo_glyph_t> glyphs = cairoRun(*font);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(font->face(), FT_LOAD_NO_HINTING);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kPixels);
    for (auto _ : state) {
        cairo_glyph_path(cr, glyphs.data(), int(glyphs.size()));
        cairo_path_t* path = cairo_copy_path(cr);
        benchmark::DoNotOptimize(path->num_data);
        cairo_path_destroy(path);
        cairo_new_path(cr);
    }
    cairo_font_face_destroy(face);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs.size()));
}
BENCHMARK(BM_CairoGlyphPath)->Unit(benchmark::kMicrosecond);

void BM_CairoShowGlyphs(benchmark::State& state)
{
    text::DeviceFontCache cache;
    const std::shared_ptr<text::DeviceFont> font = cache.font("Arial", kPixels, 0);
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<cairo_glyph_t> glyphs = cairoRun(*font);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(font->face(), 0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kPixels);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    for (auto _ : state) {
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        cairo_surface_flush(surface);
    }
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs.size()));
}
BENCHMARK(BM_CairoShowGlyphs)->Unit(benchmark::kMicrosecond);

} // namespace
