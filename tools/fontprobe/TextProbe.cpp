#include "tools/fontprobe/TextProbe.h"

#include "base/text/unicode/UnicodeConversion.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fontprobe {

using namespace textlayout;

namespace {

void printLevels(const GlyphBuffer& b, std::string& out)
{
    for (int32_t i = 0; i < b.count(); ++i) {
        if (const GlyphBuffer* n = b.nested(i))
            printLevels(*n, out);
        else
            out += " " + std::to_string(b.flag(i, GlyphFlag::ResolvedLevel));
    }
}

std::string boundaries(const GlyphBuffer& b, uint32_t bit)
{
    std::string out;
    for (int32_t p = 0; p <= b.count(); ++p)
        if ((b.positionWord0(p) & bit) != 0)
            out += " " + std::to_string(GlyphBuffer::textOffset(b.positionWord0(p)));
    return out;
}

} // namespace

bool hasTextOptions(const qorex::tools::ToolOptions& options)
{
    return options.has("bidi") || options.has("clusters");
}

int runTextProbe(const qorex::tools::ToolOptions& options)
{
    const std::string name = options.has("bidi") ? "bidi" : "clusters";
    if (options.has("bidi") && options.has("clusters"))
        return qorex::tools::fail(options.spec().name, "--bidi and --clusters are two modes; give one",
            qorex::tools::kExitUsage);
    if (!options.arguments().empty())
        return qorex::tools::fail(options.spec().name, "--" + name + " takes no font", qorex::tools::kExitUsage);
    int status = 0;
    int64_t level = 0;
    if (!options.integer("level", -1, 1, level, status))
        return status;
    const std::string text = *options.value(name);
    const size_t needed = base::utf8ToUTF16Buffer(text.data(), text.size(), nullptr, 0);
    if (needed == 0 && !text.empty())
        return options.badValue(name, text, "UTF-8 text");
    std::vector<uint16_t> units(needed + 1);
    size_t n = base::utf8ToUTF16Buffer(text.data(), text.size(), units.data(), units.size());
    LayoutHost* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(host, &error, int32_t(level));
    if (!b)
        return qorex::tools::fail(options.spec().name, "out of memory");
    b->appendText(units.data(), 0, int32_t(n), fontengine::UnicodeProps::decodeUtf16, 0);
    b->itemize(0, b->count());
    int result = 0;
    if (b->error()) {
        result = qorex::tools::fail(options.spec().name,
            "error kind " + std::to_string(layoutErrorKind(b->error())) + " in the text");
    } else if (name == "bidi") {
        std::string levels;
        printLevels(*b, levels);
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
