// TextRenderer: the anti-alias switch, maxLevel, the display mode and the
// movie's anti-aliasing tables, kept per toplevel (the movies of one
// realm).

#include "text/classic/script/TextNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/CSMSettings.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

#include <vector>

namespace qorex {

using coreplayer::text::CSMRow;
using coreplayer::text::RenderingSettings;

namespace {

// The copy object lives only inside this call, so the units are moved into a string that owns
// them. A null s is not caught here; the callers below test for null first.
std::u16string unitsOf(const String* s)
{
    StringUtf16Copy copy(s);
    return std::u16string(copy.data(), size_t(copy.length()));
}

// Gives one byte for each UTF-16 unit, with a question mark for each unit from 0x80 up. A
// character outside the basic plane is two units and so becomes two question marks.
std::string bytesOf(const std::u16string& units)
{
    std::string out;
    for (char16_t u : units)
        out += char(u < 0x80 ? u : '?');
    return out;
}

}

TextRendererClass::~TextRendererClass() = default;

// The settings are made on first use, so even reading the anti-alias type creates them.
RenderingSettings& TextRendererClass::settings()
{
    if (!m_settings)
        m_settings = std::make_unique<RenderingSettings>();
    return *m_settings;
}

// The three strings are checked in order before the table is looked at, so a null name throws even
// when the table is null too. The rows are gathered first and installed in one call at the end, so
// an element of the wrong type leaves the earlier table whole.
void TextRendererClass::setAdvancedAntiAliasingTable(String* fontName, String* fontStyle, String* colorType, OxmObject* table)
{
    auto name = [this](const char* n) { return core()->strings().internConstantString(n); };
    if (!fontName)
        toplevel()->throwTypeError(kNullParameter, name("fontName"));
    if (!fontStyle)
        toplevel()->throwTypeError(kNullParameter, name("fontStyle"));
    if (!colorType)
        toplevel()->throwTypeError(kNullParameter, name("colorType"));
    StringUtf8Copy font(fontName);
    const std::string fontBytes(font.data(), size_t(font.length()));
    const coreplayer::text::CSMTable::Style style = coreplayer::text::fontStyleOf(unitsOf(fontStyle));
    // The comparison is exact and case-sensitive: "light" gives 1, while "dark", "Light" or an
    // empty string gives 0.
    const int32_t type = unitsOf(colorType) == u"light" ? 1 : 0;
    // A null table keeps the table installed before.
    if (!table)
        return;
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    Traits* rowTraits = top->playerClassTraits(scriptblocks::player::classes::CSMSettings::id);
    std::vector<CSMRow> rows;
    // The length is read once. An empty table is not a null one: it skips the loop and installs
    // zero rows.
    const uint32_t n = table->getLengthProperty();
    for (uint32_t i = 0; i < n; ++i) {
        const Atom element = table->getUintProperty(i);
        OxmObject* object = isObjectAtom(element) ? atomPointer<OxmObject>(element) : nullptr;
        // The traits must be the very ones of CSMSettings, so an instance of a subclass is
        // refused, as are null, numbers and, when the class has no traits here, every element. The
        // slot reads below depend on this check.
        if (!object || !rowTraits || object->traits() != rowTraits)
            toplevel()->throwTypeError(coreplayer::kIncorrectType, core()->strings().internConstantString("4"), name("CSMSettings"));
        using Slots = scriptblocks::player::CSMSettingsSlots;
        CSMRow row;
        row.fontSize = float(Slots::get_fontSize(object));
        row.insideCutoff = float(Slots::get_insideCutoff(object));
        row.outsideCutoff = float(Slots::get_outsideCutoff(object));
        rows.push_back(row);
    }
    settings().setTable(fontBytes, style, type, rows);
}

String* TextRendererClass::get_antiAliasType() { return core()->strings().internConstantString(settings().antiAliasOverrideName()); }

void TextRendererClass::set_antiAliasType(String* value)
{
    if (!value)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("antialiasType"));
    // The name is not compared with the known types here; it is handed on as bytes.
    settings().setAntiAliasOverride(bytesOf(unitsOf(value)));
}

String* TextRendererClass::get_displayMode() { return core()->strings().internConstantString("crt"); }

} // namespace qorex
