#include "tools/fontprobe/SystemFontProbe.h"

#include "platform/fonts/FontManager.h"
#include "platform/fonts/SystemFontNames.h"
#include "platform/fonts/SystemFontTableSource.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"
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

std::string utf8(const char16_t* units, uint32_t length)
{
    std::string out;
    for (uint32_t i = 0; i < length; ++i)
        out += char(units[i]);  // the registry's family names are ASCII
    return out;
}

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
        uint32_t openError = 0;
        FontFace* face = FontManager::openFallbackFamily(manager, &openError, name->chars, name->length, nullptr);
        if (!face) {
            std::printf("%s -> not installed\n", family.c_str());
            continue;
        }
        const auto* source = static_cast<const platformfonts::SystemFontTableSource*>(face->source());
        uint32_t mapError = 0;
        const bool maps = face->glyphForChar(&mapError, uint32_t(c)) != 0;
        std::printf("%s -> %s %s\n", family.c_str(), platformfonts::installedFontName(source->postScriptName()),
                    maps ? "maps" : "lacks");
    }
    textlayout::FallbackFontIterator::destroy(iterator);
    textlayout::FallbackFontRegistry::destroy(registry);
    FontManager::destroy(manager);
    if (error) {
        std::fprintf(stderr, "fontprobe: the fallback lists failed (error 0x%08X)\n", unsigned(error));
        return 1;
    }
    return 0;
}


std::string pixels(int32_t fixed11)
{
    if (fixed11 % 2048 == 0)
        return std::to_string(fixed11 / 2048);
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", fixed11 / 2048.0);
    std::string out = text;
    while (out.back() == '0')
        out.pop_back();
    return out;
}

const char* fontNameOf(FontFace* face)
{
    if (!face || !platformfonts::SystemFontTableSource::platformFontOf(face))
        return "none";
    const auto* source = static_cast<const platformfonts::SystemFontTableSource*>(face->source());
    return platformfonts::installedFontName(source->postScriptName());
}

struct LayoutSettings {
    std::u16string text;
    std::u16string font;
    bool bold = false, italic = false;
    int64_t size = 12, ligatures = 3, digitCase = 0, caseMode = 0, resolution = 0, rotation = 0;
    bool baselines = false;
    std::string kerning = "on";
    std::string locale;
};

bool parseLayout(const qorex::tools::ToolOptions& options, LayoutSettings& s, int& status)
{
    const std::string text = *options.value("layout");
    const size_t needed = base::utf8ToUTF16Buffer(text.data(), text.size(), nullptr, 0);
    if (needed == 0 && !text.empty()) {
        status = options.badValue("layout", text, "UTF-8 text");
        return false;
    }
    std::vector<uint16_t> units(needed + 1);
    units.resize(base::utf8ToUTF16Buffer(text.data(), text.size(), units.data(), units.size()));
    s.text.assign(units.begin(), units.end());
    const std::string font = options.value("font").value_or("Arial");
    s.font.assign(font.begin(), font.end());
    s.bold = options.has("bold");
    s.italic = options.has("italic");
    s.locale = options.value("locale").value_or("");
    s.baselines = options.has("baselines");
    if ((options.has("size") && !options.integer("size", 1, 100000, s.size, status)) ||
        (options.has("ligatures") && !options.integer("ligatures", 0, 15, s.ligatures, status)) ||
        (options.has("digit-case") && !options.integer("digit-case", 0, 2, s.digitCase, status)) ||
        (options.has("case-mode") && !options.integer("case-mode", 0, 4, s.caseMode, status)) ||
        (options.has("resolution") && !options.integer("resolution", 1, 10000, s.resolution, status)) ||
        (options.has("rotation") && !options.integer("rotation", 0, 3, s.rotation, status)) ||
        (options.has("kerning") && !options.choice("kerning", {"on", "off"}, s.kerning, status)))
        return false;
    return true;
}

int runLayout(const qorex::tools::ToolOptions& options)
{
    using namespace textlayout;
    LayoutSettings s;
    int status = 0;
    if (!parseLayout(options, s, status))
        return status;
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    FontManager* manager = FontManager::create(host, &error, nullptr);
    FallbackClient client;
    client.open = FontManager::openFallbackFamily;
    client.user = manager;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(host, &error, client);
    if (registry)
        registry->registerDefaults(&error);
    fontengine::FaceStyle style{s.font.data(), uint32_t(s.font.size()), s.bold, s.italic};
    FontFace* face = manager ? manager->openFace(&error, style) : nullptr;
    if (!face) {
        std::fprintf(stderr, "fontprobe: no installed font for '%s' (error 0x%08X)\n",
                     std::string(s.font.begin(), s.font.end()).c_str(), unsigned(error));
        FallbackFontRegistry::destroy(registry);
        FontManager::destroy(manager);
        return 1;
    }
    const fontengine::LocaleEntry* locale = fontengine::LocaleTable::fromString(s.locale.data(), s.locale.size());
    GlyphBuffer* buffer = GlyphBuffer::create(host, &error, 0);
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, s.locale.data(), s.locale.size());
    if (buffer && justifier) {
        buffer->appendText(s.text.data(), 0, int32_t(s.text.size()), fontengine::UnicodeProps::decodeUtf16, 0);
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
        for (int32_t p = 1; p < buffer->count(); ++p) {
            buffer->setPositionFlag(p, PositionFlag::Kerning, s.kerning == "on" ? kKerningOn : kKerningOff);
            buffer->setPositionFlag(p, PositionFlag::Ligatures, uint32_t(s.ligatures));
        }
        buffer->assignBreakClasses(0, buffer->count(), justifier);
        buffer->shape(0, buffer->count(), registry, Fixed11(s.resolution << 11));
        error = buffer->error();
    }
    if (!error) {
        const std::vector<uint32_t> clusters = glyphClusters(*buffer);
        for (int32_t i = 0; i < buffer->count(); ++i) {
            const GlyphFormat& f = buffer->format(i);
            std::printf("%s gid=%u cluster=%u x=%s y=%s advance=%s leading=%s trailing=%s%s\n",
                        fontNameOf(buffer->face(i)), unsigned(buffer->code(i)), unsigned(clusters[size_t(i)]),
                        pixels(f.xPlacement).c_str(), pixels(f.yPlacement).c_str(), pixels(buffer->advance(i)).c_str(),
                        pixels(f.leadingExtent).c_str(), pixels(buffer->entry(i).trailingExtent).c_str(),
                        buffer->flag(i, GlyphFlag::MappedThroughFallback) ? " fallback" : "");
        }
        if (s.baselines && buffer->count() > 0) {
            Fixed11 table[8] = {};
            computeBaselineTable(&error, buffer->face(0), Fixed11(s.size << 11), 3, int32_t(s.rotation), table);
            std::printf("baselines");
            for (int k = 0; k < 6; ++k)
                std::printf(" %s", pixels(table[k]).c_str());
            std::printf("\n");
        }
    }
    LineJustifier::destroy(justifier);
    GlyphBuffer::destroy(buffer);
    FallbackFontRegistry::destroy(registry);
    FontManager::destroy(manager);
    if (error) {
        std::fprintf(stderr, "fontprobe: shaping failed (error 0x%08X)\n", unsigned(error));
        return 1;
    }
    return 0;
}

} // namespace

bool hasSystemFontOptions(const qorex::tools::ToolOptions& options)
{
    return options.has("fallback") || options.has("layout");
}

int runSystemFontProbe(const qorex::tools::ToolOptions& options)
{
    const std::string mode = options.has("layout") ? "layout" : "fallback";
    if (options.has("layout") && options.has("fallback"))
        return qorex::tools::fail(options.spec().name, "--layout and --fallback are two modes; give one",
                                  qorex::tools::kExitUsage);
    if (!options.arguments().empty())
        return qorex::tools::fail(options.spec().name, "--" + mode + " takes no font file (--font names one)",
                                  qorex::tools::kExitUsage);
    return mode == "layout" ? runLayout(options) : runFallback(options);
}

} // namespace fontprobe
