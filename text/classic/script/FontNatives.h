#pragma once
// The native halves of zolvo.text::Font, for the generated bindings (which
// name them inside namespace qorex).
//
// A Font keeps its key, name, style and type in private script slots; an
// object made for a class bound to a font definition fills them from that
// definition when a getter first asks. The registries of registerFont are
// two arrays in the class's static slots (DefineFont4 fonts and the rest),
// so they live as long as the class object, that is the toplevel.

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <cstdint>
#include <string>

namespace coreplayer {

class MovieCharacter;
class SCharacter;
class ScriptPlayer;

class FontObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;

    // Fills the fields from a font definition; nothing for another kind of
    // character, a DefineFont4 without font data or a font without layout.
    void loadInfo(const MovieCharacter& definition);
    void setFontKey(qorex::String* key);
    qorex::String* fontKey();

    // ---- Natives ----
    qorex::String* get_fontName();
    qorex::String* get_fontStyle();
    qorex::String* get_fontType();
    // TypeError 2007 ("string") for null.
    bool hasGlyphs(qorex::String* str);
    // The definition bound to this object's class, or null.
    const MovieCharacter* boundDefinition();

private:
    // The field in slot 'slot', after loading the bound definition when unset.
    qorex::String* field(uint32_t slot);
};

// The name of a font definition as its record stores it (DefineFont2 and
// DefineFont3 in their own record, DefineFont in its info record,
// DefineFont4 its name or "Builtin-Notdef"); false when the definition
// keeps none.
bool fontDefinitionName(const MovieCharacter& definition, std::string& name);
// The Font class's glyph queries over font characters. The code table's
// offset: -1 unless the character is a font; 0 for one the text engine
// stands behind (marked 91: a DefineFont4 definition, or a character over
// an engine face); -1 when the table is unusable (no glyphs, no layout
// data, an offset with its top bit set or outside the data).
int32_t fontCodeTableOffset(const SCharacter& character);
// The glyph of a character code, -1 when none: an engine-backed font asks
// its face (or a definition's engine character map), where glyph 0, a
// lookup error or no face is none; the others bisect the code table at
// 'tableOffset', the glyph being the code's position in it.
int32_t fontGlyphIndexForCode(SCharacter& character, int32_t tableOffset, uint32_t code);

} // namespace coreplayer

namespace qorex {

using coreplayer::FontObject;

class FontClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // The root movie's fonts and its child movies', the registered fonts,
    // and with 'enumerateDeviceFonts' the device's families, sorted by name
    // ignoring case.
    OxmObject* enumerateFonts(bool enumerateDeviceFonts);
    // TypeError 2007 ("font") for null; ArgumentError 1508 ("font") when no
    // loaded movie binds the class to a font.
    void registerFont(ClassClosure* font);
    // The definition of the font held in the registry ('font4': the
    // DefineFont4 one) under 'key'; null when none.
    const coreplayer::MovieCharacter* registeredDefinition(const std::string& key, bool font4);

private:
    // A new Font of this class filled from 'definition'; null when it got no name.
    FontObject* fontFor(const coreplayer::MovieCharacter& definition, const std::string& key);
    void appendMovieFonts(OxmObject* array, const coreplayer::ScriptPlayer& movie, int32_t depth);
    void appendDeviceFonts(OxmObject* array);
    // The registry array in static slot 'slot', made on first use.
    OxmObject* registry(uint32_t slot);
};

} // namespace qorex
