// fontprobe FONT[#face] --info | --cmap | --advances | --cff | --kern L R [--kern L R ...]
// fontprobe FONT[#face] --glyph G --matrix a,b,c,d,tx,ty --outline | --bitmap KIND --png FILE ...
//
// Opens one face of a font file with the font engine and prints, one item a
// line: --info the face's units per em, line metrics, the 12 baselines, OS/2
// and post values; --cmap every mapped code point of 0..0x10FFFF with its
// glyph ("0x41 36"); --advances each glyph's horizontal and vertical
// metrics ("glyph advance lsb vadvance tsb vorigin"); --kern the kerning of
// glyph pairs ("L R x"); --cff the CFF program of a CFF face: its glyph
// count, each glyph's charstring length and font dictionary, and the
// Private DICT values of each font dictionary (16.16 values as integers);
// the glyph modes (tools/fontprobe/GlyphProbe.h) print one glyph's outline
// records or bitmap placement.
// A failure prints "error module=M kind=K site=S"
// and exits 1; bad arguments exit 2.

#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/source/FontTableSource.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "tools/fontprobe/GlyphProbe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace fontengine;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fontprobe FONT[#face] --info | --cmap | --advances | --cff | --kern L R [--kern L R ...]\n"
                         "       fontprobe FONT[#face] --glyph G --matrix a,b,c,d,tx,ty --outline [--outline-mode N]\n"
                         "                 | --bitmap gray|lcd|mono --png FILE  [--hint on|off] [--darken on|off]\n"
                         "                 [--trace-hint]\n");
    return 2;
}

int reportError(uint32_t code)
{
    std::printf("error module=%u kind=%u site=%u\n", errorModule(code), errorKind(code), errorSite(code));
    return 1;
}

void printInfo(FontFace* face, uint32_t faceCount, uint32_t* error)
{
    std::printf("faceCount %u\n", faceCount);
    std::printf("unitsPerEm %d\n", face->unitsPerEm());
    int32_t a, d, g;
    face->lineMetrics(&a, &d, &g);
    std::printf("lineMetrics %d %d %d\n", a, d, g);
    std::printf("hheaDescender %d\n", face->hheaDescender());
    for (int vertical = 0; vertical < 2; ++vertical) {
        std::printf("baselines.%s", vertical ? "vertical" : "horizontal");
        for (uint32_t i = 0; i < 6; ++i)
            std::printf(" %d", face->baseline(error, i, vertical));
        std::printf("\n");
    }
    auto four = [](const char* name, FaceMetrics4 m) {
        std::printf("%s %d %d %d %d\n", name, m.v[0], m.v[1], m.v[2], m.v[3]);
    };
    four("bbox", face->boundingBox());
    four("subscript", face->subscriptMetrics());
    four("superscript", face->superscriptMetrics());
    four("ideographicEmBox", face->ideographicEmBox());
    int32_t p, t;
    face->underlineMetrics(&p, &t);
    std::printf("underline %d %d\n", p, t);
    face->strikeoutMetrics(&p, &t);
    std::printf("strikeout %d %d\n", p, t);
    std::printf("xHeight %d\ncapHeight %d\n", face->xHeight(), face->capHeight());
    std::printf("weightClass %d\nfsType %d\n", face->weightClass(), face->fsType());
    std::printf("panoseSerifStyle %d\nhighContrast %d\n", face->panoseSerifStyle(), int(face->highContrast()));
    std::printf("italicAngle %d\nisFixedPitch %d\n", face->italicAngle(), face->isFixedPitch());
    std::printf("headFlags %d\nmacStyle %d\nindexToLocFormat %d\n", face->headFlags(), face->macStyle(),
                face->indexToLocFormat());
    std::printf("numGlyphs %u\nisCFF %d\nsymbol %d\n", face->numGlyphs(), int(face->isCFF()),
                int(face->isSymbolEncoded()));
    std::printf("hasGSUB %d\nhasGPOS %d\nhasKerning %d\nhasVerticalMetrics %d\n", int(face->hasGSUB()),
                int(face->hasGPOS()), int(face->hasKerning()), int(face->hasVerticalMetrics()));
}

void printCmap(FontFace* face, uint32_t* error)
{
    for (uint32_t c = 0; c <= 0x10FFFF && !*error; ++c) {
        uint16_t glyph = face->glyphForChar(error, c);
        if (glyph)
            std::printf("0x%X %u\n", c, glyph);
    }
}

// The glyph count from maxp, which the face keeps only for TrueType outlines.
uint32_t glyphCount(FontEngineContext* context, uint32_t* error, FontFace* face)
{
    FontTableSource* source = face->source();
    FontTableReader* maxp = source->openTable(context, error, source, face->faceIndex(), makeTag("maxp"));
    if (!maxp)
        return 0;
    uint32_t count = maxp->readU16(error, 4);
    maxp->release();
    return count;
}

void printAdvances(FontEngineContext* context, FontFace* face, uint32_t* error)
{
    uint32_t count = glyphCount(context, error, face);
    for (uint32_t glyph = 0; glyph < count && !*error; ++glyph) {
        std::printf("%u %d %d %d %d %d\n", glyph, face->advanceWidth(error, glyph),
                    face->leftSideBearing(error, glyph), face->verticalAdvance(error, glyph),
                    face->topSideBearing(error, glyph), face->verticalOriginY(error, glyph));
    }
}

void printPrivate(CffFont* font, int32_t dict)
{
    const CffPrivateDict& p = font->privateDict();
    std::printf("private %d", dict);
    const std::pair<const char*, const CffBlueArray*> arrays[] = {
        {"blueValues", &p.blueValues}, {"otherBlues", &p.otherBlues}, {"familyBlues", &p.familyBlues},
        {"familyOtherBlues", &p.familyOtherBlues}, {"stemSnapH", &p.stemSnapH}, {"stemSnapV", &p.stemSnapV}};
    for (auto [name, array] : arrays) {
        std::printf(" %s", name);
        for (uint32_t i = 0; i < array->count; ++i)
            std::printf(",%d", array->values[i]);
    }
    std::printf(" stdHW %d stdVW %d blueScale %d blueShift %d blueFuzz %d defaultWidthX %d nominalWidthX %d"
                " localSubrs %u\n",
                p.stdHW, p.stdVW, p.blueScale, p.blueShift, p.blueFuzz, p.defaultWidthX, p.nominalWidthX,
                font->localSubrCount());
}

void printCff(FontEngineContext* context, FontFace* face, uint32_t* error)
{
    FontTableReader* table = face->table(FaceTable::Cff);
    if (!table) {
        std::printf("cff none\n");
        return;
    }
    CffFont* font = CffFont::open(context, error, table);
    if (!font)
        return;
    std::printf("cff glyphs %u cid %d fontDicts %u globalSubrs %u\n", font->glyphCount(), int(font->isCid()),
                font->fontDictCount(), font->globalSubrCount());
    if (!font->isCid())
        printPrivate(font, -1);
    std::vector<bool> printed(font->fontDictCount(), false);
    for (uint32_t glyph = 0; glyph < font->glyphCount() && !*error; ++glyph) {
        CffRange range = font->charstring(glyph);
        uint32_t dict = font->fontDictOf(glyph);
        std::printf("glyph %u length %u fd %u\n", glyph, range.length, dict);
        if (font->isCid() && dict < printed.size() && !printed[dict]) {
            font->selectFontDict(glyph);
            printPrivate(font, font->currentFontDict());
            printed[dict] = true;
        }
    }
    font->release();
}

bool parseGlyph(const char* text, uint32_t* glyph)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (!*text || *end || value > 0xFFFF)
        return false;
    *glyph = uint32_t(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::string path = argv[1];
    uint32_t faceIndex = 0;
    if (size_t hash = path.rfind('#'); hash != std::string::npos) {
        char* end = nullptr;
        faceIndex = uint32_t(std::strtoul(path.c_str() + hash + 1, &end, 10));
        if (*end)
            return usage();
        path.resize(hash);
    }
    std::string mode = argv[2];
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    fontprobe::GlyphRequest glyphRequest;
    bool glyphMode = mode == "--glyph" || mode == "--matrix";
    if (glyphMode) {
        if (!fontprobe::parseGlyphRequest(argc, argv, 2, glyphRequest))
            return usage();
    } else if (mode == "--kern") {
        for (int i = 2; i < argc; i += 3) {
            uint32_t left, right;
            if (std::strcmp(argv[i], "--kern") || i + 2 >= argc || !parseGlyph(argv[i + 1], &left)
                || !parseGlyph(argv[i + 2], &right))
                return usage();
            pairs.emplace_back(left, right);
        }
    } else if ((mode != "--info" && mode != "--cmap" && mode != "--advances" && mode != "--cff") || argc != 3) {
        return usage();
    }

    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fontprobe: cannot read %s\n", path.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    FontEngineContext* context = systemHeapContext();
    uint32_t error = 0;
    uint32_t faceCount = 0;
    FontTableSource* source = FontTableSource::createFromMemory(context, &error, bytes.data(),
                                                                uint32_t(bytes.size()), 0, &faceCount);
    FontFace* face = error ? nullptr : FontFace::open(context, &error, source, faceIndex);
    bool written = true;
    if (face) {
        if (glyphMode)
            written = fontprobe::runGlyphRequest(context, face, glyphRequest, &error);
        else if (mode == "--info")
            printInfo(face, faceCount, &error);
        else if (mode == "--cmap")
            printCmap(face, &error);
        else if (mode == "--advances")
            printAdvances(context, face, &error);
        else if (mode == "--cff")
            printCff(context, face, &error);
        else
            for (auto [left, right] : pairs) {
                int32_t x, y;
                face->kerning(&error, left, right, &x, &y);
                std::printf("%u %u %d\n", left, right, x);
            }
    }
    FontFace::close(face);
    if (source)
        source->destroy(source);
    if (!written) {
        std::fprintf(stderr, "fontprobe: cannot write %s\n", glyphRequest.png.c_str());
        return 2;
    }
    return error ? reportError(error) : 0;
}
