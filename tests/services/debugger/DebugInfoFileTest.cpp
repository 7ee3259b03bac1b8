// The movie debug-information file.

#include "services/debugger/protocol/DebugInfoFile.h"
#include "tests/services/debugger/DebugInfoWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace services::debugger {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::FileWriter;

// Every record kind once.
FileWriter everyRecord()
{
    // A default FileWriter begins with the file header, the signature and a version byte. Records
    // follow, led by a 32-bit kind: 0 is a module with id, bitmap, name and text.
    FileWriter w;
    w.u32(0).u32(3).u32(0x11).text("Main.qs").text("trace(1)");
    // The line word 0x10007 has a bit above the low 16, so a reader that kept the whole word would
    // give 65543 instead of 7.
    w.u32(1).u32(3).u32(0x10007).u32(40);
    w.u32(2).u32(0x00070003);
    // The identity is sixteen bytes with no count before them. Byte i holds i, so a shifted read
    // shows up at index 15.
    w.u32(3);
    for (uint8_t i = 0; i < 16; ++i)
        w.u8(i);
    // The byte 2 is the number of names; each is a register number and a text.
    w.u32(5).u32(40).u8(2).u8(1).text("this").u8(4).text("count");
    return w;
}

TEST(DebugInfoFile, ReadsEveryRecordKind)
{
    const Bytes file = everyRecord().bytes;
    const auto info = readDebugInfo(file.data(), file.size());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, 6);
    EXPECT_EQ(info->end, DebugInfoEnd::EndOfData);
    ASSERT_EQ(info->modules.size(), 1u);
    EXPECT_EQ(info->modules[0].fileModuleId, 3u);
    EXPECT_EQ(info->modules[0].bitmap, 0x11u);
    EXPECT_EQ(info->modules[0].name, "Main.qs");
    EXPECT_EQ(info->modules[0].text, "trace(1)");
    ASSERT_EQ(info->lines.size(), 1u);
    EXPECT_EQ(info->lines[0].line, 7);   // the low 16 bits of the line word
    EXPECT_EQ(info->lines[0].offset, 40u);
    EXPECT_EQ(info->breakpoints, std::vector<uint32_t>{ 0x00070003 });
    ASSERT_TRUE(info->identity);
    EXPECT_EQ((*info->identity)[15], 15);
    ASSERT_EQ(info->registers.size(), 1u);
    ASSERT_EQ(info->registers[0].names.size(), 2u);
    EXPECT_EQ(info->registers[0].names[1].number, 4);
    EXPECT_EQ(info->registers[0].names[1].name, "count");
}

// Byte 3 of the header is the version: 5 is turned down, while 6 and 9 are read. Three signature
// bytes are too few, but the four-byte header alone is a valid file without records.
TEST(DebugInfoFile, IgnoresFilesThePlayerDoesNotRead)
{
    Bytes file = everyRecord().bytes;
    Bytes version5 = file;
    version5[3] = 5;
    Bytes badSignature = file;
    badSignature[0] = 'Y';
    for (const Bytes& bytes : { version5, badSignature, Bytes{ 'X', 'D', 'Q' }, Bytes{} })
        EXPECT_FALSE(readDebugInfo(bytes.data(), bytes.size()));
    // A null pointer gives no result even when the size claims ten bytes.
    EXPECT_FALSE(readDebugInfo(nullptr, 10));
    const Bytes headerOnly{ 'X', 'D', 'Q', 9 };
    const auto empty = readDebugInfo(headerOnly.data(), headerOnly.size());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->modules.empty());
}

TEST(DebugInfoFile, StopsAtAnUnknownKindOrACutAndKeepsWhatCameBefore)
{
    // One complete module and one breakpoint, which must survive whatever tail is added.
    FileWriter head;
    head.u32(0).u32(1).u32(0).text("A").text("a");
    head.u32(2).u32(0x00010001);
    struct Case {
        const char* what;
        Bytes tail;
        DebugInfoEnd end;
    };
    // FileWriter(false) leaves out the header, so a tail can be appended to the head. Kind 4 stops
    // the reading, so module B behind it stays unread. The name list promises three names and
    // holds one; three bytes are less than a kind word.
    const std::vector<Case> cases{
        { "an unknown kind, then a module", FileWriter(false).u32(4).u32(0).u32(2).u32(0).text("B").text("b").bytes,
          DebugInfoEnd::UnknownRecord },
        { "a module cut inside its name", FileWriter(false).u32(0).u32(2).u32(0).u8('B').bytes, DebugInfoEnd::CutShort },
        { "a line record cut inside its offset", FileWriter(false).u32(1).u32(1).u32(3).u8(1).bytes, DebugInfoEnd::CutShort },
        { "register names cut inside the list", FileWriter(false).u32(5).u32(8).u8(3).u8(1).text("r").bytes,
          DebugInfoEnd::CutShort },
        { "three bytes after the last record", { 0, 0, 0 }, DebugInfoEnd::CutShort },
        { "an identity cut short", FileWriter(false).u32(3).u32(0).bytes, DebugInfoEnd::CutShort },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = head.bytes;
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        const auto info = readDebugInfo(file.data(), file.size());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->end, c.end);
        // A cut record is dropped whole: no half-read module, line, register list or identity is
        // kept.
        ASSERT_EQ(info->modules.size(), 1u);
        EXPECT_EQ(info->modules[0].name, "A");
        EXPECT_EQ(info->breakpoints.size(), 1u);
        EXPECT_TRUE(info->lines.empty());
        EXPECT_TRUE(info->registers.empty());
        EXPECT_FALSE(info->identity);
    }
}

} // namespace
} // namespace services::debugger
