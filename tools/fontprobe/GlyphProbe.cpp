/*
 * Turns the glyph options of the command line into a GlyphRequest and runs it through a
 * FontScaler, printing an outline or a bitmap's placement as text and writing the pixels as a PNG.
 * parseGlyphRequest makes sure that exactly one of outline and bitmap is chosen, so
 * runGlyphRequest can branch on r.outline alone. Engine failures travel through the error word,
 * while the bool result of runGlyphRequest speaks only for the PNG, so a caller has to look at
 * both.
 */
#include "tools/fontprobe/GlyphProbe.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/truetype/TrueTypeScaler.h"
#include "tools/fontprobe/GrayPng.h"
#include "base/commandline/ToolOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fontengine;

namespace fontprobe {

namespace {

// Each number must be followed at once by a comma and the sixth by the end of the string, so a
// seventh number fails. Entries before a bad one are already stored in out.
bool parseMatrix(const char* text, int32_t out[6])
{
    const char* p = text;
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // end == p means that strtod found no number. NaN compares false with >, so it needs the
        // isfinite test. The limit keeps the 16.16 value inside int32_t: 32767 * 65536 is
        // 2147418112, and 12 becomes 786432.
        if (end == p || !std::isfinite(v) || std::fabs(v) > 32767.0)
            return false;
        out[i] = int32_t(std::lround(v * 65536.0));
        if (i < 5 && *end != ',')
            return false;
        if (i == 5 && *end)
            return false;
        p = end + 1;
    }
    return true;
}

void printOutline(const GlyphOutline& o)
{
    std::printf("box %d %d %d %d\n", o.xMin, o.yMin, o.xMax, o.yMax);
    std::printf("pen %d %d\n", o.penX, o.penY);
    std::printf("counts %u %u %u %u\n", o.moveCount, o.lineCount, o.quadCount, o.cubicCount);
    static const char* const kNames[] = {"", "move", "line", "quad", "cubic"};
    // Coordinate words that follow a kind word, indexed by kind: one point for a move or line, two
    // for a quad, three for a cubic.
    static const uint32_t kWords[] = {0, 2, 2, 4, 6};
    for (uint32_t i = 0; i < o.wordCount;) {
        uint32_t kind = o.words[i++];
        // An unknown kind has no known length, so the walk cannot step over it. The second test
        // stops at a record cut short: with 3 words and a move first, i is 1 and 1 + 2 still fits.
        if (kind < 1 || kind > 4 || i + kWords[kind] > o.wordCount)
            break;
        std::printf("%s", kNames[kind]);
        for (uint32_t k = 0; k < kWords[kind]; ++k)
            std::printf(" %d", int32_t(o.words[i++]));
        std::printf("\n");
    }
}

void printHintStep(void*, uint32_t offset, uint8_t opcode, uint32_t depth)
{
    std::printf("hint %u %02X %u\n", offset, opcode, depth);
}

} // namespace

bool parseGlyphNumber(const std::string& text, uint32_t* glyph)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // strtoul gives 0 for empty text with *end at the terminator, so emptiness is tested apart. A
    // number too large for unsigned long comes back as ULONG_MAX and fails the range test.
    if (text.empty() || *end || value > 0xFFFF)
        return false;
    *glyph = uint32_t(value);
    return true;
}

bool hasGlyphOptions(const qorex::tools::ToolOptions& options)
{
    // parseGlyphRequest reads these same names, so an option added there belongs here too. One is
    // enough: a lone --hint on counts, and parseGlyphRequest then reports the missing --glyph.
    for (const char* name : {"glyph", "matrix", "outline", "outline-mode", "bitmap", "png", "hint", "darken", "trace-hint"}) {
        if (options.has(name))
            return true;
    }
    return false;
}

bool parseGlyphRequest(const qorex::tools::ToolOptions& options, GlyphRequest& r, int& status)
{
    const std::string glyph = options.value("glyph").value_or("");
    if (options.has("glyph") && !parseGlyphNumber(glyph, &r.glyph)) {
        status = options.badValue("glyph", glyph, "a glyph number from 0 to 65535");
        return false;
    }
    const std::string matrix = options.value("matrix").value_or("");
    if (options.has("matrix") && !parseMatrix(matrix.c_str(), r.matrix)) {
        status = options.badValue("matrix", matrix, "six numbers a,b,c,d,tx,ty of at most 32767");
        return false;
    }
    r.outline = options.has("outline");
    r.traceHint = options.has("trace-hint");
    int64_t outlineMode = r.outlineMode;
    if (!options.integer("outline-mode", 0, 3, outlineMode, status))
        return false;
    r.outlineMode = uint32_t(outlineMode);
    std::string kind;
    // Seeded from r, which therefore has to arrive with its defaults set.
    std::string hint = r.hint ? "on" : "off", darken = r.darken ? "on" : "off";
    if (!options.choice("bitmap", {"mono", "gray", "lcd"}, kind, status) || !options.choice("hint", {"on", "off"}, hint, status)
        || !options.choice("darken", {"on", "off"}, darken, status))
        return false;
    const bool haveBitmap = options.has("bitmap");
    if (haveBitmap)
        r.renderMode = kind == "mono" ? 0 : kind == "gray" ? 1 : 2;
    r.hint = hint == "on";
    r.darken = darken == "on";
    r.png = options.value("png").value_or("");
    // The first test that holds picks the message. r.outline == haveBitmap is true when both are
    // given and when neither is, so one test covers both mistakes.
    const char* missing = !options.has("glyph")      ? "the glyph mode needs --glyph G"
                          : !options.has("matrix")   ? "the glyph mode needs --matrix a,b,c,d,tx,ty"
                          : r.outline == haveBitmap  ? "the glyph mode takes one of --outline and --bitmap KIND"
                          : haveBitmap && r.png.empty() ? "--bitmap needs --png FILE"
                                                     : nullptr;
    if (missing) {
        status = qorex::tools::usageError(options.spec().name, missing);
        return false;
    }
    return true;
}

bool runGlyphRequest(FontEngineContext* context, FontFace* face, const GlyphRequest& r, uint32_t* error)
{
    uint32_t options = (r.hint ? scaleroptions::kHinting : 0) | (r.darken ? scaleroptions::kDarkening : 0);
    FontScaler* scaler = FontScaler::create(context, error, face, context, r.renderMode, options);
    // True here only says that no PNG write failed; the cause is in error.
    if (!scaler)
        return true;
    // The hook has to be in place before the glyph is requested below. On a face without a
    // TrueType scaler the option has no effect.
    if (r.traceHint && scaler->trueType())
        scaler->trueType()->setHintTrace(printHintStep, nullptr);
    ScalerMatrix m{r.matrix[0], r.matrix[1], r.matrix[2], r.matrix[3], r.matrix[4], r.matrix[5]};
    bool written = true;
    if (r.outline) {
        scaler->setOutlineMode(error, r.outlineMode);
        GlyphOutline outline;
        if (scaler->getGlyphOutline(error, r.glyph, m, outline))
            printOutline(outline);
        // Outside the if, so the words are released after a failed call too.
        context->free(context, outline.words);
    } else {
        GlyphBitmap bitmap;
        if (scaler->getGlyphBitmap(error, r.glyph, m, bitmap)) {
            std::printf("bitmap %d %d %d %d %d %d %d\n", bitmap.width, bitmap.height, bitmap.left, bitmap.top,
                        bitmap.pitch, bitmap.penX, bitmap.penY);
            // A bitmap without area still gets its printed line, but no PNG: writePng answers
            // false for a zero size, which would look like a failed write.
            if (bitmap.width > 0 && bitmap.height > 0) {
                int32_t channels = r.renderMode == 2 ? 3 : 1;
                std::vector<uint8_t> gray;
                const uint8_t* pixels = bitmap.pixels;
                int32_t pitch = bitmap.pitch;
                if (r.renderMode == 0) {
                    // One byte a pixel for the picture.
                    gray.resize(size_t(bitmap.width) * size_t(bitmap.height));
                    // The leftmost pixel is the top bit: x = 10 lies in byte 1 and is shifted down
                    // by 7 - 2 = 5. Source rows step by the bitmap's pitch, gray rows by the
                    // width, so pitch is replaced below.
                    for (int32_t y = 0; y < bitmap.height; ++y)
                        for (int32_t x = 0; x < bitmap.width; ++x)
                            gray[size_t(y) * bitmap.width + x]
                                = (bitmap.pixels[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                    pixels = gray.data();
                    pitch = bitmap.width;
                }
                // Outside mono mode pixels points into the bitmap itself, so this has to come
                // before the free.
                written = writePng(r.png, bitmap.width, bitmap.height, channels, pixels, pitch);
            }
        }
        context->free(context, bitmap.pixels);
    }
    FontScaler::destroy(scaler);
    return written;
}

} // namespace fontprobe
