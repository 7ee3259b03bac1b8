// TextField.getFontList (class 104, index 201) against the device families
// and the configuration that disables their enumeration.

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "tests/text/classic/FieldTestSupport.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/legacy/TextFieldNatives.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace coreplayer::test {
namespace {

std::set<std::string> fontList(TextFieldNatives& natives, legacy::ScriptHeap& heap)
{
    legacy::ScriptAtom result;
    legacy::NativeCall call {heap, nullptr, TextFieldNatives::kFontList, {}, result};
    natives.call(call);
    std::set<std::string> names;
    legacy::ScriptObject* list = result.objectValue();
    EXPECT_NE(list, nullptr);
    if (list && list->isArray())
        for (uint32_t i = 0; i < list->getLength(); ++i)
            names.insert(legacy::atomToCString(list->getElement(i)));
    return names;
}

TEST(LegacyTextField, TheFontListIsTheDeviceFamiliesUnlessDisabled)
{
    FieldMovie movie(8, "");
    CorePlayer& player = *movie.player();
    TextFieldNatives natives(player);
    const std::vector<std::string>& families = text::deviceFontFamilies();
    ASSERT_FALSE(families.empty());
    EXPECT_EQ(fontList(natives, player.legacyHeap()), std::set<std::string>(families.begin(), families.end()));
    GlobalsSettings& settings = globalsOf(player).settings();
    settings.disableDeviceFontEnumeration = true;
    EXPECT_TRUE(fontList(natives, player.legacyHeap()).empty());
    settings.disableDeviceFontEnumeration = false;
}

} // namespace
} // namespace coreplayer::test
