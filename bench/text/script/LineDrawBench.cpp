// Milliseconds per software frame of a stage of 200 TextLines (Liberation
// Sans, 12 px, device lookup) against the anchor: the same glyphs' outlines
// (FreeType's, at FreeType's unhinted advances) drawn as Shapes with the
// drawing API, 200 shapes in the same places. Two frames each: the whole
// stage drawn again from the kept edges, and drawn after every node's
// edges were dropped (the glyph walk and outline requests included). The
// lines' device glyphs are drawn by FreeType into each node's cached text
// bitmap, which the kept frame only composites. The same 200 lines as the
// masks of 200 bands, drawn after every line's edges were dropped, cover
// with the glyph scaler's outlines (the anchor is the shapes' rebuilt
// frame: the same outlines as edges).
//
// Embedded lines: a movie of 200 lines of 一二三十口日田目 in its embedded
// compact font (12 px, the same grid) against the anchor of a movie
// drawing the same glyphs as shapes, 200 placements of one sprite; both
// played by qvxrun (headless, render workers off), every frame drawn in
// software for a PNG: its ms-per-frame of 20 frames (the frame steps and
// their paint, file writing left out; the first frame draws the whole
// stage, a later one only what changed, which is nothing).

#include "tests/player/display/script/objects/WorldScreen.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kLines = 200, kColumns = 4, kWidth = 800, kHeight = 600;
constexpr double kSize = 12;
constexpr const char* kText = "The quick brown fox jumps";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Construction and calls through the bindings without the world's keeping
// (its table is small): what they make is held by the stage, and on the
// stack (scanned by the collector) until then.
Atom construct(DisplayWorld& w, const char* qualified, std::initializer_list<Atom> args)
{
    qorex::ClassClosure* cls = w.playerClass(qualified);
    std::vector<Atom> argv {cls->atom()};
    argv.insert(argv.end(), args.begin(), args.end());
    return cls->construct(int32_t(args.size()), argv.data());
}

Atom invoke(DisplayWorld& w, Atom object, const char* method, std::initializer_list<Atom> args)
{
    std::vector<Atom> argv {object};
    argv.insert(argv.end(), args.begin(), args.end());
    return qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), w.name(method), int32_t(args.size()),
        argv.data());
}

Atom property(DisplayWorld& w, Atom object, const char* name)
{
    return qorex::getPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), w.name(name));
}

double placeX(int32_t i) { return 5 + (i % kColumns) * 195.0; }
double placeY(int32_t i) { return 12 + (i / kColumns) * 11.5; }

// The i-th line of the stage, shown; 'format' is the lines' ElementFormat.
Atom addLine(DisplayWorld& w, Atom format, int32_t i)
{
    Atom element = construct(w, "zolvo.text.engine.TextElement", {w.str(kText), format});
    Atom block = construct(w, "zolvo.text.engine.TextBlock", {element});
    Atom line = invoke(w, block, "createTextLine", {qorex::kNullObjectAtom, w.num(1000)});
    w.set(line, "x", w.num(placeX(i)));
    w.set(line, "y", w.num(placeY(i)));
    invoke(w, w.stage, "addChild", {line});
    return line;
}

Atom lineFormat(DisplayWorld& w)
{
    Atom description = w.make("zolvo.text.engine.FontDescription", {w.str("LiberationSans")});
    return w.make("zolvo.text.engine.ElementFormat", {description, w.num(kSize)});
}

void addTextLines(DisplayWorld& w, std::vector<SObject*>& nodes)
{
    Atom format = lineFormat(w);
    for (int32_t i = 0; i < kLines; ++i)
        nodes.push_back(w.node(addLine(w, format, i)));
}

// The same lines, each the mask of a red band of its own: a mask covers
// with the glyph scaler's outlines (the line's node keeps them between
// draws), never the text bitmap.
void addMaskingLines(DisplayWorld& w, std::vector<SObject*>& nodes)
{
    Atom format = lineFormat(w);
    for (int32_t i = 0; i < kLines; ++i) {
        Atom band = construct(w, "zolvo.display.Shape", {});
        Atom g = property(w, band, "graphics");
        invoke(w, g, "beginFill", {w.num(0xff0000), w.num(1)});
        invoke(w, g, "drawRect", {w.num(placeX(i)), w.num(placeY(i) - 12), w.num(190), w.num(16)});
        invoke(w, g, "endFill", {});
        invoke(w, w.stage, "addChild", {band});
        Atom line = addLine(w, format, i);
        w.set(band, "mask", line);
        nodes.push_back(w.node(line));
    }
}

// The drawing-API calls of the text's outlines with the pen at (0, 0).
struct OutlineCalls {
    DisplayWorld* w;
    Atom graphics;
    double penX = 0, scale = 1;
    double x(const FT_Vector* v) const { return penX + double(v->x) / 64 * scale; }
    double y(const FT_Vector* v) const { return -double(v->y) / 64 * scale; }
};

void addShapes(DisplayWorld& w, std::vector<SObject*>& nodes)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kFontFile, 0, &face))
        return;
    FT_Set_Char_Size(face, 0, FT_F26Dot6(kSize * 64), 72, 72);
    FT_Outline_Funcs funcs {};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* c = static_cast<OutlineCalls*>(user);
        invoke(*c->w, c->graphics, "moveTo", {c->w->num(c->x(to)), c->w->num(c->y(to))});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* c = static_cast<OutlineCalls*>(user);
        invoke(*c->w, c->graphics, "lineTo", {c->w->num(c->x(to)), c->w->num(c->y(to))});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* c = static_cast<OutlineCalls*>(user);
        invoke(*c->w, c->graphics, "curveTo",
            {c->w->num(c->x(control)), c->w->num(c->y(control)), c->w->num(c->x(to)), c->w->num(c->y(to))});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
    for (int32_t i = 0; i < kLines; ++i) {
        Atom shape = construct(w, "zolvo.display.Shape", {});
        OutlineCalls calls {&w, property(w, shape, "graphics")};
        invoke(w, calls.graphics, "beginFill", {w.num(0), w.num(1)});
        for (const char* p = kText; *p; ++p) {
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(*p)), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
                continue;
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &calls);
            calls.penX += double(face->glyph->linearHoriAdvance) / 65536.0;
        }
        invoke(w, calls.graphics, "endFill", {});
        w.set(shape, "x", w.num(placeX(i)));
        w.set(shape, "y", w.num(placeY(i)));
        invoke(w, w.stage, "addChild", {shape});
        nodes.push_back(w.node(shape));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Frames of the stage the builder makes; with 'rebuild' every node's edges
// are dropped before each frame.
void frames(benchmark::State& state, void (*build)(DisplayWorld&, std::vector<SObject*>&), bool rebuild)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        std::vector<SObject*> nodes;
        build(w, nodes);
        if (nodes.size() != size_t(kLines)) {
            state.SkipWithError("the stage could not be built");
            return;
        }
        screen.render();
        for (auto _ : state) {
            if (rebuild)
                for (SObject* node : nodes)
                    screen.drawer().freeCache(node);
            benchmark::DoNotOptimize(screen.render().size());
        }
    });
}

void TextLinesKeptEdges(benchmark::State& state) { frames(state, addTextLines, false); }
void TextLinesRebuilt(benchmark::State& state) { frames(state, addTextLines, true); }
void MaskingTextLinesRebuilt(benchmark::State& state) { frames(state, addMaskingLines, true); }
void Anchor_ShapesKeptEdges(benchmark::State& state) { frames(state, addShapes, false); }
void Anchor_ShapesRebuilt(benchmark::State& state) { frames(state, addShapes, true); }

// qvxrun's ms per frame of 20 frames of the movie, each drawn for a PNG.
void movieFrames(benchmark::State& state, const char* movie)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "line-draw-bench";
    const std::string command = std::string("SDL_VIDEODRIVER=dummy ") + QX_QVXRUN + " " + movie
                                + " --frames 20 --workers 0 --summary --png " + dir.string() + " 2>&1";
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                output.append(buffer, n);
            if (pclose(pipe) != 0)
                output += "(failed)";
        }
        const size_t at = output.find("ms-per-frame=");
        if (at == std::string::npos || output.find("(failed)") != std::string::npos
            || output.find("lines=0") != std::string::npos) {
            state.SkipWithError(("the movie did not run: " + output).c_str());
            break;
        }
        state.SetIterationTime(std::atof(output.c_str() + at + 13) / 1000);
    }
    std::filesystem::remove_all(dir);
}

void EmbeddedLinesMovie(benchmark::State& state) { movieFrames(state, QX_CFF_LINE_STAGE); }
void Anchor_EmbeddedGlyphShapesMovie(benchmark::State& state) { movieFrames(state, QX_CFF_STAGE_SHAPES); }

BENCHMARK(Anchor_ShapesKeptEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLinesKeptEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(Anchor_ShapesRebuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLinesRebuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(MaskingTextLinesRebuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(Anchor_EmbeddedGlyphShapesMovie)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(EmbeddedLinesMovie)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
} // namespace coreplayer::test
