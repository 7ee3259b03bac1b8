/*
 * Runs three probe modes over the installed fonts and prints what the text engine decides.
 * runSystemFontProbe picks the mode; layout and compose first turn the options into
 * LayoutSettings, then build a ShapedText, whose constructor opens the face, fills a glyph buffer
 * and shapes it. Layout prints the shaped glyphs as they stand, while compose cuts the same buffer
 * into lines and can replay each line's command list through PrintingSink. The fallback mode does
 * no shaping and walks the fallback iterator directly. Lengths travel as fixed-point numbers with
 * 11 fraction bits and are turned into pixels when printed.
 */
#include "tools/fontprobe/SystemFontProbe.h"

#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/systemfonts/SystemFontNames.h"
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/output/GlyphCommandList.h"
#include "text/engine/layout/shape/Shaping.h"
#include "tools/fontprobe/ShapeProbe.h"
#include "tools/fontprobe/UnicodeProbe.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fontprobe {

namespace {

using fontengine::FontFace;
using platformfonts::FontManager;
using textlayout::FallbackClient;
using textlayout::FallbackFontRegistry;
using textlayout::Fixed11;

std::string utf8(const char16_t* units, uint32_t length)
{
    std::string out;
    for (uint32_t i = 0; i < length; ++i)
        out += char(units[i]);  // the registry's family names are ASCII
    return out;
}

// Tests each family the iterator offers for the code point by opening it and looking the character
// up. A family that is not installed or lacks the character is just printed as such and leaves the
// exit status alone; a failure of the lists themselves gives 1.
int runFallback(const qorex::tools::ToolOptions& options)
{
    const std::string text = *options.value("fallback");
    int32_t c = 0;
    if (!parseCodePoint(text, c))
        return options.badValue("fallback", text, "a code point U+0000 to U+10FFFF");
    const std::string localeName = options.value("locale").value_or("");
    const fontengine::LocaleEntry* locale = fontengine::LocaleTable::fromString(localeName.data(), localeName.size());

    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    FontManager* manager = FontManager::create(host, &error, nullptr);
    // The registry opens fonts through this client, whose user pointer is the manager, so the
    // manager has to outlive the registry.
    textlayout::FallbackClient client;
    client.open = FontManager::openFallbackFamily;
    client.user = manager;
    textlayout::FallbackFontRegistry* registry = textlayout::FallbackFontRegistry::create(host, &error, client);
    if (registry)
        registry->registerDefaults(&error);
    textlayout::FallbackFontIterator* iterator = textlayout::FallbackFontIterator::create(
        registry, fontengine::UnicodeProps::script(c), uint32_t(c), locale, nullptr, &error);
    while (!error && iterator && iterator->hasNext()) {
        const textlayout::FallbackFamilyName* name = iterator->nextName();
        const std::string family = utf8(name->chars, name->length);
        // Opening and mapping report into words of their own, because the loop runs only while
        // error is 0 and one family's failure must not cut the list short.
        uint32_t openError = 0;
        FontFace* face = FontManager::openFallbackFamily(manager, &openError, name->chars, name->length, nullptr);
        if (!face) {
            std::printf("%s -> not installed\n", family.c_str());
            continue;
        }
        // The unchecked cast relies on the face having just been opened by FontManager.
        // fontNameOf, which takes faces from buffers and callbacks, tests first.
        const auto* source = static_cast<const platformfonts::SystemFontTableSource*>(face->source());
        uint32_t mapError = 0;
        // Glyph 0 is the missing glyph of a font, so it counts as lacking the character.
        const bool maps = face->glyphForChar(&mapError, uint32_t(c)) != 0;
        std::printf("%s -> %s %s\n", family.c_str(), platformfonts::installedFontName(source->postScriptName()),
                    maps ? "maps" : "lacks");
    }
    // Freed in the reverse order of creation: the iterator was built on the registry, and the
    // registry's client points to the manager.
    textlayout::FallbackFontIterator::destroy(iterator);
    textlayout::FallbackFontRegistry::destroy(registry);
    FontManager::destroy(manager);
    if (error) {
        std::fprintf(stderr, "fontprobe: the fallback lists failed (error 0x%08X)\n", unsigned(error));
        return 1;
    }
    return 0;
}


// Formats a number with 11 fraction bits: 2048 is one pixel, so 24576 prints as 12 and 3072 as
// 1.5. Whole values get no decimal point.
std::string pixels(int32_t fixed11)
{
    if (fixed11 % 2048 == 0)
        return std::to_string(fixed11 / 2048);
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", fixed11 / 2048.0);
    std::string out = text;
    // This stops at a nonzero digit before it reaches the point. The smallest fraction, 1/2048,
    // prints as .0005 and the largest, 2047/2048, as .9995, so four places never round to .0000.
    while (out.back() == '0')
        out.pop_back();
    return out;
}

// Accepts whatever face a glyph has, with "none" for null or for a face without a platform font.
// The test must come before the cast, which does not check the source's type itself.
const char* fontNameOf(FontFace* face)
{
    if (!face || !platformfonts::SystemFontTableSource::platformFontOf(face))
        return "none";
    const auto* source = static_cast<const platformfonts::SystemFontTableSource*>(face->source());
    return platformfonts::installedFontName(source->postScriptName());
}

// The options shared by layout and compose, still in the units of the command line. The initial
// values stand when an option is absent and need not lie in its range: resolution starts at 0,
// though --resolution takes 1 to 10000.
struct LayoutSettings {
    std::u16string text;
    std::u16string font;
    bool bold = false, italic = false;
    int64_t size = 12, ligatures = 3, digitCase = 0, caseMode = 0, resolution = 0, rotation = 0;
    bool baselines = false;
    int64_t paragraphLevel = 0;
    std::string kerning = "on";
    std::string locale;
};

// Fills s from the options and returns false at the first bad value, with status already set. The
// option named by mode must be present, since its value is read without a test.
bool parseLayout(const qorex::tools::ToolOptions& options, const char* mode, LayoutSettings& s, int& status)
{
    const std::string text = *options.value(mode);
    // This first call has no buffer and only measures. Zero units for nonempty text means the
    // conversion failed; empty text is accepted and gives an empty string.
    const size_t needed = base::utf8ToUTF16Buffer(text.data(), text.size(), nullptr, 0);
    if (needed == 0 && !text.empty()) {
        status = options.badValue(mode, text, "UTF-8 text");
        return false;
    }
    // The extra unit keeps the vector from being empty, so data() points to storage even for empty
    // text. The resize then cuts it to the units written.
    std::vector<uint16_t> units(needed + 1);
    units.resize(base::utf8ToUTF16Buffer(text.data(), text.size(), units.data(), units.size()));
    s.text.assign(units.begin(), units.end());
    const std::string font = options.value("font").value_or("Arial");
    s.font.assign(font.begin(), font.end());
    s.bold = options.has("bold");
    s.italic = options.has("italic");
    s.locale = options.value("locale").value_or("");
    s.baselines = options.has("baselines");
    // An option is read only if it was given, which keeps the defaults. The upper limits also keep
    // the later shifts by 11 within 32 bits: 100000 << 11 is 204800000.
    if ((options.has("size") && !options.integer("size", 1, 100000, s.size, status)) ||
        (options.has("ligatures") && !options.integer("ligatures", 0, 15, s.ligatures, status)) ||
        (options.has("digit-case") && !options.integer("digit-case", 0, 2, s.digitCase, status)) ||
        (options.has("case-mode") && !options.integer("case-mode", 0, 4, s.caseMode, status)) ||
        (options.has("resolution") && !options.integer("resolution", 1, 10000, s.resolution, status)) ||
        (options.has("rotation") && !options.integer("rotation", 0, 3, s.rotation, status)) ||
        (options.has("kerning") && !options.choice("kerning", {"on", "off"}, s.kerning, status)) ||
        (options.has("level") && !options.integer("level", -1, 1, s.paragraphLevel, status)))
        return false;
    return true;
}

// The settings' text shaped with the installed font and the default
// fallback lists; error is 0 when all went well.
struct ShapedText {
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    FontManager* manager = nullptr;
    FallbackFontRegistry* registry = nullptr;
    textlayout::GlyphBuffer* buffer = nullptr;
    textlayout::LineJustifier* justifier = nullptr;
    // Set when the font could not be opened. The constructor has then printed the message, so
    // callers return 1 without reporting again.
    bool noFace = false;

    // The order matters: glyph attributes are set first, then the text is itemized, then the
    // position flags and break classes are set, and shaping comes last. The constructor can return
    // early, so callers test noFace and then error before they use buffer.
    explicit ShapedText(const LayoutSettings& s)
    {
        using namespace textlayout;
        manager = FontManager::create(host, &error, nullptr);
        FallbackClient client;
        client.open = FontManager::openFallbackFamily;
        client.user = manager;
        registry = FallbackFontRegistry::create(host, &error, client);
        if (registry)
            registry->registerDefaults(&error);
        fontengine::FaceStyle style{s.font.data(), uint32_t(s.font.size()), s.bold, s.italic};
        FontFace* face = manager ? manager->openFace(&error, style) : nullptr;
        if (!face) {
            std::fprintf(stderr, "fontprobe: no installed font for '%s' (error 0x%08X)\n",
                         std::string(s.font.begin(), s.font.end()).c_str(), unsigned(error));
            noFace = true;
            return;
        }
        const fontengine::LocaleEntry* locale = fontengine::LocaleTable::fromString(s.locale.data(), s.locale.size());
        buffer = GlyphBuffer::create(host, &error, int32_t(s.paragraphLevel));
        justifier = LineJustifier::createSpace(host, &error, s.locale.data(), s.locale.size());
        if (!buffer || !justifier)
            return;
        buffer->appendText(s.text.data(), 0, int32_t(s.text.size()), fontengine::UnicodeProps::decodeUtf16, 0);
        // Each glyph carries the same four words as client data, with bold in the third and italic
        // in the fourth.
        const uint32_t words[4] = {0, 0, s.bold ? 1u : 0u, s.italic ? 1u : 0u};
        for (int32_t i = 0; i < buffer->count(); ++i) {
            buffer->setFace(i, face);
            buffer->setLocale(i, locale);
            buffer->setSize(i, Fixed11(s.size << 11));
            buffer->setShaping(i, ShapingFlag::DigitCase, uint32_t(s.digitCase));
            buffer->setShaping(i, ShapingFlag::CaseMode, uint32_t(s.caseMode));
            buffer->setFlag(i, GlyphFlag::Rotation, uint32_t(s.rotation));
            std::memcpy(buffer->clientData(i), words, sizeof(words));
        }
        buffer->itemize(0, buffer->count());
        // Positions lie between glyphs, with 0 before the first and count() after the last. Only
        // the inner ones are set here: for 3 glyphs, positions 1 and 2.
        for (int32_t p = 1; p < buffer->count(); ++p) {
            buffer->setPositionFlag(p, PositionFlag::Kerning, s.kerning == "on" ? kKerningOn : kKerningOff);
            buffer->setPositionFlag(p, PositionFlag::Ligatures, uint32_t(s.ligatures));
        }
        buffer->assignBreakClasses(0, buffer->count(), justifier);
        buffer->shape(0, buffer->count(), registry, Fixed11(s.resolution << 11));
        error = buffer->error();
    }
    // The destructor frees all four objects, so a copy would free them a second time.
    ShapedText(const ShapedText&) = delete;
    ~ShapedText()
    {
        // Reverse order of creation: the buffer's glyphs were given a face opened by the manager,
        // and the registry's client points to the manager. After an early return some of these
        // pointers are still null.
        textlayout::LineJustifier::destroy(justifier);
        textlayout::GlyphBuffer::destroy(buffer);
        FallbackFontRegistry::destroy(registry);
        FontManager::destroy(manager);
    }
};

int runLayout(const qorex::tools::ToolOptions& options)
{
    using namespace textlayout;
    LayoutSettings s;
    int status = 0;
    if (!parseLayout(options, "layout", s, status))
        return status;
    ShapedText shaped(s);
    if (shaped.noFace)
        return 1;
    // A reference, so that a failure in computeBaselineTable reaches the test at the end. The
    // glyph lines have been printed by then.
    uint32_t& error = shaped.error;
    GlyphBuffer* buffer = shaped.buffer;
    if (!error) {
        // Has one entry per glyph, indexed like the buffer, and ties each glyph back to the text,
        // since glyphs and UTF-16 units need not match one to one after shaping.
        const std::vector<uint32_t> clusters = glyphClusters(*buffer);
        for (int32_t i = 0; i < buffer->count(); ++i) {
            const GlyphFormat& f = buffer->format(i);
            // The strings made by pixels are temporaries that live until the whole printf call is
            // done, so their c_str() pointers hold for its length.
            std::printf("%s gid=%u cluster=%u x=%s y=%s advance=%s leading=%s trailing=%s%s\n",
                        fontNameOf(buffer->face(i)), unsigned(buffer->code(i)), unsigned(clusters[size_t(i)]),
                        pixels(f.xPlacement).c_str(), pixels(f.yPlacement).c_str(), pixels(buffer->advance(i)).c_str(),
                        pixels(f.leadingExtent).c_str(), pixels(buffer->entry(i).trailingExtent).c_str(),
                        buffer->flag(i, GlyphFlag::MappedThroughFallback) ? " fallback" : "");
        }
        // The table comes from glyph 0's face, hence the test for a nonempty buffer.
        if (s.baselines && buffer->count() > 0) {
            Fixed11 table[8] = {};
            computeBaselineTable(&error, buffer->face(0), Fixed11(s.size << 11), 3, int32_t(s.rotation), table);
            std::printf("baselines");
            for (int k = 0; k < 6; ++k)
                std::printf(" %s", pixels(table[k]).c_str());
            std::printf("\n");
        }
    }
    if (error) {
        std::fprintf(stderr, "fontprobe: shaping failed (error 0x%08X)\n", unsigned(error));
        return 1;
    }
    return 0;
}

// --tabs KIND:PX,...: stops in order (KIND start, center, end or decimal
// with "." as its token); beyond them a start stop every 48 pixels.
struct ProbeTabs {
    textlayout::TabStopProvider provider;
    std::vector<textlayout::TabStop> stops;
    ProbeTabs()
    {
        // The callback finds its stops through this pointer, so the object must stay where it was
        // built; a copy's provider would still point to the first object.
        provider.user = this;
        provider.nextTabStop = [](textlayout::TabStopProvider* p, Fixed11 current, textlayout::TabStop* out) {
            // Takes the first listed stop past current, not the nearest one: with stops at 200 and
            // 100 in that order, a tab at 50 goes to 200.
            for (const textlayout::TabStop& stop : static_cast<ProbeTabs*>(p->user)->stops)
                if (stop.position > current) {
                    *out = stop;
                    return true;
                }
            // Gives the next multiple of 48 pixels strictly past current: from 100 pixels that is
            // 144, and from exactly 96 it is 144 too.
            const Fixed11 step = 48 << 11;
            *out = textlayout::TabStop{(current / step + 1) * step, textlayout::TabKind::Start, nullptr, 0};
            return true;
        };
        provider.minimumTabFlag = [](textlayout::TabStopProvider*) { return false; };
    }
};

// Answers whether a decimal token starts at a text offset. It keeps a pointer to the caller's
// string and gives the matcher one to itself, so both objects must stay in place while lines are
// composed.
struct ProbeDecimal {
    textlayout::DecimalTokenMatcher matcher;
    const std::u16string* text;
    explicit ProbeDecimal(const std::u16string* t) : text(t)
    {
        matcher.user = this;
        matcher.isTokenAt = [](textlayout::DecimalTokenMatcher* m, uint32_t offset, const void* token, int32_t length) {
            const std::u16string& text = *static_cast<ProbeDecimal*>(m->user)->text;
            const char* chars = static_cast<const char*>(token);
            // A token that would run past the end of the text does not match. In the text 3.5 the
            // token "." matches at offset 1 and not at offset 2.
            for (int32_t k = 0; k < length; ++k)
                if (offset + uint32_t(k) >= text.size() || text[offset + uint32_t(k)] != char16_t(chars[k]))
                    return false;
            return true;
        };
    }
};

// Reads the list item by item: start:100,decimal:200 gives stops at 204800 and 409600 in fixed
// point. Without --tabs the stops stay empty and just the regular 48-pixel ones apply. A bad item
// sets status and leaves the earlier stops in tabs.
bool parseTabs(const qorex::tools::ToolOptions& options, ProbeTabs& tabs, int& status)
{
    const std::string list = options.value("tabs").value_or("");
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string item = list.substr(at, comma - at);
        const size_t colon = item.find(':');
        // Without a colon this takes the whole item; position then becomes -1, so the item is
        // rejected even if its kind is valid.
        const std::string kind = item.substr(0, colon);
        const textlayout::TabKind kinds[] = {textlayout::TabKind::Start, textlayout::TabKind::Center,
                                             textlayout::TabKind::End, textlayout::TabKind::Decimal};
        // Matched with kinds by index, so both arrays must keep the same order.
        const char* names[] = {"start", "center", "end", "decimal"};
        int found = -1;
        for (int k = 0; k < 4; ++k)
            if (kind == names[k])
                found = k;
        char* stop = nullptr;
        const long position = colon == std::string::npos ? -1 : std::strtol(item.c_str() + colon + 1, &stop, 10);
        // strtol leaves stop at the first character it did not read, so start:100px is rejected
        // for its tail.
        if (found < 0 || position < 0 || position > 100000 || !stop || *stop) {
            status = options.badValue("tabs", item, "start|center|end|decimal:PX");
            return false;
        }
        tabs.stops.push_back({Fixed11(position << 11), kinds[found], ".", 1});
        // After the last item this lands beyond the end of the list, which ends the loop.
        at = comma + 1;
    }
    return true;
}

// Prints each call of a replayed command list on its own line.
struct PrintingSink {
    textlayout::GlyphCommandSink sink;
    // The callbacks ignore the sink they are given and keep no state between calls. Nesting is not
    // tracked, so calls inside a group are indented like those outside it.
    PrintingSink()
    {
        using textlayout::GlyphAtom;
        using textlayout::GlyphCommandSink;
        sink.glyph = [](GlyphCommandSink*, FontFace* face, uint32_t id, Fixed11 size, const uint8_t*, Fixed11 x,
                        Fixed11 y, int32_t rotation) {
            std::printf("  glyph %s gid=%u size=%s x=%s y=%s rotation=%d\n", fontNameOf(face), unsigned(id),
                        pixels(size).c_str(), pixels(x).c_str(), pixels(y).c_str(), int(rotation));
        };
        sink.inlineBox = [](GlyphCommandSink*, uint32_t code, const uint8_t*, Fixed11 x, Fixed11 y, int32_t rotation) {
            std::printf("  box code=%u x=%s y=%s rotation=%d\n", unsigned(code), pixels(x).c_str(), pixels(y).c_str(),
                        int(rotation));
        };
        sink.nestedBegin = [](GlyphCommandSink*, int32_t, Fixed11 x, Fixed11 y, int32_t rotation, int32_t a,
                              int32_t b) {
            std::printf("  group x=%s y=%s rotation=%d extents=%s,%s\n", pixels(x).c_str(), pixels(y).c_str(),
                        int(rotation), pixels(a).c_str(), pixels(b).c_str());
        };
        sink.nestedEnd = [](GlyphCommandSink*) { std::printf("  end group\n"); };
        sink.boundary = [](GlyphCommandSink*, int32_t flag) { std::printf("  boundary %d\n", int(flag)); };
        sink.atom = [](GlyphCommandSink*, const GlyphAtom& a) {
            std::printf("  atom left=%s center=%s right=%s text=%u-%u words=%u,%u level=%d\n", pixels(a.left).c_str(),
                        pixels(a.center).c_str(), pixels(a.right).c_str(), unsigned(a.startOffset),
                        unsigned(a.endOffset), unsigned(a.startWord), unsigned(a.endWord), int(a.level));
        };
    }
};

// The line's baseline shift from its first glyph's face and size (roman
// at 0), then its command list replayed into the printer.
void printCommands(textlayout::GlyphBuffer* buffer, int32_t start, const textlayout::LineResult& line)
{
    using namespace textlayout;
    // Stays all zero when the line is empty or its first glyph has no face. No shift is applied
    // then, but the command list is still built with this table.
    Fixed11 table[8] = {};
    if (start < line.lineEnd && buffer->face(start)) {
        computeBaselineTable(buffer->errorWord(), buffer->face(start), buffer->size(start), 3,
                             int32_t(buffer->flag(start, GlyphFlag::Rotation)), table);
        // The shift has to come before buildCommandList, so that the list is made from the shifted
        // glyphs.
        buffer->applyBaselineShift(start, line.lineEnd, table);
    }
    GlyphCommandList* list = buffer->buildCommandList(start, line.contentEnd, line.lineEnd, table);
    PrintingSink printer;
    GlyphCommandList::replay(list, &printer.sink);
    // The list belongs to this function and is freed with the buffer's own host once the replay is
    // over.
    GlyphCommandList::destroy(buffer->host(), list);
}

// Composes one line at a time, each starting where the last one ended, until the glyphs run out.
// All options are parsed before any font is opened, so a bad value produces no partial output.
int runCompose(const qorex::tools::ToolOptions& options)
{
    using namespace textlayout;
    LayoutSettings s;
    int status = 0;
    int64_t width = 0;
    std::string justify = "unjustified";
    ProbeTabs tabs;
    if (!parseLayout(options, "compose", s, status) ||
        !options.integer("width", 1, 1000000, width, status) ||
        (options.has("justify") &&
         !options.choice("justify", {"unjustified", "allButLast", "allIncludingLast", "allButMandatoryBreak"}, justify,
                         status)) ||
        !parseTabs(options, tabs, status))
        return status;
    ShapedText shaped(s);
    if (shaped.noFace)
        return 1;
    GlyphBuffer* buffer = shaped.buffer;
    if (!shaped.error) {
        // The index is cast to LineJustification, so this order must match the enumerators'
        // values.
        const char* modes[] = {"unjustified", "allButLast", "allIncludingLast", "allButMandatoryBreak"};
        for (int k = 0; k < 4; ++k)
            if (justify == modes[k])
                shaped.justifier->lineJustification = LineJustification(k);
        ProbeDecimal decimal(&s.text);
        for (int32_t start = 0; start < buffer->count() && !buffer->error();) {
            LineResult line;
            // The limit of 1000000 on the width keeps this shift within a signed 32-bit number:
            // the result is at most 2048000000.
            buffer->composeLine(start, buffer->count(), Fixed11(width << 11), true, shaped.justifier, &tabs.provider,
                                &decimal.matcher, nullptr, &line);
            // A line that does not move past start would keep the loop running forever.
            if (buffer->error() || line.lineEnd <= start)
                break;
            // The line ends at a position where a break is prohibited, so the break was forced.
            const bool emergency = buffer->positionFlag(line.lineEnd, PositionFlag::BreakKind) == kBreakProhibited;
            std::printf("line start=%d content=%d end=%d natural=%s justified=%s%s\n", int(start),
                        int(line.contentEnd), int(line.lineEnd), pixels(line.naturalWidth).c_str(),
                        pixels(line.justifiedWidth).c_str(), emergency ? " emergency" : "");
            if (options.has("commands"))
                printCommands(buffer, start, line);
            start = line.lineEnd;
        }
        // Composing and printCommands report into the buffer's error word, so it is carried over
        // for the test below.
        shaped.error = buffer->error();
    }
    if (shaped.error) {
        std::fprintf(stderr, "fontprobe: composition failed (error 0x%08X)\n", unsigned(shaped.error));
        return 1;
    }
    return 0;
}

} // namespace

bool hasSystemFontOptions(const qorex::tools::ToolOptions& options)
{
    return options.has("fallback") || options.has("layout") || options.has("compose");
}

// Expects one of the three mode options to be present, which hasSystemFontOptions tells. With
// none, the mode falls through to fallback and runFallback would read a value that is not there.
int runSystemFontProbe(const qorex::tools::ToolOptions& options)
{
    const std::string mode = options.has("compose") ? "compose" : options.has("layout") ? "layout" : "fallback";
    // Adding the flags catches any two modes given together, whichever one was picked above.
    if (int(options.has("layout")) + int(options.has("fallback")) + int(options.has("compose")) > 1)
        return qorex::tools::fail(options.spec().name, "--layout, --compose and --fallback are modes; give one",
                                  qorex::tools::kExitUsage);
    if (!options.arguments().empty())
        return qorex::tools::usageError(options.spec().name, "--" + mode + " takes no font file (--font names one)");
    if (mode == "compose")
        return runCompose(options);
    return mode == "layout" ? runLayout(options) : runFallback(options);
}

} // namespace fontprobe
