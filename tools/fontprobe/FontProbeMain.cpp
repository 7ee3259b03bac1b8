// fontprobe FONT[#face] --info | --cmap | --advances | --cff | --kern L,R [--kern L,R ...]
// fontprobe FONT[#face] --glyph G --matrix a,b,c,d,tx,ty --outline | --bitmap KIND --png FILE ...
// fontprobe FONT[#face] --glyph G --df --size PX [--dpi N] [--align 0..3] [--csm LOW,HIGH] [--lcd] --png FILE
// fontprobe FONT[#face] --shape TEXT [--features LIST --script TAG --lang TAG --direction ltr|rtl] | --family-names
// fontprobe --bidi TEXT [--level 0|1|-1] | --clusters TEXT (tools/fontprobe/TextProbe.h)
// fontprobe --breaks TEXT | --uprops U+XXXX (tools/fontprobe/UnicodeProbe.h)
// fontprobe --fallback U+XXXX [--locale L] | --layout TEXT --font NAME ... (tools/fontprobe/SystemFontProbe.h)
// fontprobe --breaks TEXT --justifier space|eastasian [--locale L] (tools/fontprobe/TextProbe.h)
//
// Opens one face of a font file with the font engine and prints, one item a
// line: --info the face's units per em, line metrics, the 12 baselines, OS/2
// and post values; --cmap every mapped code point of 0..0x10FFFF with its
// glyph ("0x41 36"); --advances each glyph's horizontal and vertical
// metrics ("glyph advance lsb vadvance tsb vorigin"); --kern the kerning of
// glyph pairs ("L R x"); --cff the CFF program of a CFF face: its glyph
// count, each glyph's charstring length and font dictionary, and the
// Private DICT values of each font dictionary (16.16 values as integers);
// --shape and --family-names the face's layout and names
// (tools/fontprobe/ShapeProbe.h); the glyph modes (tools/fontprobe/GlyphProbe.h) print one glyph's outline
// records or bitmap placement.
// A failure of the engine prints "fontprobe: FONT: error module=M kind=K
// site=S" on standard error and exits 1; bad arguments and a file that
// cannot be read exit 2.

#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "tools/fontprobe/DistanceProbe.h"
#include "tools/fontprobe/GlyphProbe.h"
#include "tools/fontprobe/ShapeProbe.h"
#include "tools/fontprobe/SystemFontProbe.h"
#include "tools/fontprobe/TextProbe.h"
#include "tools/fontprobe/UnicodeProbe.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace fontengine;

namespace {

// One table serves all modes, so the parser accepts options of different modes together; runTool
// sorts out which mode is meant and refuses clashes between the font modes. An empty second field
// marks a switch that takes no value.
constexpr qorex::tools::OptionSpec kOptions[] = {
    {"info", "", "the face's units per em, line metrics, baselines, OS/2 and post values"},
    {"cmap", "", "every mapped code point with its glyph"},
    {"advances", "", "each glyph's horizontal and vertical metrics"},
    {"cff", "", "the CFF program of a CFF face"},
    {"kern", "L,R", "the kerning of the glyph pair L,R (repeatable)"},
    {"glyph", "G", "the glyph mode: glyph G (with --matrix and --outline or --bitmap)"},
    {"matrix", "a,b,c,d,tx,ty", "the glyph mode's matrix, taken to 16.16; 12,0,0,-12,0,0 is 12 pixels per em"},
    {"outline", "", "print the glyph's outline records"},
    {"outline-mode", "N", "the scaler's outline mode, 0 to 3 (default: 0)"},
    {"bitmap", "KIND", "draw the glyph: gray, lcd or mono (with --png)"},
    {"png", "FILE", "where the bitmap is written"},
    {"hint", "on|off", "hinting (default: on)"},
    {"darken", "on|off", "darkening (default: off)"},
    {"df", "", "the glyph through the distance-field rasterizer (with --size and --png)"},
    {"size", "PX", "--df's font size in pixels"},
    {"dpi", "N", "--df's resolution (default: 72, the size in pixels)"},
    {"align", "0..3", "--df's alignment: 0 off, 1 whole pixels, 2 with thirds, 3 outline hinting (default: 0)"},
    {"csm", "LOW,HIGH", "--df's cutoffs in pixels (default: -0.5,0.5)"},
    {"lcd", "", "--df renders horizontal LCD (RGB PNG) instead of grey"},
    {"trace-hint", "", "print every hinting instruction that runs (TrueType faces): offset, opcode, stack depth"},
    {"shape", "TEXT", "the glyphs of TEXT as [gid=cluster@x,y+advance|...]: through each script run's shaper, or with "
                      "--features/--script/--lang only the features named"},
    {"features", "LIST", "--shape's features: +tag (or tag) applies it, -tag leaves it out; joined by commas"},
    {"script", "TAG", "--shape's OpenType script tag (default: DFLT)"},
    {"lang", "TAG", "--shape's OpenType language system tag (default: dflt)"},
    {"direction", "ltr|rtl", "--shape's direction (default: ltr)"},
    {"family-names", "", "the face's family names, one a line, in the order the face gives them"},
    {"bidi", "TEXT", "no font: the paragraph level and each character's bidi level of TEXT"},
    {"level", "0|1|-1",
     "--bidi's, --layout's or --compose's paragraph level (default: 0; -1 from the first strong character)"},
    {"clusters", "TEXT", "no font: the atom and word boundaries (UTF-16 offsets) and each character's script"},
    {"breaks", "TEXT", "no font: the line-break positions (UTF-16 offsets, ! mandatory) and word boundaries of TEXT"},
    {"uprops", "U+XXXX", "no font: every Unicode property of one code point"},
    {"justifier", "space|eastasian", "with --breaks: each glyph's justification class and each position's break kind"},
    {"locale", "L", "--justifier space's locale (fr: French spacing; th, lo: letter spacing), or --fallback's"},
    {"fallback", "U+XXXX", "no font: the installed families the default fallback lists try for a character, in order"},
    {"layout", "TEXT", "no font file: TEXT shaped with an installed font and fallback, one line per glyph"},
    {"compose", "TEXT", "no font file: TEXT shaped like --layout and composed into lines of --width"},
    {"width", "PX", "--compose's line width in pixels"},
    {"justify", "MODE", "--compose's justification: unjustified, allButLast, allIncludingLast, allButMandatoryBreak"},
    {"tabs", "LIST", "--compose's tab stops, KIND:PX,... (start, center, end, decimal on '.'); then every 48 px"},
    {"commands", "", "with --compose: after each line, its glyph command list replayed, one call a line"},
    {"font", "NAME", "--layout's family or PostScript name (default: Arial)"},
    {"bold", "", "--layout's bold style"},
    {"italic", "", "--layout's italic style"},
    {"size", "PX", "--layout's glyph size in pixels (default: 12)"},
    {"kerning", "on|off", "--layout's kerning between every pair (default: on)"},
    {"ligatures", "N", "--layout's ligature flags of every position, 0 to 15 (default: 3)"},
    {"digit-case", "N", "--layout's digit case: 0 default, 1 lining, 2 old style"},
    {"case-mode", "N", "--layout's case mode of every glyph, 0 to 4"},
    {"resolution", "DPI", "--layout's device resolution (platform faces' advances in whole pixels)"},
    {"rotation", "N", "--layout's glyph rotation, 0 to 3 (1: vertical)"},
    {"baselines", "", "with --layout: the first face's baseline table (roman at 0)"},
};

constexpr std::string_view kExamples[] = {
    "fontprobe /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --info",
    "fontprobe /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --glyph 36 --matrix 24,0,0,24,0,0 --bitmap gray --png glyph.png",
};

// No argument is required here because the text and Unicode modes work without a font file.
// runTool asks for the font itself once those modes have been ruled out.
constexpr qorex::tools::ToolSpec kSpec {
    .name = "fontprobe",
    .arguments = "[FONT[#face]]",
    .about = "Prints what the font engine reads from one face of a font file (one of --info, --cmap, --advances,\n"
             "--cff, --kern), a text shaped with its OpenType features (--shape) or its family names\n"
             "(--family-names), or the scaler's outline or bitmap of one glyph (--glyph); or, with no font, the\n"
             "layout engine's bidi levels (--bidi) or boundaries and scripts (--clusters) of a text, the line breaks\n"
             "and word boundaries of a text (--breaks) or the properties of a code point (--uprops).",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 0,
    .maxArguments = 1,
};

// Hands back the exit status of usageError, so that a caller can report and leave in one return
// statement.
int usage(const std::string& why) { return qorex::tools::usageError(kSpec.name, why); }

// Gives the "how" part of reportError's message. The switch has no default label, so a kind
// without a case falls through to the general words at the end.
const char* kindText(uint32_t kind)
{
    switch (ErrorKind(kind)) {
    case ErrorKind::OutOfMemory: return "out of memory";
    case ErrorKind::IndexOutOfRange: return "an index out of range";
    case ErrorKind::InvalidArgument: return "an argument it cannot take";
    case ErrorKind::Unsupported: return "a form it does not support";
    case ErrorKind::MissingTable: return "a table it needs is missing";
    case ErrorKind::ReadOutsideTable: return "a read outside the data";
    case ErrorKind::MalformedData: return "malformed data";
    case ErrorKind::GrowBufferFailed: return "a buffer could not grow";
    case ErrorKind::LimitReached: return "a limit was reached";
    case ErrorKind::FontNotFound: return "no such font";
    case ErrorKind::ValueOutOfRange: return "a value out of range";
    }
    return "an error";
}

// Gives the "what failed" part of the message, phrased to stand before a colon: module Kern with
// kind MalformedData reads "the kern table: malformed data". A module without a case is called the
// font engine.
const char* moduleText(uint32_t module)
{
    switch (ErrorModule(module)) {
    case ErrorModule::TableReader: return "a table";
    case ErrorModule::BaseTable: return "the BASE table";
    case ErrorModule::Cmap: return "the character map";
    case ErrorModule::Face: return "the face";
    case ErrorModule::MemorySource: return "the file's table directory";
    case ErrorModule::SystemFontSource: return "the installed fonts";
    case ErrorModule::FontManager: return "the face cache";
    case ErrorModule::GlyphLocator: return "the glyph locations";
    case ErrorModule::Head: return "the head table";
    case ErrorModule::Hhea: return "the hhea table";
    case ErrorModule::Hmtx: return "the metrics table";
    case ErrorModule::Kern: return "the kern table";
    case ErrorModule::Vorg: return "the VORG table";
    case ErrorModule::GrowableArray: return "an array";
    case ErrorModule::CharstringInterpreter: return "a charstring";
    case ErrorModule::CffParser: return "the CFF data";
    case ErrorModule::CffScaler: return "the CFF scaler";
    case ErrorModule::ScanConverter: return "the scan converter";
    case ErrorModule::OperandStack: return "the operand stack";
    case ErrorModule::ScalerInterface: return "the scaler";
    case ErrorModule::TrueTypeSetup: return "the TrueType set-up";
    case ErrorModule::NameTable: return "the name table";
    }
    return "the font engine";
}

// "<path>: <what failed>: <how>", the engine's code after it; 'opened'
// says whether the face opened at all (else the file is no font it reads).
int reportError(const std::string& path, uint32_t code, bool opened)
{
    // Standard output is buffered when it goes to a file or pipe, while standard error is not.
    // Flushing first keeps the lines already printed ahead of the message when both end up in the
    // same place.
    std::fflush(stdout);
    // With opened false and a damaged directory the line starts "fontprobe: a.ttf: not a font it
    // can open: the file's table directory: malformed data". The raw module, kind and site numbers
    // follow, since the words alone do not tell one site from another.
    std::fprintf(stderr, "fontprobe: %s: %s%s: %s (engine error module=%u kind=%u site=%u)\n", path.c_str(),
                 opened ? "" : "not a font it can open: ", moduleText(errorModule(code)), kindText(errorKind(code)),
                 errorModule(code), errorKind(code), errorSite(code));
    return 1;
}

// Prints the face's values one group a line. The face count is passed in because it belongs to the
// file and was found when the table source was created. Of the calls here just baseline can report
// an error, which is left for runTool to handle.
void printInfo(FontFace* face, uint32_t faceCount, uint32_t* error)
{
    std::printf("faceCount %u\n", faceCount);
    std::printf("unitsPerEm %d\n", face->unitsPerEm());
    int32_t a, d, g;
    face->lineMetrics(&a, &d, &g);
    std::printf("lineMetrics %d %d %d\n", a, d, g);
    std::printf("hheaDescender %d\n", face->hheaDescender());
    // Two lines of six values make up the 12 baselines, horizontal first. The error is not tested
    // inside the loop, so both lines keep their six columns even when a lookup fails.
    for (int vertical = 0; vertical < 2; ++vertical) {
        std::printf("baselines.%s", vertical ? "vertical" : "horizontal");
        for (uint32_t i = 0; i < 6; ++i)
            std::printf(" %d", face->baseline(error, i, vertical));
        std::printf("\n");
    }
    // Prints a name and the four values of one metrics record, a shape shared by the bounding box,
    // the subscript, the superscript and the ideographic em box.
    auto four = [](const char* name, FaceMetrics4 m) {
        std::printf("%s %d %d %d %d\n", name, m.v[0], m.v[1], m.v[2], m.v[3]);
    };
    four("bbox", face->boundingBox());
    four("subscript", face->subscriptMetrics());
    four("superscript", face->superscriptMetrics());
    four("ideographicEmBox", face->ideographicEmBox());
    int32_t p, t;
    // p and t are reused for the strikeout just below, so the underline pair has to be printed
    // before the next call overwrites it.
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
    // The upper bound is the last Unicode code point and is included. The loop ends at the first
    // engine error, which the caller then reports after the lines printed so far.
    for (uint32_t c = 0; c <= 0x10FFFF && !*error; ++c) {
        uint16_t glyph = face->glyphForChar(error, c);
        // Glyph 0 is the missing-glyph shape, so a result of 0 means the character is not mapped
        // and gets no line.
        if (glyph)
            std::printf("0x%X %u\n", c, glyph);
    }
}

// The glyph count from maxp, which the face keeps only for TrueType outlines.
uint32_t glyphCount(FontEngineContext* context, uint32_t* error, FontFace* face)
{
    FontTableSource* source = face->source();
    FontTableReader* maxp = source->openTable(context, error, source, face->faceIndex(), makeTag("maxp"));
    // Without a maxp table the count is 0, so printAdvances prints no rows and whatever error
    // openTable set reaches the caller.
    if (!maxp)
        return 0;
    // The glyph count follows the table's four-byte version field, hence offset 4. The value is
    // read into a local so that the table can be released before returning.
    uint32_t count = maxp->readU16(error, 4);
    maxp->release();
    return count;
}

void printAdvances(FontEngineContext* context, FontFace* face, uint32_t* error)
{
    uint32_t count = glyphCount(context, error, face);
    // If glyphCount failed, the error is already set and no row is printed. Otherwise the test
    // comes between glyphs, so the row in which an error arises is still printed and is the last
    // one.
    for (uint32_t glyph = 0; glyph < count && !*error; ++glyph) {
        std::printf("%u %d %d %d %d %d\n", glyph, face->advanceWidth(error, glyph),
                    face->leftSideBearing(error, glyph), face->verticalAdvance(error, glyph),
                    face->topSideBearing(error, glyph), face->verticalOriginY(error, glyph));
    }
}

// Prints the Private DICT that the font has selected at the moment. dict is just the label for the
// line, so for a CID font the caller has to call selectFontDict first or the values would belong
// to another dictionary.
void printPrivate(CffFont* font, int32_t dict)
{
    const CffPrivateDict& p = font->privateDict();
    std::printf("private %d", dict);
    // The arrays are paired with their names and printed by one loop in this order. Pointers are
    // used so that the arrays stay in the font's dictionary and are not copied.
    const std::pair<const char*, const CffBlueArray*> arrays[] = {
        {"blueValues", &p.blueValues}, {"otherBlues", &p.otherBlues}, {"familyBlues", &p.familyBlues},
        {"familyOtherBlues", &p.familyOtherBlues}, {"stemSnapH", &p.stemSnapH}, {"stemSnapV", &p.stemSnapV}};
    for (auto [name, array] : arrays) {
        // Values follow the name with commas and no spaces: two values -15 and 0 print as
        // "blueValues,-15,0". An empty array leaves the bare name, so the fields of the line keep
        // their positions.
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
    // A face without CFF outlines is an ordinary answer, not a failure: error stays as it was and
    // the tool can still exit 0.
    if (!table) {
        std::printf("cff none\n");
        return;
    }
    // The table comes from the face and is not released here, while the font opened over it is
    // released at the end of this function.
    CffFont* font = CffFont::open(context, error, table);
    if (!font)
        return;
    std::printf("cff glyphs %u cid %d fontDicts %u globalSubrs %u\n", font->glyphCount(), int(font->isCid()),
                font->fontDictCount(), font->globalSubrCount());
    // A font that is not CID-keyed has one Private DICT for all its glyphs, so it is printed once
    // before them, with -1 in place of a dictionary number.
    if (!font->isCid())
        printPrivate(font, -1);
    // One flag for each font dictionary lets its Private DICT be printed once, right after the
    // first glyph that uses it. With glyphs in dictionaries 0, 0, 1 the private lines follow
    // glyphs 0 and 2. A dictionary that no glyph uses is not printed.
    std::vector<bool> printed(font->fontDictCount(), false);
    for (uint32_t glyph = 0; glyph < font->glyphCount() && !*error; ++glyph) {
        CffRange range = font->charstring(glyph);
        uint32_t dict = font->fontDictOf(glyph);
        std::printf("glyph %u length %u fd %u\n", glyph, range.length, dict);
        // The size test must come before printed[dict], because the dictionary number is read from
        // the font and may lie outside the count.
        if (font->isCid() && dict < printed.size() && !printed[dict]) {
            // Selection goes by glyph, not by dictionary number, and changes the font's state;
            // printPrivate then reads the dictionary chosen here.
            font->selectFontDict(glyph);
            printPrivate(font, font->currentFontDict());
            printed[dict] = true;
        }
    }
    font->release();
}

} // namespace

// Runs one mode and returns the exit status: 0 for success, 1 for an engine error, 2 when the font
// cannot be read or the PNG cannot be written. The modes without a font are handed off first; the
// rest go through choosing a mode, parsing its options, reading the file, running and cleaning up.
static int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> options = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    if (fontprobe::hasSystemFontOptions(*options))
        return fontprobe::runSystemFontProbe(*options);
    // --breaks with --justifier belongs to the justifier probe and --breaks alone to the Unicode
    // probe, so this test has to come before the Unicode one.
    if (fontprobe::hasJustifierOptions(*options))
        return fontprobe::runJustifierProbe(*options);
    if (fontprobe::hasUnicodeOptions(*options))
        return fontprobe::runUnicodeProbe(*options);
    if (fontprobe::hasTextOptions(*options))
        return fontprobe::runTextProbe(*options);
    if (options->arguments().empty())
        return usage("give a font");
    std::string path = options->arguments()[0];
    uint32_t faceIndex = 0;
    // The last '#' separates the face number, so "a#b.ttc#2" means face 2 of "a#b.ttc". A path
    // with a '#' in its name therefore needs a face number too: "a#b.ttf" is refused because
    // "b.ttf" is not a number.
    if (size_t hash = path.rfind('#'); hash != std::string::npos) {
        const std::string number = path.substr(hash + 1);
        char* end = nullptr;
        unsigned long index = std::strtoul(number.c_str(), &end, 10);
        // strtoul stops at the first character it cannot use, so *end catches "2x". An empty
        // number, as in "a.ttc#", leaves *end at the terminator and needs its own test. The range
        // test matters where unsigned long is wider than 32 bits.
        if (number.empty() || *end || index > UINT32_MAX)
            return qorex::tools::usageError(kSpec.name, path + ": '" + number + "' is not a face number");
        faceIndex = uint32_t(index);
        // The path is cut after the number has been checked, so the message above can still show
        // the argument as it was typed.
        path.resize(hash);
    }
    // --df also takes --glyph, so it is looked at first and switches the plain glyph mode off;
    // otherwise one command line would count as two modes.
    const bool distanceMode = options->has("df");
    const bool glyphMode = !distanceMode && fontprobe::hasGlyphOptions(*options);
    std::string mode = distanceMode ? "df" : glyphMode ? "glyph" : "";
    // mode holds the one mode found so far, starting with df or glyph if either applies. With
    // --info --cmap, info is stored first and cmap then finds it occupied, which gives the message
    // naming both.
    for (const char* name : {"info", "cmap", "advances", "cff", "kern", "shape", "family-names"}) {
        if (!options->has(name))
            continue;
        if (!mode.empty())
            return usage("--" + mode + " and --" + name + " are two modes; give one");
        mode = name;
    }
    if (mode.empty())
        return usage("give one of --info, --cmap, --advances, --cff, --kern L,R, --shape TEXT, --family-names and --glyph G");
    fontprobe::ShapeRequest shapeRequest;
    // Each mode's options are parsed before the font file is read, so a bad option is reported
    // even if the file does not exist.
    if (mode == "shape" && !fontprobe::parseShapeRequest(*options, shapeRequest, status))
        return status;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    fontprobe::GlyphRequest glyphRequest;
    if (glyphMode && !fontprobe::parseGlyphRequest(*options, glyphRequest, status))
        return status;
    fontprobe::DistanceRequest distanceRequest;
    if (distanceMode && !fontprobe::parseDistanceRequest(*options, distanceRequest, status))
        return status;
    // --kern can be repeated, and the pairs keep their order on the command line. "36,57" is split
    // at the comma into left 36 and right 57; one bad pair ends the run before anything is
    // printed.
    for (const std::string& pair : options->values("kern")) {
        const size_t comma = pair.find(',');
        uint32_t left, right;
        if (comma == std::string::npos || !fontprobe::parseGlyphNumber(pair.substr(0, comma), &left)
            || !fontprobe::parseGlyphNumber(pair.substr(comma + 1), &right))
            return options->badValue("kern", pair, "two glyph numbers L,R of 0 to 65535");
        pairs.emplace_back(left, right);
    }

    std::optional<std::string> read = qorex::tools::readInputFile(kSpec.name, path);
    if (!read)
        return 2;
    // The table source is given a bare pointer into this vector, so the vector has to stay alive
    // and unchanged until the face is closed and the source destroyed below.
    std::vector<uint8_t> bytes(read->begin(), read->end());

    FontEngineContext* context = systemHeapContext();
    uint32_t error = 0;
    uint32_t faceCount = 0;
    FontTableSource* source = FontTableSource::createFromMemory(context, &error, bytes.data(),
                                                                uint32_t(bytes.size()), 0, &faceCount);
    // The face is opened only when the source was made without an error, so the first error is the
    // one that gets reported.
    FontFace* face = error ? nullptr : FontFace::open(context, &error, source, faceIndex);
    // Starts as true because the modes that write no PNG leave it alone; otherwise they would end
    // in the "cannot write" message below.
    bool written = true;
    if (face) {
        if (distanceMode)
            written = fontprobe::runDistanceRequest(context, face, distanceRequest, &error);
        else if (glyphMode)
            written = fontprobe::runGlyphRequest(context, face, glyphRequest, &error);
        else if (mode == "info")
            printInfo(face, faceCount, &error);
        else if (mode == "cmap")
            printCmap(face, &error);
        else if (mode == "advances")
            printAdvances(context, face, &error);
        else if (mode == "cff")
            printCff(context, face, &error);
        else if (mode == "shape")
            error = fontprobe::runShape(face, shapeRequest);
        else if (mode == "family-names")
            error = fontprobe::printFamilyNames(face);
        else
            for (auto [left, right] : pairs) {
                // The kerning branch is what remains once the other modes have been tested. The
                // call fills both directions but the line shows x alone. The error is not tested
                // between pairs, so each pair gets its line.
                int32_t x, y;
                face->kerning(&error, left, right, &x, &y);
                std::printf("%u %u %d\n", left, right, x);
            }
    }
    // Noted before the face is closed, so that reportError can tell a file that did not open from
    // a font that failed later.
    const bool opened = face != nullptr;
    // The face was opened on the source, so it is closed first and the source destroyed after it.
    // The source can be null when its creation failed, hence the test.
    FontFace::close(face);
    if (source)
        source->destroy(source);
    // A failed write is reported ahead of any engine error and exits with 2. Only the two glyph
    // modes can clear written, so the name comes from one of their two requests.
    if (!written) {
        std::fprintf(stderr, "fontprobe: cannot write %s\n", (distanceMode ? distanceRequest.png : glyphRequest.png).c_str());
        return 2;
    }
    // An engine error gives status 1 even if part of the output has already been printed, so a
    // caller should look at the status before relying on the lines.
    return error ? reportError(path, error, opened) : 0;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
