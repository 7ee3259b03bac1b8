/*
 * Prints what the layout engine finds in a text without opening a font: bidi levels, boundaries
 * and scripts, or the justification classes and break kinds a justifier assigns. Both run
 * functions first reject clashing options, then get a buffer from itemizedText, read its flags and
 * destroy it. An error met while the buffer is filled stays in the buffer, so each of them tests
 * b->error() before it prints results.
 */
#include "tools/fontprobe/TextProbe.h"

#include "base/text/unicode/UnicodeConversion.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fontprobe {

using namespace textlayout;

namespace {

// Where a glyph holds a nested buffer, that buffer's levels are printed in its place, so the
// output is one flat list in order.
void printLevels(const GlyphBuffer& b, std::string& out)
{
    for (int32_t i = 0; i < b.count(); ++i) {
        if (const GlyphBuffer* n = b.nested(i))
            printLevels(*n, out);
        else
            out += " " + std::to_string(b.flag(i, GlyphFlag::ResolvedLevel));
    }
}

// Lists the text offsets of the positions that have the given bit set; one word holds both the bit
// and the offset. There is one more position than there are glyphs, so the loop includes count().
std::string boundaries(const GlyphBuffer& b, uint32_t bit)
{
    std::string out;
    for (int32_t p = 0; p <= b.count(); ++p)
        if ((b.positionWord0(p) & bit) != 0)
            out += " " + std::to_string(GlyphBuffer::textOffset(b.positionWord0(p)));
    return out;
}

// A buffer of the option's UTF-8 text, itemized; null after reporting
// (status holds the exit status).
GlyphBuffer* itemizedText(const qorex::tools::ToolOptions& options, const std::string& name, int32_t level,
    int& status)
{
    const std::string text = *options.value(name);
    const size_t needed = base::utf8ToUTF16Buffer(text.data(), text.size(), nullptr, 0);
    // Zero units for nonempty text means the conversion failed. Empty text goes on and gives an
    // empty buffer.
    if (needed == 0 && !text.empty()) {
        status = options.badValue(name, text, "UTF-8 text");
        return nullptr;
    }
    std::vector<uint16_t> units(needed + 1);
    size_t n = base::utf8ToUTF16Buffer(text.data(), text.size(), units.data(), units.size());
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(fontengine::systemHeapContext(), &error, level);
    if (!b) {
        status = qorex::tools::fail(options.spec().name, "out of memory");
        return nullptr;
    }
    // Errors from these two calls are left in the buffer for the caller to test. The caller also
    // owns the buffer and must destroy it.
    b->appendText(units.data(), 0, int32_t(n), fontengine::UnicodeProps::decodeUtf16, 0);
    b->itemize(0, b->count());
    return b;
}

int textError(const qorex::tools::ToolOptions& options, uint32_t error)
{
    return qorex::tools::fail(options.spec().name, "error kind " + std::to_string(layoutErrorKind(error)) + " in the text");
}

} // namespace

bool hasTextOptions(const qorex::tools::ToolOptions& options)
{
    return options.has("bidi") || options.has("clusters");
}

// This is true for --locale alone, which the system font modes take too, and hasUnicodeOptions is
// true for any --breaks. A caller choosing a mode therefore has to ask hasSystemFontOptions before
// this and hasUnicodeOptions after it.
bool hasJustifierOptions(const qorex::tools::ToolOptions& options)
{
    return options.has("justifier") || options.has("locale");
}

int runJustifierProbe(const qorex::tools::ToolOptions& options)
{
    const std::string tool(options.spec().name);
    // As --locale alone is enough to lead here, both options are checked before their values are
    // read.
    if (!options.has("breaks") || !options.has("justifier"))
        return qorex::tools::usageError(tool, "--justifier and --locale go with --breaks TEXT");
    for (const char* other : {"uprops", "bidi", "clusters"})
        if (options.has(other))
            return qorex::tools::fail(tool, std::string("--breaks and --") + other + " are two modes; give one",
                qorex::tools::kExitUsage);
    if (!options.arguments().empty())
        return qorex::tools::usageError(tool, "--breaks takes no font");
    const std::string kind = *options.value("justifier");
    if (kind != "space" && kind != "eastasian")
        return options.badValue("justifier", kind, "space or eastasian");
    const std::string locale = options.value("locale").value_or("");
    int status = 0;
    GlyphBuffer* b = itemizedText(options, "breaks", 0, status);
    if (!b)
        return status;
    uint32_t error = 0;
    // The locale goes to the space justifier only; with eastasian it changes nothing here.
    LineJustifier* j = kind == "space"
        ? LineJustifier::createSpace(b->host(), &error, locale.data(), locale.size())
        : LineJustifier::createEastAsian(b->host(), &error);
    if (j)
        b->assignBreakClasses(0, b->count(), j);
    int result = 0;
    if (!j || b->error()) {
        // Without a justifier the reason is in error; otherwise it is in the buffer.
        result = textError(options, j ? b->error() : error);
    } else {
        std::string classes, breaks;
        for (int32_t i = 0; i < b->count(); ++i)
            classes += " " + std::to_string(b->flag(i, GlyphFlag::JustificationClass));
        // Runs to count() inclusive, so 4 glyphs give 4 classes but 5 break kinds.
        for (int32_t p = 0; p <= b->count(); ++p)
            breaks += " " + std::to_string(b->positionFlag(p, PositionFlag::BreakKind));
        std::printf("classes%s\nbreaks%s\n", classes.c_str(), breaks.c_str());
    }
    LineJustifier::destroy(j);
    GlyphBuffer::destroy(b);
    return result;
}

int runTextProbe(const qorex::tools::ToolOptions& options)
{
    const std::string name = options.has("bidi") ? "bidi" : "clusters";
    if (options.has("bidi") && options.has("clusters"))
        return qorex::tools::fail(options.spec().name, "--bidi and --clusters are two modes; give one",
            qorex::tools::kExitUsage);
    if (!options.arguments().empty())
        return qorex::tools::usageError(options.spec().name, "--" + name + " takes no font");
    int status = 0;
    int64_t level = 0;
    if (!options.integer("level", -1, 1, level, status))
        return status;
    GlyphBuffer* b = itemizedText(options, name, int32_t(level), status);
    if (!b)
        return status;
    int result = 0;
    if (b->error()) {
        result = textError(options, b->error());
    } else if (name == "bidi") {
        std::string levels;
        printLevels(*b, levels);
        // Empty text has no glyph 0 to ask, so its paragraph level is printed as 0.
        std::printf("paragraph %u\nlevels%s\n", b->count() ? b->flag(0, GlyphFlag::ParagraphLevel) : 0u, levels.c_str());
    } else {
        std::string scripts;
        for (int32_t i = 0; i < b->count(); ++i)
            scripts += " " + std::to_string(b->shaping(i, ShapingFlag::Script));
        std::printf("atoms%s\nwords%s\nscripts%s\n", boundaries(*b, kAtomBoundary).c_str(),
            boundaries(*b, kWordBoundary).c_str(), scripts.c_str());
    }
    GlyphBuffer::destroy(b);
    return result;
}

} // namespace fontprobe
