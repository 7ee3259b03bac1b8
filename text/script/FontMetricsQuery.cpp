/*
 * Turns a font description into an engine face and reads measurements from it. A comma-separated
 * name list is tried part by part, against either the running movie's embedded fonts or the
 * installed ones, and the fallback face is used when no part yields a face. Format metrics then
 * scale the face's font units to the format's size. The engine lock must be held around face
 * selection and use: formatMetrics takes it itself, while a direct caller of faceForDescription
 * must already hold it.
 */
#include "text/script/FontMetricsQuery.h"

#include "text/engine/systemfonts/FontAlias.h"
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "text/compact/CompactFontFace.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/script/EngineNatives.h"
#include "player/display/script/objects/RunningMovie.h"
#include "text/script/host/TextEngineContext.h"
#include "text/script/host/TextEngineLock.h"

#include "base/text/fonts/GenericFontNames.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "vm/core/strings/StringCopies.h"

#include <string>

namespace coreplayer::textengine {

namespace {

std::u16string unitsOf(qorex::String* s)
{
    // The characters are copied into a string of their own, so the result does not depend on the
    // temporary copy.
    qorex::StringUtf16Copy copy(s);
    return std::u16string(copy.data(), size_t(copy.length()));
}

std::string utf8Of(const std::u16string& units)
{
    // Converts in two passes: the call with a null buffer gives the size to allocate, and the
    // second writes the bytes and trims the string to the count it returns.
    std::string bytes(base::utf16ToUTF8Buffer(reinterpret_cast<const uint16_t*>(units.data()), units.size(), nullptr, 0),
                      '\0');
    bytes.resize(base::utf16ToUTF8Buffer(reinterpret_cast<const uint16_t*>(units.data()), units.size(), bytes.data(),
                                         bytes.size()));
    return bytes;
}

// The platform's name for a generic device name ("_sans", "_serif",
// "_typewriter", the Japanese ones); others as they are.
std::u16string deviceName(std::u16string name)
{
    if (name.empty())
        return name;
    const std::string bytes = utf8Of(name);
    const std::string mapped = base::mapGenericFontNameForEngine(bytes);
    // An unmapped name returns in its original UTF-16 units, without a trip through UTF-8 and
    // back.
    if (mapped == bytes)
        return name;
    std::u16string units(base::utf8ToUTF16Buffer(mapped.data(), mapped.size(), nullptr, 0), u'\0');
    units.resize(base::utf8ToUTF16Buffer(mapped.data(), mapped.size(), reinterpret_cast<uint16_t*>(units.data()),
                                         units.size()));
    return units;
}

// Where an embedded lookup searches: the running movie and its player.
struct EmbeddedLookup {
    const ScriptPlayer* movie = nullptr;
    CorePlayer* player = nullptr;
};

// The engine face of the movie's compact (DefineFont4) font of the name
// and style (bold 1, italic 2; the movie's version decides whether other
// styles of the name answer too); null when the movie has none or the
// engine refuses its font.
fontengine::FontFace* embeddedFace(const EmbeddedLookup& lookup, const std::u16string& name, bool bold, bool italic)
{
    if (!lookup.movie || !lookup.player)
        return nullptr;
    const std::string bytes = utf8Of(name);
    // The style bits add up: plain is 0, bold 1, italic 2, bold italic 3.
    const uint8_t style = uint8_t((bold ? 1 : 0) | (italic ? 2 : 0));
    // The cast yields null both when nothing was found and when the result is not a movie
    // character; either way this name has no embedded face.
    auto* font = dynamic_cast<MovieCharacter*>(
        ScriptThread::findFontByNameAndStyle(lookup.movie, bytes.c_str(), style, true, true));
    if (!font)
        return nullptr;
    // The glyph code makes and reads the character's compact face under
    // the globals' critical section, band workers included.
    KKgc::PlatformCriticalSectionLock hold(globalsOf(*lookup.player).globalsLock());
    text::CompactFontFace* compact = text::CompactFontFace::of(*font);
    return compact ? compact->layoutFace() : nullptr;
}

// The face of the first part of the comma-separated list that has one:
// the running movie's embedded fonts for an embedded lookup, the
// installed fonts otherwise.
fontengine::FontFace* faceForList(TextEngineContext& context, const std::u16string& list,
                                  const EmbeddedLookup* embedded, bool bold, bool italic)
{
    size_t start = 0;
    // The test includes start equal to the size, so a list ending in a comma still produces one
    // last, empty part.
    while (start <= list.size()) {
        size_t comma = list.find(u',', start);
        const bool last = comma == std::u16string::npos;
        std::u16string part = list.substr(start, last ? std::u16string::npos : comma - start);
        // Leading spaces go from each part, trailing ones only from parts followed by a comma. The
        // list " A , B " is thus searched as "A" and then "B " with its final space.
        const size_t first = part.find_first_not_of(u' ');
        part = first == std::u16string::npos ? std::u16string() : part.substr(first);
        if (!last)
            while (!part.empty() && part.back() == u' ')
                part.pop_back();
        // An empty part ends the whole search instead of being skipped: in "A,,B" the name B is
        // not tried, and the caller moves on to the fallback face.
        if (part.empty())
            return nullptr;
        if (embedded) {
            if (fontengine::FontFace* face = embeddedFace(*embedded, part, bold, italic))
                return face;
        } else {
            const std::u16string name = deviceName(part);
            // The error of a single failed name is dropped, since the next name or the fallback
            // may still succeed.
            uint32_t error = 0;
            if (fontengine::FontFace* face =
                    context.deviceFace(&error, name.data(), uint32_t(name.size()), bold, italic))
                return face;
        }
        if (last)
            break;
        start = comma + 1;
    }
    return nullptr;
}

} // namespace

fontengine::FontFace* faceForDescription(FontDescriptionObject* description, uint32_t* error)
{
    TextEngineContext& context = TextEngineContext::get();
    fontengine::FontFace* face = nullptr;
    // A missing description, a missing name and an empty name all skip the search and lead to the
    // fallback face.
    if (description && description->fontName() && description->fontName()->length() > 0) {
        EmbeddedLookup embedded;
        // Code 1 is "embeddedCFF". Only then are the movie and player looked up; for device fonts
        // a null lookup is passed, which selects the installed fonts.
        if (description->fontLookup() == 1) {
            embedded.movie = runningMovie(description);
            embedded.player = corePlayerOf(description->core());
        }
        face = faceForList(context, unitsOf(description->fontName()),
                           description->fontLookup() == 1 ? &embedded : nullptr, description->bold(),
                           description->italic());
    }
    // The error word is handed only to the fallback, so failed list names do not show in it.
    return face ? face : context.fallbackFace(error);
}

bool formatMetrics(ElementFormatObject* format, FormatMetrics* out, uint32_t* error)
{
    *error = 0;
    // Taken before the face is chosen and held to the end, so that the face is both found and read
    // under the lock.
    TextEngineLockHolder held;
    fontengine::FontFace* face = faceForDescription(format->fontDescription(), error);
    if (!face)
        return false;
    const double unitsPerEm = face->unitsPerEm();
    // Pixels per font unit: a size of 12 with 1000 units per em gives 0.012.
    const double k = format->fontSize() / unitsPerEm;
    const fontengine::FaceMetrics4 box = face->ideographicEmBox();   // vb, hb, vt, ht
    // The box edges are left, bottom, right and top, with y upward in the font and downward in the
    // result. With 0, -120, 1000, 880 and k = 0.012, the box starts at x 0, y -10.56 and is 12
    // wide and 12 high.
    out->emX = box.v[0] * k;
    out->emY = -box.v[3] * k;
    out->emWidth = (box.v[2] - box.v[0]) * k;
    out->emHeight = (box.v[3] - box.v[1]) * k;
    int32_t position = 0, size = 0;
    face->strikeoutMetrics(&position, &size);
    // The sign is turned because font positions grow upward: a strikeout at 300 units becomes -3.6
    // pixels, above the baseline, at k = 0.012.
    out->strikethroughOffset = -position * k;
    out->strikethroughThickness = size * k;
    face->underlineMetrics(&position, &size);
    // An underline at -100 units becomes 1.2 pixels below the baseline at the same k. Position and
    // size are reused from the strikeout and overwritten by the call above.
    out->underlineOffset = -position * k;
    out->underlineThickness = size * k;
    // x size, y size, x offset, y offset, in font units.
    const fontengine::FaceMetrics4 sub = face->subscriptMetrics();
    const fontengine::FaceMetrics4 super = face->superscriptMetrics();
    // Divided by the em alone, so these values do not depend on the font size. The subscript
    // offset keeps its sign and the superscript one is negated: with 1000 units per em, 140 gives
    // 0.14 downward and 480 gives -0.48, upward.
    out->subscriptOffset = sub.v[3] / unitsPerEm;
    // The scale comes from the vertical size alone; 650 of 1000 units gives 0.65.
    out->subscriptScale = sub.v[1] / unitsPerEm;
    out->superscriptOffset = -super.v[3] / unitsPerEm;
    out->superscriptScale = super.v[1] / unitsPerEm;
    int32_t ascender = 0, descender = 0, lineGap = 0;
    // The call delivers three values, of which only the line gap is used.
    face->lineMetrics(&ascender, &descender, &lineGap);
    out->lineGap = lineGap * k;
    return true;
}

bool deviceFontInstalled(qorex::String* name, bool bold, bool italic)
{
    // Generic names are mapped first, so the alias lookup below sees the platform's name.
    std::u16string units = deviceName(unitsOf(name));
    char16_t aliased[platformfonts::kAliasBufferUnits];
    // A length of 0 means there is no alias, and the name stays as it is.
    if (uint32_t length = platformfonts::aliasFontName(units.data(), uint32_t(units.size()), bold, italic, aliased))
        units.assign(aliased, length);
    TextEngineLockHolder held;
    TextEngineContext& context = TextEngineContext::get();
    uint32_t error = 0;
    // Installation is tested by trying to open the font's tables. The error word is not passed on,
    // so any failure to open counts as not installed.
    auto* source = platformfonts::SystemFontTableSource::create(context.host(), &error, units.data(),
                                                                uint32_t(units.size()));
    if (!source)
        return false;
    // The source was needed only for the test and has to be released before returning.
    source->destroy(source);
    return true;
}

} // namespace coreplayer::textengine
