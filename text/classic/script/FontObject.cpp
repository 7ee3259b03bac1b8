// zolvo.text::Font: reading a font definition into a Font, the getters,
// hasGlyphs, and the class's enumerateFonts and registerFont.

#include "text/classic/script/FontNatives.h"
#include "scriptblocks/player/classes/Font.h"

#include "base/text/casemap/CaseMap.h"
#include "player/display/runner/CharacterDictionary.h"
#include "player/display/runner/EngineFontName.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/text/FontCodeLookup.h"
#include "player/display/text/TextRecords.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/RegisteredFonts.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/fonts/FontCompatibility.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace coreplayer {

using namespace qorex;
using qorex::scriptblocks::player::FontSlots;
using qorex::scriptblocks::player::FontStaticSlots;

namespace {

// Nested movies are followed at most this deep.
constexpr int32_t kMaxMovieDepth = 64;
// Tested only on DefineFont4 definitions; loadInfo asks the other kinds for kHasLayout instead.
constexpr uint8_t kFont4HasData = 0x04;

// Null stands for both "not a font" and "a font with no definition", so callers need a single
// test.
const FontDefinition* fontOf(const MovieCharacter& c)
{
    return c.kind == kCharFont ? c.fontDefinitionIfAny() : nullptr;
}

// The word is shown to scripts as the style and also ends the key loadInfo builds, so changing one
// changes the keys fonts are looked up by. Higher flag bits are masked off: flags 0x07 give 3,
// "boldItalic".
const char* styleWord(uint8_t flags)
{
    // Bold 0x01, italic 0x02 in the definition's flags.
    switch (flags & 3) {
    case 1: return "bold";
    case 2: return "italic";
    case 3: return "boldItalic";
    default: return "regular";
    }
}

// The name bytes after a length byte at 'at' of 'span'; false when they do
// not fit. The name ends at its first NUL.
bool nameAt(const DataSpan& span, int32_t at, std::string& name)
{
    // 'at' is checked before the length byte is read there; the check at the end of the name can
    // only follow, since it needs that byte.
    if (span.empty() || at < 0 || at >= span.length)
        return false;
    const int32_t length = span.data[at];
    // With a span of 10 bytes and 'at' 2, a length of 7 just fits (2 + 1 + 7 = 10), while 8 is
    // refused.
    if (at + 1 + length > span.length)
        return false;
    const char* bytes = reinterpret_cast<const char*>(span.data + at + 1);
    // The stored name need not end in a NUL, so the scan is capped at its length. A length of 0
    // gives an empty name and still counts as success.
    name.assign(bytes, strnlen(bytes, size_t(length)));
    return true;
}

String* interned(OxmCore* core, const char* s) { return core->strings().internStringUTF8(s, int32_t(std::strlen(s))); }

// The font under 'key' in the table of 'movie' or of the movies it holds
// (the movies enumerateFonts lists fonts of), the nearest first.
MovieCharacter* fontInMovies(const ScriptPlayer& movie, CharacterDictionary::FontTable table, const std::string& key, int32_t depth)
{
    // The first call passes depth 0, so movies at depths 0 to 64 are searched and the recursion
    // ends even in a very deep tree.
    if (depth > kMaxMovieDepth)
        return nullptr;
    if (MovieCharacter* found = movie.dictionary().font(table, key))
        return found;
    // The search goes depth first: a match anywhere below the first child is returned before the
    // second child is looked at.
    for (const ScriptPlayer* child : movie.childMovies())
        if (MovieCharacter* found = fontInMovies(*child, table, key, depth + 1))
            return found;
    return nullptr;
}

} // namespace

bool fontDefinitionName(const MovieCharacter& definition, std::string& name)
{
    const FontDefinition* font = fontOf(definition);
    if (!font)
        return false;
    // This test comes before the tag switch because a DefineFont4 name is taken from the engine,
    // not from a length-prefixed record, and it always reports success.
    if (font->defineFont4) {
        name = engineFontName(definition);
        return true;
    }
    switch (definition.tagCode) {
    case kTagDefineFont2:
    case kTagDefineFont3:
        // Flags and language come before the name's length byte.
        return nameAt(font->glyphData, 2, name);
    case kTagDefineFont:
        return nameAt(font->info, 0, name);
    default:
        return false;
    }
}

namespace {

// A font the text engine stands behind: marked 91, as DefineFont4 definitions are.
bool engineBacked(const SCharacter& character, const FontDefinition* font)
{
    // The tag test also covers characters that have no definition at all, so 'font' may be null
    // here.
    return character.tagCode == SCharacter::kRuntimeFontTagCode || (font && font->defineFont4);
}

} // namespace

int32_t fontCodeTableOffset(const SCharacter& character)
{
    if (character.kind != kCharFont)
        return -1;
    // A character over an engine face need not be a MovieCharacter. 'definition' may then be null,
    // but a non-null 'font' implies a non-null 'definition', which the later tests rely on by
    // checking 'font' first.
    const auto* definition = dynamic_cast<const MovieCharacter*>(&character);
    const FontDefinition* font = definition ? fontOf(*definition) : nullptr;
    // An engine-backed font asks its face; it has no code table.
    if (engineBacked(character, font))
        return 0;
    // A font without layout data has no glyphs script code can ask for.
    if (!font || font->glyphCount == 0 || !definition->data || !(font->fontFlags & FontDefinition::kHasLayout))
        return -1;
    const int32_t offset = ScriptPlayer::fontCodeTableOffset(*definition);
    const bool wide = font->fontFlags & FontDefinition::kWideCodes;
    // Computed in 64 bits so that a large offset plus the table size cannot wrap. 200 wide codes
    // at offset 1000 end at 1400, which is accepted for 1400 bytes of data and refused for 1399.
    const int64_t end = int64_t(offset) + int64_t(font->glyphCount) * (wide ? 2 : 1);
    return offset < 0 || end > definition->dataLength ? -1 : offset;
}

int32_t fontGlyphIndexForCode(SCharacter& character, int32_t tableOffset, uint32_t code)
{
    if (character.kind != kCharFont)
        return -1;
    auto* definition = dynamic_cast<MovieCharacter*>(&character);
    // fontDefinition() gives the mutable definition and is called only once fontDefinitionIfAny()
    // has shown that there is one.
    FontDefinition* font = definition && definition->fontDefinitionIfAny() ? &definition->fontDefinition() : nullptr;
    if (engineBacked(character, font)) {
        // The engine face behind the character (a definition's through the
        // engine's character map); glyph 0 is none.
        uint32_t glyph = 0;
        // A face, when there is one, has the last word; the definition's own lookup is tried only
        // without a face, and with neither the code has no glyph.
        if (GlyphSource* face = character.getFontFace())
            glyph = face->glyphForCode(code);
        else if (!font || !font->codeLookup || !font->codeLookup->glyphForCode(code, glyph))
            return -1;
        // Values above INT32_MAX are refused too, so the signed result cannot turn negative and be
        // confused with -1.
        return glyph == 0 || glyph > uint32_t(INT32_MAX) ? -1 : int32_t(glyph);
    }
    if (!font || tableOffset < 0 || !definition->data)
        return -1;
    const bool wide = font->fontFlags & FontDefinition::kWideCodes;
    // The caller supplies the offset, so the whole table is checked against the data again. The
    // bisection below reads without further bounds tests and depends on this.
    if (int64_t(tableOffset) + int64_t(font->glyphCount) * (wide ? 2 : 1) > definition->dataLength)
        return -1;
    const uint8_t* codes = definition->data + tableOffset;
    // The codes are stored in ascending order; the glyph is the position.
    int32_t lo = 0, hi = int32_t(font->glyphCount) - 1;
    // For codes 0x20, 0x41, 0x61 and a search for 0x61, mid 1 holds 0x41, lo becomes 2, and
    // position 2 is the glyph. With no glyphs hi starts at -1 and the loop is skipped.
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        // Wide codes are stored low byte first: bytes 0x41 0x01 read as 0x0141. In a narrow table
        // no code above 255 can match.
        const uint32_t at = wide ? uint32_t(codes[2 * mid] | codes[2 * mid + 1] << 8) : codes[mid];
        if (at == code)
            return mid;
        if (at < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// ---- FontObject ----

void FontObject::loadInfo(const MovieCharacter& definition)
{
    const FontDefinition* font = fontOf(definition);
    if (!font)
        return;
    // Returning here leaves every slot as it was, so an unusable definition shows up as a null
    // name, which fontFor tests for.
    if (font->defineFont4 ? !(font->fontFlags & kFont4HasData) : !(font->fontFlags & FontDefinition::kHasLayout))
        return;
    OxmCore* c = core();
    std::string name;
    const bool named = fontDefinitionName(definition, name);
    const char* style = styleWord(font->fontFlags);
    // Without a name neither the name nor the key is set, yet style and type still are.
    if (named) {
        FontSlots::set__fontName(this, c->strings().internStringUTF8(name.data(), int32_t(name.size())));
        // A bold font named "Serif" gets the key "Serif bold". This is the form registered fonts
        // are found by; enumerated movie fonts have it replaced by their dictionary key.
        const std::string key = name + " " + style;
        FontSlots::set__fontKey(this, c->strings().internStringUTF8(key.data(), int32_t(key.size())));
    }
    FontSlots::set__fontStyle(this, interned(c, style));
    // hasGlyphs and registerFont compare this word with "embeddedCFF" to choose between the two
    // font tables, so the spellings must stay the same in all three places.
    FontSlots::set__fontType(this, interned(c, font->defineFont4 ? "embeddedCFF" : "embedded"));
}

void FontObject::setFontKey(String* key) { FontSlots::set__fontKey(this, key); }

// Unlike the getters this does not load the bound definition, so the key is null until loadInfo or
// setFontKey has run.
String* FontObject::fontKey() { return FontSlots::get__fontKey(this); }

// The lookup goes by the object's own class traits, so it works without any slot being filled. The
// kind is checked because a class can be bound to a character that is not a font.
const MovieCharacter* FontObject::boundDefinition()
{
    auto* vmCore = static_cast<PlayerOxmCore*>(core());
    SCharacter* c = vmCore ? characterForClass(vmCore, traits()) : nullptr;
    auto* movieCharacter = dynamic_cast<MovieCharacter*>(c);
    return movieCharacter && movieCharacter->kind == kCharFont ? movieCharacter : nullptr;
}

String* FontObject::field(uint32_t slot)
{
    // Reading is kept in a lambda because it happens twice, before and after loading. The numbers
    // are private to this method and its three callers: 0 name, 1 style, anything else type.
    auto read = [&] {
        switch (slot) {
        case 0: return FontSlots::get__fontName(this);
        case 1: return FontSlots::get__fontStyle(this);
        default: return FontSlots::get__fontType(this);
        }
    };
    if (String* value = read())
        return value;
    // One load fills name, style and type together, so later getters find their slots set. If
    // nothing could be loaded the slot stays null and the next call tries again.
    if (const MovieCharacter* definition = boundDefinition())
        loadInfo(*definition);
    return read();
}

String* FontObject::get_fontName() { return field(0); }
String* FontObject::get_fontStyle() { return field(1); }
String* FontObject::get_fontType() { return field(2); }

bool FontObject::hasGlyphs(String* str)
{
    if (!str)
        toplevel()->throwTypeErrorWithName(kNullParameter, "string");
    // The glyph query takes a mutable character because it asks it for its font face, hence the
    // const_cast.
    auto* definition = const_cast<MovieCharacter*>(boundDefinition());
    String* key = fontKey();
    // A definition bound to the class wins. The search by key serves Fonts without one, such as
    // those fontFor makes for enumerateFonts, whose key is the dictionary key.
    if (!definition && key) {
        auto* vmCore = static_cast<PlayerOxmCore*>(core());
        const ScriptPlayer* movie = text::rootMovieOf(vmCore ? vmCore->corePlayer() : nullptr);
        String* type = FontSlots::get__fontType(this);
        // The type must pick the table, since the dictionary keeps DefineFont4 fonts apart from
        // the rest.
        const bool font4 = type && String::equalsLatin1(type, "embeddedCFF", 11);
        StringUtf8Copy bytes(key);
        if (movie)
            definition = fontInMovies(*movie, font4 ? CharacterDictionary::FontTable::Font4 : CharacterDictionary::FontTable::Fonts,
                std::string(bytes.data(), size_t(bytes.length())), 0);
    }
    // No definition at all ends as -1 as well, so a Font with neither a binding nor a key that is
    // found answers false for any string.
    const int32_t table = definition ? fontCodeTableOffset(*definition) : -1;
    if (table < 0)
        return false;
    // Each UTF-16 unit is looked up on its own and the first one without a glyph decides. An empty
    // string has none to fail, so it gives true once the font is usable.
    StringUtf16Copy units(str);
    for (int32_t i = 0; i < units.length(); ++i)
        if (fontGlyphIndexForCode(*definition, table, units.data()[i]) < 0)
            return false;
    return true;
}

} // namespace coreplayer

namespace qorex {

using coreplayer::CharacterDictionary;
using coreplayer::MovieCharacter;
using coreplayer::ScriptPlayer;
using qorex::scriptblocks::player::FontStaticSlots;

namespace {

// Arguments for registry(), which treats any value other than kRegistry as the DefineFont4 list.
constexpr uint32_t kRegistry = 0, kRegistry4 = 1;

// The cast is unchecked: 'array' must be an ArrayObject, as the arrays made by newArray here are
// used.
void pushAtom(OxmObject* array, Atom value)
{
    auto* a = static_cast<ArrayObject*>(array);
    a->push(&value, 1);
}

// The font's name as units, lower-cased unit by unit (empty without one).
std::u16string foldedName(Atom font)
{
    // Something that is not a Font, or a Font without a name, yields the empty string and
    // therefore sorts first.
    auto* object = dynamic_cast<FontObject*>(atomPointer<OxmObject>(font));
    String* name = object ? qorex::scriptblocks::player::FontSlots::get__fontName(object) : nullptr;
    std::u16string out;
    if (!name)
        return out;
    StringUtf16Copy units(name);
    for (int32_t i = 0; i < units.length(); ++i)
        out += base::toLowerCaseUnit(units.data()[i]);
    return out;
}

// Sorts the Fonts by name ignoring case, keeping the order of equal names
// (an insertion sort in the array itself: the lists are short). The
// properties are read from the fonts' own slots: the fonts' getters are no
// dynamic properties, which the Array sorts read.
void sortByName(ArrayObject* array)
{
    const uint32_t count = array->getLength();
    // Starting at 1 leaves empty and one-element arrays untouched. Beta, alpha, ALPHA becomes
    // alpha, Beta, ALPHA and then alpha, ALPHA, Beta.
    for (uint32_t i = 1; i < count; ++i) {
        // Held aside because the shifting below overwrites its place in the array.
        const Atom moving = array->getUintProperty(i);
        const std::u16string key = foldedName(moving);
        uint32_t j = i;
        // The strict comparison is what keeps equal names in order. Units compare by value, not by
        // language rules, so "zebra" comes before "Éclair".
        for (; j > 0 && foldedName(array->getUintProperty(j - 1)) > key; --j)
            array->setUintProperty(j, array->getUintProperty(j - 1));
        array->setUintProperty(j, moving);
    }
}

// What a text field's font lookup finds among the fonts script code
// registered on a toplevel: the Font class's registries. Installed in the
// core when the first font is registered.
class ScriptRegisteredFonts final : public coreplayer::RegisteredFontSource {
public:
    coreplayer::SCharacter* registeredFont(coreplayer::PlayerToplevel& toplevel, const std::string& entry, bool font4) override
    {
        // When the toplevel yields no FontClass the cast gives null, and the lookup simply reports
        // no font.
        auto* fonts = dynamic_cast<FontClass*>(toplevel.playerClass(qorex::scriptblocks::player::classes::Font::id));
        return fonts ? const_cast<MovieCharacter*>(fonts->registeredDefinition(entry, font4)) : nullptr;
    }
};

} // namespace

const MovieCharacter* FontClass::registeredDefinition(const std::string& key, bool font4)
{
    // The slots are read directly rather than through registry(), so that a mere lookup does not
    // create an array.
    OxmObject* held = font4 ? FontStaticSlots::get__registered4(this) : FontStaticSlots::get__registered(this);
    auto* list = static_cast<ArrayObject*>(held);
    if (!list)
        return nullptr;
    for (uint32_t i = 0; i < list->getLength(); ++i) {
        auto* font = dynamic_cast<FontObject*>(atomPointer<OxmObject>(list->getUintProperty(i)));
        String* fontKey = font ? font->fontKey() : nullptr;
        if (!fontKey)
            continue;
        StringUtf8Copy bytes(fontKey);
        // The key must match exactly, case included. The first match ends the search, whatever
        // boundDefinition() then returns.
        if (std::string_view(bytes.data(), size_t(bytes.length())) == key)
            return font->boundDefinition();
    }
    return nullptr;
}

OxmObject* FontClass::registry(uint32_t slot)
{
    OxmObject* list = slot == kRegistry ? FontStaticSlots::get__registered(this) : FontStaticSlots::get__registered4(this);
    if (list)
        return list;
    // The new array is stored at once, so later calls add to the same list.
    list = toplevel()->newArray(nullptr, 0);
    if (slot == kRegistry)
        FontStaticSlots::set__registered(this, list);
    else
        FontStaticSlots::set__registered4(this, list);
    return list;
}

FontObject* FontClass::fontFor(const MovieCharacter& definition, const std::string& key)
{
    // The first element is the class itself as receiver; the count of 0 passed to construct means
    // no arguments follow.
    Atom argv[1] = { atom() };
    auto* font = static_cast<FontObject*>(atomPointer<OxmObject>(construct(0, argv)));
    font->loadInfo(definition);
    // Definitions loadInfo turned down, and those without a name, are dropped here, so
    // enumerateFonts does not list them.
    if (!qorex::scriptblocks::player::FontSlots::get__fontName(font))
        return nullptr;
    // This has to follow loadInfo, which writes its own name-and-style key. hasGlyphs later
    // searches the movie dictionaries with this one.
    font->setFontKey(core()->strings().internStringUTF8(key.data(), int32_t(key.size())));
    return font;
}

void FontClass::appendMovieFonts(OxmObject* array, const ScriptPlayer& movie, int32_t depth)
{
    // The same limit and the same walk as fontInMovies, so a font listed from a nested movie is
    // also within reach of hasGlyphs.
    if (depth > coreplayer::kMaxMovieDepth)
        return;
    for (auto table : { CharacterDictionary::FontTable::Fonts, CharacterDictionary::FontTable::Font4 })
        movie.dictionary().forEachFont(table, [&](const std::string& key, const MovieCharacter& definition) {
            if (FontObject* font = fontFor(definition, key))
                pushAtom(array, font->atom());
        });
    for (const ScriptPlayer* child : movie.childMovies())
        appendMovieFonts(array, *child, depth + 1);
}

void FontClass::appendDeviceFonts(OxmObject* array)
{
    OxmCore* c = core();
    // The two words are interned once, since every device font shares them.
    String* regular = c->strings().internStringLatin1("regular");
    String* device = c->strings().internStringLatin1("device");
    for (const std::string& family : coreplayer::text::deviceFontFamilies()) {
        Atom argv[1] = { atom() };
        auto* font = static_cast<FontObject*>(atomPointer<OxmObject>(construct(0, argv)));
        // The slots are filled by hand because there is no definition to load. No key is set, so
        // hasGlyphs has nothing to search the movies with.
        qorex::scriptblocks::player::FontSlots::set__fontName(font, c->strings().internStringUTF8(family.data(), int32_t(family.size())));
        qorex::scriptblocks::player::FontSlots::set__fontStyle(font, regular);
        qorex::scriptblocks::player::FontSlots::set__fontType(font, device);
        pushAtom(array, font->atom());
    }
}

OxmObject* FontClass::enumerateFonts(bool enumerateDeviceFonts)
{
    Toplevel* top = toplevel();
    OxmObject* array = top->newArray(nullptr, 0);
    auto* vmCore = static_cast<coreplayer::PlayerOxmCore*>(core());
    if (const ScriptPlayer* movie = coreplayer::text::rootMovieOf(vmCore ? vmCore->corePlayer() : nullptr))
        appendMovieFonts(array, *movie, 0);
    // The registered Font objects themselves are added, not copies, and nothing removes
    // duplicates: a font that is both in a movie and registered can be listed twice.
    for (uint32_t slot : { kRegistry, kRegistry4 }) {
        auto* list = static_cast<ArrayObject*>(registry(slot));
        for (uint32_t i = 0; i < list->getLength(); ++i)
            pushAtom(array, list->getUintProperty(i));
    }
    if (enumerateDeviceFonts)
        appendDeviceFonts(array);
    // Sorting comes last so that it merges all the sources. Fonts of equal name stay in the order
    // movie, registered, device.
    sortByName(static_cast<ArrayObject*>(array));
    return array;
}

void FontClass::registerFont(ClassClosure* font)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    if (!font)
        top->throwTypeErrorWithName(kNullParameter, "font");
    auto* vmCore = static_cast<coreplayer::PlayerOxmCore*>(core());
    // The instance traits are looked up, not the class object's own, because boundDefinition()
    // later asks with the traits of an instance.
    coreplayer::SCharacter* bound = vmCore && font->ivtable() ? coreplayer::characterForClass(vmCore, font->ivtable()->traits()) : nullptr;
    auto* definition = dynamic_cast<MovieCharacter*>(bound);
    if (!definition || definition->kind != coreplayer::kCharFont)
        top->throwArgumentError(kInvalidArgument, core()->strings().internStringLatin1("font"));
    Atom argv[1] = { font->atom() };
    // The cast yields null when the class is bound to a font but its instances are not Font
    // objects; that is reported as the same argument error.
    auto* object = dynamic_cast<FontObject*>(atomPointer<OxmObject>(font->construct(0, argv)));
    if (!object)
        top->throwArgumentError(kInvalidArgument, core()->strings().internStringLatin1("font"));
    // Loaded right away because fontKey() below does not load by itself, and both the registry and
    // the key depend on what is filled in here.
    object->loadInfo(*definition);
    String* type = object->get_fontType();
    const bool font4 = type && String::equalsLatin1(type, "embeddedCFF", 11);
    auto* list = static_cast<ArrayObject*>(registry(font4 ? kRegistry4 : kRegistry));
    String* key = object->fontKey();
    // An entry with the same key is replaced.
    for (uint32_t i = 0; i < list->getLength(); ++i) {
        auto* held = dynamic_cast<FontObject*>(atomPointer<OxmObject>(list->getUintProperty(i)));
        String* heldKey = held ? held->fontKey() : nullptr;
        if (String::equalsNullable(heldKey, key)) {
            // Replacing in place keeps the position in the list. Returning early is fine for the
            // lookup service, since an existing entry got there through the push below.
            list->setUintProperty(i, object->atom());
            return;
        }
    }
    pushAtom(list, object->atom());
    // One source serves both registries and finds the Font class through the toplevel on each
    // lookup, so it is installed only when the slot is still empty.
    if (vmCore && !coreplayer::coreService(*vmCore, coreplayer::CoreServiceSlot::RegisteredFonts))
        coreplayer::setCoreService(*vmCore, coreplayer::CoreServiceSlot::RegisteredFonts, std::make_unique<ScriptRegisteredFonts>());
}

} // namespace qorex
