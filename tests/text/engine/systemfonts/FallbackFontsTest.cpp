// The fallback registry's lists and the iterator's order, on their own and
// over the installed fonts through the face cache.
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/systemfonts/SystemFontNames.h"
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/fallback/FallbackFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fontengine::LocaleEntry;
using fontengine::LocaleTable;
using textlayout::FallbackClient;
using textlayout::FallbackFamilyName;
using textlayout::FallbackFontIterator;
using textlayout::FallbackFontRegistry;
using textlayout::testing::CountingHost;

// The pointer and length go to the table even when the name is empty, so the "" rows below take
// the same lookup as the named locales.
const LocaleEntry* locale(const std::string& name) { return LocaleTable::fromString(name.data(), name.size()); }

// Collects the order in which families would be tried, by name alone. nextName opens nothing, so a
// registry made with an empty FallbackClient is enough. Repeated families are kept, since the
// order tests depend on seeing them.
std::vector<std::string> familiesTried(FallbackFontRegistry* registry, uint32_t c, const std::string& localeName)
{
    uint32_t error = 0;
    // The script is derived from the same code point that selects the block, so a case only has to
    // name the character and the locale.
    FallbackFontIterator* it = FallbackFontIterator::create(registry, fontengine::UnicodeProps::script(int32_t(c)), c,
                                                            locale(localeName), nullptr, &error);
    std::vector<std::string> out;
    // A refused creation gives a null iterator; the test on it skips the walk, and the error check
    // below then reports the failure.
    while (it && it->hasNext()) {
        const FallbackFamilyName* name = it->nextName();
        // Each UTF-16 unit is narrowed to one char, which holds because the names registered in
        // these tests are ASCII. The end comes from length, not from a terminator.
        out.emplace_back(name->chars, name->chars + name->length);
    }
    FallbackFontIterator::destroy(it);
    EXPECT_EQ(error, 0u);
    return out;
}

// A class is the index of a block list, and -1 means the code point has none. Separate ranges may
// share a class: 0x5D0 and 0xFB1D both give 5, 0x2200 and 0x1D400 both give 47. 0x36F and 0x370
// pin the edge between classes 0 and 1.
TEST(FallbackBlocks, ClassesOfCodePoints)
{
    struct Case {
        uint32_t c;
        int blockClass;
    };
    constexpr Case cases[] = {
        {0x41, 0},     {0x36F, 0},    {0x370, 1},    {0x3A9, 1},    {0x416, 2},    {0x5D0, 5},    {0xFB1D, 5},
        {0x628, 6},    {0xFEFF, 6},   {0xE01, 20},   {0xE81, 21},   {0x2014, 44},  {0x20AC, 45},  {0x2190, 46},
        {0x2200, 47},  {0x2440, 48},  {0x2460, 60},  {0x2E80, 52},  {0x2F00, 53},  {0x3001, 55},  {0xFF01, 55},
        {0x3042, 56},  {0x31F0, 56},  {0x3105, 57},  {0x3190, 58},  {0x4E00, 61},  {0x9FFF, 61},  {0xF900, 61},
        {0x20000, 96}, {0x10FFFF, 96}, {0xAC00, 24}, {0xA000, 63},  {0x1D400, 47}, {0x10190, 45},
        {0x0530, -1},  {0x1000, -1},  {0xE000, -1},  {0x1F600, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textlayout::fallbackBlockClass(c.c), c.blockClass) << std::hex << c.c;
}

// The lists are concatenated without removing duplicates. For 0x4E00 with ja, the ja block list
// gives Hiragino and Heiti J, then the root list gives Times, Heiti TC, Heiti SC and Hiragino
// again, six entries in all. zh_TW and zh-Hant-TW must select the same list.
TEST(FallbackFontIterator, DefaultOrders)
{
    struct Case {
        uint32_t c;
        const char* locale;
        std::vector<std::string> families;
    };
    const std::string times = "Times New Roman", tc = "Heiti TC", sc = "Heiti SC", hiragino = "Hiragino Kaku Gothic ProN",
                      unicode = "Arial Unicode MS";
    const Case cases[] = {
        // An ideograph: the locale's block list, then the root's (no script list for Hani).
        {0x4E00, "ja", {hiragino, "Heiti J", times, tc, sc, hiragino}},
        {0x4E00, "zh_TW", {tc, times, tc, sc, hiragino}},
        {0x4E00, "zh-Hant-TW", {tc, times, tc, sc, hiragino}},
        {0x4E00, "zh_CN", {sc, times, tc, sc, hiragino}},
        {0x4E00, "ko", {"AppleGothic", "Heiti K", times, tc, sc, hiragino}},
        {0x4E00, "fr", {times, tc, sc, hiragino}},
        // Thai: the script list before the block list.
        {0xE01, "", {"Thonburi", unicode, "Thonburi", unicode}},
        // A Hangul syllable: the script list only (its block has no list).
        {0xAC00, "ko", {"AppleGothic", times}},
        // Latin: script, then block.
        {'A', "en-US", {times, times}},
        // Arrows (script Common): the block's root list.
        {0x2190, "", {times, times, tc, sc, hiragino, unicode}},
        // Kana with ja, then Bopomofo with zh_CN and with ja.
        {0x3042, "ja", {hiragino, "Heiti J", times, tc, sc, hiragino}},
        {0x3105, "zh_CN", {sc, tc}},
        {0x3105, "ja", {tc}},
        {0x2F00, "", {hiragino}},
        {0x0530, "", {}},
        {0x1200, "", {}},  // Ethiopic: nothing registered
    };
    CountingHost host;
    uint32_t error = 0;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, FallbackClient{});
    ASSERT_TRUE(registry);
    // The defaults are registered once and shared by every case. Each walk has its own iterator,
    // so one case must not consume or reorder what the next one sees.
    registry->registerDefaults(&error);
    ASSERT_EQ(error, 0u);
    for (const Case& c : cases)
        EXPECT_EQ(familiesTried(registry, c.c, c.locale), c.families) << std::hex << c.c << " " << c.locale;
    FallbackFontRegistry::destroy(registry);
}

TEST(FallbackFontIterator, HeadListFirstAndClientNamesReleased)
{
    CountingHost host;
    // Static because release is a plain function pointer: its lambda cannot capture, so the count
    // has to live outside the stack frame.
    static int released = 0;
    // A static keeps its value when the test is repeated in one process, so it is cleared at the
    // start of each run.
    released = 0;
    FallbackClient client;
    client.release = [](void*, const FallbackFamilyName*) { ++released; };
    uint32_t error = 0;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, client);
    registry->registerDefaults(&error);
    const FallbackFamilyName first{u"First", 5}, second{u"Second", 6}, thai{u"Own Thai", 8};
    // The head list keeps the order of the calls: First is added before Second and is tried before
    // it, ahead of the script and block lists.
    registry->addToHead(&error, &first);
    registry->addToHead(&error, &second);
    registry->addToScript(&error, 60, locale("th"), &thai);
    registry->addToScript(&error, 78, nullptr, &thai);   // past the script lists: ignored
    registry->addToBlock(&error, 97, nullptr, &thai);    // past the block lists: ignored
    // -1 is what fallbackBlockClass returns for a code point without a class, so adding under it
    // must do nothing and raise no error.
    registry->addToBlock(&error, -1, nullptr, &thai);
    EXPECT_EQ(error, 0u);
    // The order is the head list (First, Second), the th script list (Own Thai), the root script
    // list (Thonburi, Arial Unicode MS), then the root block list with the same two names again.
    EXPECT_EQ(familiesTried(registry, 0xE01, "th"),
              (std::vector<std::string>{"First", "Second", "Own Thai", "Thonburi", "Arial Unicode MS", "Thonburi",
                                        "Arial Unicode MS"}));
    FallbackFontRegistry::destroy(registry);
    // Six client adds were made and three were kept: two at the head and one under script 60. The
    // ignored adds and the default names do not count as releases. The check has to follow
    // destroy, which is when the kept names are handed back.
    EXPECT_EQ(released, 3);
}

// A refused allocation leaves the lists as they were.
TEST(FallbackFontRegistry, RefusedAllocationsLeaveTheListsIntact)
{
    const FallbackFamilyName a{u"A", 1}, b{u"B", 1};
    // Pass 0 refuses the first of the two allocations a new node takes, pass 1 the second, after
    // the first has already succeeded.
    for (int refuse = 0; refuse < 2; ++refuse) {
        CountingHost host;
        uint32_t error = 0;
        FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, FallbackClient{});
        registry->addToBlock(&error, 61, locale("ja"), &a);
        // refuse is the index of the allocating call to fail, counted from the host's creation.
        // Adding the calls made so far aims it at the ko add: with 4 calls made and refuse 1, call
        // 5 fails. Setting it earlier would hit the registry or the ja entry.
        host.refuse = host.calls + refuse;
        registry->addToBlock(&error, 61, locale("ko"), &b);  // a new node: two allocations
        EXPECT_EQ(fontengine::errorKind(error), 1u);
        // The iterator allocates too, but the refused index has already passed by then. An empty
        // order for ko shows that no half-built node stayed linked, and the ja entry below shows
        // that the older list survived.
        EXPECT_EQ(familiesTried(registry, 0x4E00, "ko"), std::vector<std::string>{});
        EXPECT_EQ(familiesTried(registry, 0x4E00, "ja"), std::vector<std::string>{"A"});
        FallbackFontRegistry::destroy(registry);
    }
    CountingHost host;
    // Index 0 is the registry's own allocation, so create returns null and there is nothing to
    // destroy.
    host.refuse = 0;
    uint32_t error = 0;
    EXPECT_EQ(FallbackFontRegistry::create(&host.host, &error, FallbackClient{}), nullptr);
    EXPECT_EQ(fontengine::errorKind(error), 1u);
}

// Over the installed fonts: the first family whose face maps the character.
TEST(FallbackFontIterator, FirstInstalledFaceThatMaps)
{
    struct Case {
        uint32_t c;
        const char* locale;
        const char* font;  // the installed font's PostScript name
    };
    constexpr Case cases[] = {
        {0x4E2D, "ja", "NotoSansCJKjp-Regular"}, {0x4E2D, "zh_CN", "NotoSansCJKsc-Regular"},
        {0x4E2D, "zh_TW", "NotoSansCJKtc-Regular"}, {0x4E2D, "zh_HK", "NotoSansCJKtc-Regular"},
        {0x4E2D, "ko", "NotoSansCJKkr-Regular"}, {0x4E2D, "de", "NotoSansCJKtc-Regular"},
        {0xE01, "th", "NotoSansThai-Regular"},   {0x3042, "", "NotoSansCJKtc-Regular"},
        {0x416, "ru", "LiberationSerif"},        {0x2190, "", "LiberationSerif"},
    };
    CountingHost host;
    uint32_t error = 0;
    platformfonts::FontManager* manager = platformfonts::FontManager::create(&host.host, &error, nullptr);
    FallbackClient client;
    client.open = platformfonts::FontManager::openFallbackFamily;
    // The callback receives the manager through user, so the manager has to outlive the registry;
    // the two are destroyed in that order at the end.
    client.user = manager;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, client);
    registry->registerDefaults(&error);
    for (const Case& c : cases) {
        FallbackFontIterator* it = FallbackFontIterator::create(
            registry, fontengine::UnicodeProps::script(int32_t(c.c)), c.c, locale(c.locale), nullptr, &error);
        std::string chosen;
        while (it->hasNext()) {
            fontengine::FontFace* face = it->next();
            // The lookup has its own error variable, so a failed lookup in one family does not
            // leak into the error used to create the next iterator.
            uint32_t mapError = 0;
            // Null means the family did not open, and glyph 0 is the missing glyph; in both cases
            // the walk continues with the next family.
            if (face && face->glyphForChar(&mapError, c.c)) {
                // The downcast holds because every face here was opened by the manager, over a
                // SystemFontTableSource.
                auto* source = static_cast<platformfonts::SystemFontTableSource*>(face->source());
                // The source carries the name the alias table uses, and installedFontName turns it
                // into the name of the font that really serves it, which is what the table
                // expects.
                chosen = platformfonts::installedFontName(source->postScriptName());
                break;
            }
        }
        EXPECT_EQ(chosen, c.font) << std::hex << c.c << " " << c.locale;
        FallbackFontIterator::destroy(it);
    }
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(manager);
}

// A family that does not open is skipped, and the next one still opens.
TEST(FallbackFontIterator, SkipsFamiliesThatDoNotOpen)
{
    CountingHost host;
    uint32_t error = 0;
    platformfonts::FontManager* manager = platformfonts::FontManager::create(&host.host, &error, nullptr);
    FallbackClient client;
    client.open = platformfonts::FontManager::openFallbackFamily;
    client.user = manager;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, client);
    const FallbackFamilyName missing{u"Not Installed", 13}, present{u"Heiti SC", 8};
    registry->addToBlock(&error, 61, nullptr, &missing);
    registry->addToBlock(&error, 61, nullptr, &present);
    FallbackFontIterator* it = FallbackFontIterator::create(registry, 24, 0x4E2D, nullptr, nullptr, &error);
    // A family that fails to open still uses up its turn: next returns null once, the reason is
    // kept in openError, and the following call moves on to Heiti SC.
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(fontengine::errorKind(it->openError()), 16u);
    fontengine::FontFace* face = it->next();
    ASSERT_TRUE(face);
    EXPECT_FALSE(it->hasNext());
    // Bold from the glyph's client data (word 2).
    uint32_t clientData[6] = {0, 0, 1, 0, 0, 0};
    FallbackFontIterator* bold = FallbackFontIterator::create(registry, 24, 0x4E2D, nullptr, clientData, &error);
    // The first family is the missing one again, so its null result is passed over.
    bold->next();
    fontengine::FontFace* boldFace = bold->next();
    ASSERT_TRUE(boldFace);
    // Style is part of what identifies a face, so the same family in bold must be a different
    // object from the regular one.
    EXPECT_NE(boldFace, face);
    // Bit 0 of macStyle is the bold flag, so this shows that a real bold font was opened.
    EXPECT_EQ(boldFace->macStyle() & 1, 1);
    FallbackFontIterator::destroy(bold);
    FallbackFontIterator::destroy(it);
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(manager);
}

} // namespace
