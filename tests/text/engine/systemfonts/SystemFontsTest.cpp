// The installed fonts as table sources, the alias table and the face cache,
// over the Debian font packages.
#include "text/engine/systemfonts/FontAlias.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/systemfonts/SystemFontFiles.h"
#include "text/engine/systemfonts/SystemFontNames.h"
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/face/FontFace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using fontengine::FaceStyle;
using fontengine::FontFace;
using platformfonts::FontManager;
using platformfonts::SystemFontTableSource;
using textlayout::testing::CountingHost;

// Widens char by char, which is a correct conversion only for ASCII.
std::u16string units(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The tests compare the kind and not the whole code. Kind 1 is a refused allocation and kind 16 a
// name that no font answers to.
uint32_t kindOf(uint32_t code) { return fontengine::errorKind(code); }

struct AliasCase {
    const char* family;
    bool bold, italic;
    const char* expected;
};
// A family without a row, or a style whose cell is empty, gives the family name back unchanged.
// Callers can therefore always use the result as a name to open.
constexpr AliasCase kAliasCases[] = {
    {"Arial", false, false, "ArialMT"},
    {"Arial", true, true, "Arial-BoldItalicMT"},
    {"Arial", false, true, "Arial-ItalicMT"},
    {"Thonburi", false, true, "Thonburi"},           // empty italic cell: the name itself
    {"Thonburi", true, false, "Thonburi-Bold"},
    {"arial", true, false, "arial"},                  // case-sensitive
    {"Trebuchet MS", true, true, "Trebuchet-BoldItalic"},
    {"American Typewriter", false, false, "AmericanTypewriter"},
    {"Verdana", true, false, "Verdana-Bold"},
    {"Heiti TC", false, false, "STHeitiTC-Light"},
    {"SFUIText", false, true, ".SFUIText-Italic"},
    {"Arial Unicode MS", true, false, "Arial Unicode MS"},
    {"Times", false, false, "Times"},                 // a prefix of a listed family
    {"", false, false, ""},
};

TEST(FontAlias, MapsFamiliesAndStyles)
{
    for (const AliasCase& c : kAliasCases)
        EXPECT_STREQ(platformfonts::mapFontAlias(c.family, c.bold, c.italic), c.expected)
            << c.family << " " << c.bold << c.italic;
}

// The strict comparison demands byte order and also rules out duplicate names. strcmp compares
// bytes as unsigned, so upper case sorts before lower case.
TEST(FontAlias, TablesAreSortedByteWise)
{
    size_t count = 0;
    const platformfonts::FontAlias* aliases = platformfonts::fontAliases(&count);
    ASSERT_EQ(count, 23u);
    for (size_t i = 1; i < count; ++i)
        EXPECT_LT(std::strcmp(aliases[i - 1].family, aliases[i].family), 0) << aliases[i].family;
    // count is overwritten with the size of the second table, which is why the loop over the
    // aliases further down uses 23, the number asserted above.
    const platformfonts::SystemFontName* names = platformfonts::systemFontNames(&count);
    for (size_t i = 1; i < count; ++i)
        EXPECT_LT(std::strcmp(names[i - 1].name, names[i].name), 0) << names[i].name;
    // Every non-empty cell of the alias table has a row of its own.
    for (size_t i = 0; i < 23; ++i) {
        for (const char* style : aliases[i].styles) {
            if (*style) {
                // This compares pointers, not characters: installedFontName gives back the very
                // pointer it was passed when the name has no row.
                EXPECT_NE(platformfonts::installedFontName(style), style) << style;
            }
        }
    }
}

// A return of 0 means that no alias applies and the caller keeps its own name. Georgia maps to
// itself and still returns 7 units, which sets it apart from Unlisted, which returns 0.
TEST(FontAlias, NameRecordsAreAliasedOnlyWhenShortAndAscii)
{
    struct Case {
        std::u16string name;
        bool bold, italic;
        std::u16string expected;  // empty: the name is kept
    };
    const Case cases[] = {
        {u"Arial", true, false, u"Arial-BoldMT"},
        {u"Hiragino Kaku Gothic ProN", false, false, u"HiraKakuProN-W3"},
        {u"Courier New", true, true, u"CourierNewPS-BoldItalicMT"},
        {u"Arial\u00E9", false, false, u""},
        {std::u16string(31, u'A'), false, false, u""},
        {std::u16string(32, u'A'), false, false, u""},
        {u"Georgia", false, false, u"Georgia"},
        {u"Unlisted", false, false, u""},
    };
    for (const Case& c : cases) {
        // Exactly n units are read back, so the result does not depend on a terminator in the
        // buffer.
        char16_t buffer[platformfonts::kAliasBufferUnits] = {};
        uint32_t n = platformfonts::aliasFontName(c.name.data(), uint32_t(c.name.size()), c.bold, c.italic, buffer);
        EXPECT_EQ(std::u16string(buffer, n), c.expected) << std::string(c.name.begin(), c.name.end());
    }
}

// Every name the tables use opens an installed font with outlines.
TEST(SystemFontTableSource, EveryAuthoredNameOpens)
{
    size_t count = 0;
    const platformfonts::SystemFontName* names = platformfonts::systemFontNames(&count);
    CountingHost host;
    for (size_t i = 0; i < count; ++i) {
        uint32_t error = 0;
        std::u16string name = units(names[i].name);
        SystemFontTableSource* source = SystemFontTableSource::create(&host.host, &error, name.data(), uint32_t(name.size()));
        ASSERT_TRUE(source) << names[i].name << " (" << names[i].package << ") error " << std::hex << error;
        // Sources over installed fonts carry the client value 1; PlatformFontOfAFace checks that
        // this value alone does not make a source a platform one.
        EXPECT_EQ(source->clientValue, 1);
        FontFace* face = FontFace::open(&host.host, &error, source, 0);
        ASSERT_TRUE(face) << names[i].name << std::hex << error;
        EXPECT_GT(face->unitsPerEm(), 0);
        // The face reads through the source, so it is closed first. Closing does not destroy the
        // source, which still belongs to the caller here.
        FontFace::close(face);
        source->destroy(source);
    }
}

TEST(SystemFontTableSource, RefusesNamesNoFontHas)
{
    struct Case {
        std::u16string name;
        uint32_t kind;
    };
    // In the last case the explicit length of 15 counts 10 letters, the zero unit and 4 more
    // letters. Without it the string would stop at the zero and ask for plain "Liberation".
    const Case cases[] = {
        {u"", 16},
        {u"NoSuchFont-Regular", 16},
        {u"arialmt", 16},                 // the table and fontconfig's names are exact
        {u"liberationsans", 16},
        {std::u16string(1, char16_t(0xD800)) + u"x", 16},  // an unpaired surrogate
        {std::u16string(u"Liberation\0Sans", 15), 16},
    };
    CountingHost host;
    for (const Case& c : cases) {
        uint32_t error = 0;
        EXPECT_EQ(SystemFontTableSource::create(&host.host, &error, c.name.data(), uint32_t(c.name.size())), nullptr);
        EXPECT_EQ(kindOf(error), c.kind) << std::string(c.name.begin(), c.name.end());
    }
}

// A file that cannot be opened gives an empty vector, so callers check for that before reading
// offsets from it.
std::vector<uint8_t> fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a big-endian value: the bytes 74 74 63 66 give 0x74746366. The bytes are widened before
// shifting because a byte of 0x80 or more shifted by 24 would not fit a signed int. The four bytes
// from at must lie inside b.
uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The table of one face of a font file, read independently of the engine.
std::vector<uint8_t> tableOf(const std::vector<uint8_t>& file, uint32_t member, uint32_t tag)
{
    size_t directory = 0;
    // A collection starts with a 12-byte header followed by one 4-byte directory offset per
    // member, so member 2 has its offset at byte 20. A plain font file has its single directory at
    // 0.
    if (be32(file, 0) == 0x74746366)  // 'ttcf'
        directory = be32(file, 12 + 4 * member);
    const uint32_t tables = uint32_t(file[directory + 4] << 8 | file[directory + 5]);
    for (uint32_t i = 0; i < tables; ++i) {
        // The directory has a 12-byte header and 16-byte records, so record 2 starts 44 bytes in.
        const size_t record = directory + 12 + 16 * i;
        // The record holds the table's offset at 8 and its length at 12. The offset counts from
        // the start of the file, even in a collection, so directory is not added to it.
        if (be32(file, record) == tag)
            return {file.begin() + be32(file, record + 8), file.begin() + be32(file, record + 8) + be32(file, record + 12)};
    }
    return {};
}

// A collection member is served as face 0, straight from the mapped file;
// releasing the tables drops only the list, and the bytes stay where they were.
TEST(SystemFontTableSource, ServesCollectionMembersAsFaceZero)
{
    struct Case {
        const char* name;
        const char* file;
        uint32_t member;
    };
    // member is the position inside the file and is used only to compute the expected bytes; the
    // source is asked for face 0 in each case. Members 2, 1 and 0 show that the selection is not
    // fixed to the first.
    const Case cases[] = {
        {"STHeitiSC-Light", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
        {"AppleGothic", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 1},
        {"HiraKakuProN-W6", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0},
        {"ArialMT", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0},
    };
    CountingHost host;
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = fileBytes(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        uint32_t error = 0;
        std::u16string name = units(c.name);
        SystemFontTableSource* source = SystemFontTableSource::create(&host.host, &error, name.data(), uint32_t(name.size()));
        ASSERT_TRUE(source) << c.name;
        for (uint32_t tag : {0x6E616D65u /* name */, 0x4F532F32u /* OS/2 */, 0x68656164u /* head */}) {
            uint32_t length = 0;
            const uint8_t* data = source->getTableData(&error, source, 0, tag, &length);
            const std::vector<uint8_t> expected = tableOf(file, c.member, tag);
            ASSERT_TRUE(data) << c.name;
            ASSERT_EQ(length, expected.size()) << c.name;
            EXPECT_EQ(std::memcmp(data, expected.data(), length), 0) << c.name << " " << std::hex << tag;
            EXPECT_EQ(source->tableLength(&error, source, 0, tag), length);
            // No other face index has tables.
            uint32_t other = 0;
            EXPECT_EQ(source->getTableData(&error, source, 1, tag, &other), nullptr);
            // A lookup on face 1 must find nothing and also leave error alone; error is not reset
            // within a case, so the check at its end covers these calls as well.
            EXPECT_EQ(source->hasTable(&error, source, 1, tag), 0);
        }
        // Three tags were asked for on face 0. Asking for a length and the failed lookups on face
        // 1 must not add entries.
        EXPECT_EQ(source->cachedTableCount(), 3u);
        uint32_t before = 0;
        const uint8_t* head = source->getTableData(&error, source, 0, 0x68656164u, &before);
        source->releaseTableData(source);
        EXPECT_EQ(source->cachedTableCount(), 0u);
        uint32_t after = 0;
        // The address must be equal, not just the contents: a face that kept a pointer into a
        // table can go on using it after a release.
        EXPECT_EQ(source->getTableData(&error, source, 0, 0x68656164u, &after), head);
        EXPECT_EQ(after, before);
        EXPECT_EQ(source->getTableData(&error, source, 0, 0x78787878u, &after), nullptr);  // absent: no error
        EXPECT_EQ(error, 0u);
        source->destroy(source);
    }
}

std::u16string familyOf(FontFace* face)
{
    // The callback receives only a base pointer, so the sink is extended with a place for the
    // result and cast back inside deliver.
    struct Sink : fontengine::FamilyNameSink {
        std::u16string first;
    } sink;
    sink.deliver = [](fontengine::FamilyNameSink* s, const char16_t* u, uint32_t n, bool, bool) -> int32_t {
        auto* self = static_cast<Sink*>(s);
        // A font may deliver several family names; the first non-empty one is kept and later ones
        // are ignored.
        if (self->first.empty())
            self->first.assign(u, n);
        return 0;
    };
    uint32_t error = 0;
    face->enumerateFamilyNames(&error, &sink);
    return sink.first;
}

TEST(FontManager, OpensAliasedFamiliesOnceEach)
{
    struct Case {
        std::u16string name;
        bool bold, italic;
        std::u16string family;  // of the installed face
        int32_t macStyle;
    };
    const Case cases[] = {
        {u"Arial", true, true, u"Liberation Sans", 3},
        {u"Arial", false, false, u"Liberation Sans", 0},
        {u"Arial", true, false, u"Liberation Sans", 1},
        {u"Times New Roman", false, true, u"Liberation Serif", 2},
        {u"Courier New", false, false, u"Liberation Mono", 0},
        {u"Hiragino Kaku Gothic ProN", true, false, u"Noto Sans CJK JP", 1},
        {u"Heiti K", false, false, u"Noto Sans CJK KR", 0},
        {u"DejaVuSans", false, false, u"DejaVu Sans", 0},  // an installed font's own name
    };
    CountingHost host;
    uint32_t error = 0;
    FontManager* manager = FontManager::create(&host.host, &error, nullptr);
    ASSERT_TRUE(manager);
    std::vector<FontFace*> faces;
    for (const Case& c : cases) {
        // The style points at the characters of the case and does not own them, so the string must
        // live through the call.
        FaceStyle style{c.name.data(), uint32_t(c.name.size()), c.bold, c.italic};
        FontFace* face = manager->openFace(&error, style);
        ASSERT_TRUE(face) << std::hex << error;
        EXPECT_EQ(familyOf(face), c.family);
        // Bit 0 is bold and bit 1 italic, so bold italic Arial gives 3. The mask drops the other
        // style bits.
        EXPECT_EQ(face->macStyle() & 3, c.macStyle);
        // The same family in another style must be a separate face, as the three Arial cases show,
        // so each new face is compared with all the earlier ones.
        for (FontFace* earlier : faces)
            EXPECT_NE(face, earlier);
        faces.push_back(face);
    }
    // Asked again: the same faces, and the platform is not asked again.
    const platformfonts::SystemFontCounters before = platformfonts::systemFontCounters();
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::u16string copy = cases[i].name;  // the cache compares characters, not pointers
        FaceStyle style{copy.data(), uint32_t(copy.size()), cases[i].bold, cases[i].italic};
        EXPECT_EQ(manager->openFace(&error, style), faces[i]);
    }
    const platformfonts::SystemFontCounters after = platformfonts::systemFontCounters();
    EXPECT_EQ(after.queries, before.queries);
    EXPECT_EQ(after.mappings, before.mappings);
    // "arial" is not aliased, and no installed font is named so; asked
    // again, the same error without an allocation or a platform query.
    FaceStyle lower{u"arial", 5, false, false};
    EXPECT_EQ(manager->openFace(&error, lower), nullptr);
    EXPECT_EQ(kindOf(error), 16u);
    // The readings are taken after the first failure, because that first request may allocate and
    // query in order to learn and record the answer.
    const int64_t calls = host.calls;
    const uint64_t queries = platformfonts::systemFontCounters().queries;
    for (int round = 0; round < 3; ++round) {
        error = 0;
        EXPECT_EQ(manager->openFace(&error, lower), nullptr);
        EXPECT_EQ(kindOf(error), 16u);
        error = 0;
        // Only openFace has been asked for this name so far, yet the device list must also fail
        // without a query: the recorded failure serves both.
        EXPECT_EQ(manager->openDeviceFace(&error, lower), nullptr);
        EXPECT_EQ(kindOf(error), 16u);
    }
    EXPECT_EQ(host.calls, calls);
    EXPECT_EQ(platformfonts::systemFontCounters().queries, queries);
    FontManager::destroy(manager);
}

// Names asked differently that alias to one PostScript name and style
// share one face; each asked form, once answered, is answered again
// without an allocation or a platform query, among many other answers.
TEST(FontManager, AskedFormsOfOneFaceShareItAndAreAnsweredFromTheIndex)
{
    struct Case {
        std::u16string asked;
        bool bold, italic;
        int group;  // cases of one group get the same face
    };
    const Case cases[] = {
        {u"Arial", true, false, 0},
        {u"Arial-BoldMT", true, false, 0},
        {u"Arial", false, false, 1},
        {u"ArialMT", false, false, 1},
        {u"Arial", false, true, 2},
        {u"Courier New", false, false, 3},
        {u"nosuchfamily", false, false, -1},
    };
    CountingHost host;
    uint32_t error = 0;
    FontManager* manager = FontManager::create(&host.host, &error, nullptr);
    ASSERT_TRUE(manager);
    FontFace* groups[4] = {};
    for (const Case& c : cases) {
        error = 0;
        FaceStyle style{c.asked.data(), uint32_t(c.asked.size()), c.bold, c.italic};
        FontFace* face = manager->openFace(&error, style);
        if (c.group < 0) {
            EXPECT_EQ(face, nullptr);
            EXPECT_EQ(kindOf(error), 16u);
            continue;
        }
        ASSERT_TRUE(face) << std::hex << error;
        // The first case of a group sets the face that the others must return. Arial in bold and
        // Arial-BoldMT in bold both end at Arial-BoldMT, so they share group 0.
        if (!groups[c.group])
            groups[c.group] = face;
        EXPECT_EQ(face, groups[c.group]);
    }
    // Checks all six pairs, since sharing must not go so far that different styles or families
    // fall together.
    for (int g = 0; g < 4; ++g)
        for (int h = g + 1; h < 4; ++h)
            EXPECT_NE(groups[g], groups[h]);
    // By now each form has been asked once, failing name included, so from here on nothing should
    // reach the host or the platform.
    const int64_t calls = host.calls;
    const uint64_t queries = platformfonts::systemFontCounters().queries;
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            error = 0;
            // A fresh copy has its own storage, so a match can only come from comparing the
            // characters.
            std::u16string copy = c.asked;
            FaceStyle style{copy.data(), uint32_t(copy.size()), c.bold, c.italic};
            FontFace* face = manager->openFace(&error, style);
            EXPECT_EQ(face, c.group < 0 ? nullptr : groups[c.group]) << std::string(c.asked.begin(), c.asked.end());
            EXPECT_EQ(kindOf(error), c.group < 0 ? 16u : 0u);
        }
    EXPECT_EQ(host.calls, calls);
    EXPECT_EQ(platformfonts::systemFontCounters().queries, queries);
    FontManager::destroy(manager);
}

TEST(FontManager, FacesStayUsableAfterTheirTablesAreReleased)
{
    CountingHost host;
    uint32_t error = 0;
    FontManager* manager = FontManager::create(&host.host, &error, nullptr);
    FaceStyle style{u"Arial", 5, false, false};
    FontFace* face = manager->openFace(&error, style);
    ASSERT_TRUE(face);
    const uint16_t glyphA = face->glyphForChar(&error, 'A');
    const uint16_t glyphEuro = face->glyphForChar(&error, 0x20AC);
    const int32_t advance = face->advanceWidth(&error, glyphEuro);
    // Only the cached tables go. The face object stays, and what it needs afterwards has to be
    // readable again with the same results.
    manager->releaseTables();
    EXPECT_EQ(face->glyphForChar(&error, 'A'), glyphA);
    EXPECT_EQ(face->glyphForChar(&error, 0x20AC), glyphEuro);
    EXPECT_EQ(face->advanceWidth(&error, glyphEuro), advance);
    // Rules out that the comparisons above merely matched the missing glyph with itself.
    EXPECT_NE(glyphEuro, 0);
    EXPECT_EQ(error, 0u);
    // The device-font list is separate: the same name makes a second face.
    FontFace* device = manager->openDeviceFace(&error, style);
    ASSERT_TRUE(device);
    EXPECT_NE(device, face);
    EXPECT_EQ(manager->openDeviceFace(&error, style), device);
    FontManager::destroy(manager);
}

// Each allocation refused in turn: kind 1, nothing cached, nothing leaked
// (the host checks), and the next attempt succeeds.
TEST(FontManager, RefusedAllocationsCacheNothing)
{
    FaceStyle style{u"Georgia", 7, true, false};
    // The loop has no end condition of its own: it stops at the first pass in which the open
    // succeeds, meaning that refuse lies beyond the last allocation an open makes. Each pass uses
    // a new host and manager, so nothing carries over.
    for (int64_t refuse = 0;; ++refuse) {
        CountingHost host;
        uint32_t error = 0;
        FontManager* manager = FontManager::create(&host.host, &error, nullptr);
        if (!manager) {
            EXPECT_EQ(kindOf(error), 1u);
            continue;
        }
        // Counted from the calls already made by create, so pass 0 refuses the first allocation of
        // openFace itself.
        host.refuse = host.calls + refuse;
        FontFace* face = manager->openFace(&error, style);
        if (face) {
            EXPECT_EQ(error, 0u);
            FontManager::destroy(manager);
            // Success only after pass 2 means that at least three separate allocations were
            // refused before it, so the failure paths were really exercised.
            EXPECT_GT(refuse, 2);
            break;
        }
        EXPECT_EQ(kindOf(error), 1u) << refuse;
        EXPECT_EQ(manager->faces(), nullptr);
        FontManager::destroy(manager);
        // Ends the test if the open never succeeds, which would otherwise loop forever.
        ASSERT_LT(refuse, 400);
    }
}

TEST(FontManager, ReleasesTheClientArrays)
{
    CountingHost host;
    uint32_t error = 0;
    // The client pointer is stored and returned unchanged; the host's address serves here only as
    // a recognisable value.
    FontManager* manager = FontManager::create(&host.host, &error, &host);
    EXPECT_EQ(manager->client(), &host);
    manager->clientPairCount = 2;
    // The manager frees these arrays and the blocks they point to when it is destroyed, so they
    // have to come from the same host it was created with.
    manager->clientPairs = static_cast<platformfonts::FontClientPair*>(
        host.host.allocate(&host.host, sizeof(platformfonts::FontClientPair) * 2));
    manager->clientPairs[0] = {host.host.allocate(&host.host, 8), 1};
    // A pair may have no block, and the release has to cope with the null pointer.
    manager->clientPairs[1] = {nullptr, 2};
    manager->clientRecordCount = 1;
    manager->clientRecords = static_cast<platformfonts::FontClientRecord*>(
        host.host.allocate(&host.host, sizeof(platformfonts::FontClientRecord)));
    // A record owns two blocks, one on each side of its plain numbers, and both have to be freed.
    manager->clientRecords[0] = {host.host.allocate(&host.host, 4), {1, 2, 3}, host.host.allocate(&host.host, 4), 5};
    FontManager::destroy(manager);
    // Five client blocks were allocated: two arrays, one for the first pair and two for the
    // record. An empty live set shows that they are gone together with the manager's own memory.
    EXPECT_TRUE(host.live.empty());
}

TEST(FontManager, PlatformFontOfAFace)
{
    CountingHost host;
    uint32_t error = 0;
    FontManager* manager = FontManager::create(&host.host, &error, nullptr);
    FaceStyle style{u"Heiti TC", 8, false, false};
    FontFace* face = manager->openFace(&error, style);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->sourceClientValue(), 1);
    const platformfonts::SystemFontFile* file = SystemFontTableSource::platformFontOf(face);
    ASSERT_TRUE(file);
    // This is the member's index inside the installed collection, although the source presents the
    // font as face 0.
    EXPECT_EQ(file->faceIndex, 3u);
    // A face over memory has none, even with the same client value.
    const std::vector<uint8_t> bytes = fileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    fontengine::FontTableSource* memory = fontengine::FontTableSource::createFromMemory(
        &host.host, &error, bytes.data(), uint32_t(bytes.size()), 1, nullptr);
    FontFace* inMemory = FontFace::open(&host.host, &error, memory, 0);
    ASSERT_TRUE(inMemory);
    // The client value is 1 for both faces, so the answer has to depend on what kind of source it
    // is.
    EXPECT_EQ(SystemFontTableSource::platformFontOf(inMemory), nullptr);
    EXPECT_EQ(SystemFontTableSource::platformFontOf(nullptr), nullptr);
    FontFace::close(inMemory);
    memory->destroy(memory);
    FontManager::destroy(manager);
}

} // namespace
