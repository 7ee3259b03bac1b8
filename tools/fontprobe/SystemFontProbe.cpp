#include "tools/fontprobe/SystemFontProbe.h"

#include "platform/fonts/FontManager.h"
#include "platform/fonts/SystemFontNames.h"
#include "platform/fonts/SystemFontTableSource.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "tools/fontprobe/UnicodeProbe.h"

#include <cstdio>
#include <string>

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

} // namespace

bool hasSystemFontOptions(const qorex::tools::ToolOptions& options) { return options.has("fallback"); }

int runSystemFontProbe(const qorex::tools::ToolOptions& options)
{
    if (!options.arguments().empty())
        return qorex::tools::fail(options.spec().name, "--fallback takes no font", qorex::tools::kExitUsage);
    return runFallback(options);
}

} // namespace fontprobe
