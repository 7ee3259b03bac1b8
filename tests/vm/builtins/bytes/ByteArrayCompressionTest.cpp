/*
 * Checks compression of byte arrays in place: compressBuffer replaces a buffer's bytes with their
 * packed form and uncompressBuffer restores them. Packed output also goes through xz and Python's
 * zlib, so an error that both directions share would still show. Payloads are repeatable, and
 * runTool carries them to the tools and back through temporary files; the tests that use it need
 * xz, and one needs python3 too. Other tests feed in damaged, shared or borrowed bytes and check
 * both the error raised and what stayed unchanged. The last one starves the coder of memory in a
 * child process.
 */
#include "vm/builtins/bytes/ByteArrayCompression.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/LzmaCompression.h"
#include "tests/vm/builtins/bytes/ByteStreamTestSupport.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace qorex {
namespace {

using test::bytesOf;
using test::CoreTest;
using test::putBytes;

// A file in the temporary folder, removed at the end of the scope.
class TempFile {
public:
    TempFile()
    {
        std::string nameText = qx::test::temporaryPath("bytearray-test-XXXXXX");
        char* name = nameText.data();
        // mkstemp replaces the X characters in nameText's own buffer and creates the file, so
        // m_path must be copied from it afterwards. The descriptor is closed at once because write
        // and read open the file by path.
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_path = name;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }
    void write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
};

// Runs 'command' with the input file for %in and the output file for %out;
// the output's bytes, or an empty vector with 'ok' false on failure.
std::vector<uint8_t> runTool(std::string command, const std::vector<uint8_t>& input, bool& ok)
{
    // Both files exist before the command runs and vanish on return, so the result is read into
    // memory first. The command must contain %in and %out, since replace throws when find reports
    // no match.
    TempFile in, out;
    in.write(input);
    command.replace(command.find("%in"), 3, in.path());
    command.replace(command.find("%out"), 4, out.path());
    ok = qx::test::shell(command.c_str()) == 0;
    return out.read();
}

// Gives text that compresses well but is not a plain repeat: each sentence ends with the length so
// far, first 0, then 47, then 95. The last sentence is cut to reach the exact size.
std::vector<uint8_t> sampleText(size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "The quick brown fox jumps over the lazy dog " + std::to_string(text.size()) + ". ";
    text.resize(size);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> randomBytes(size_t size)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Such bytes
    // hardly compress, which makes the packed form longer than the input.
    std::mt19937 random(42);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

class ByteArrayCompressionTest : public CoreTest { };
QX_CORE_TEST_MODES(ByteArrayCompressionTest);

struct ExternalDecoder {
    CompressionAlgorithm algorithm;
    const char* command;
};
// The last argument of zlib.decompress picks the format: 15 expects the zlib header and checksum,
// -15 raw deflate data without them.
constexpr ExternalDecoder kExternalDecoders[] = {
    { CompressionAlgorithm::Lzma, "xz --format=lzma -dc %in > %out" },
    { CompressionAlgorithm::Zlib,
      "python3 -c \"import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read(), 15))\" %in %out" },
    { CompressionAlgorithm::Deflate,
      "python3 -c \"import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read(), -15))\" %in %out" },
};

TEST_P(ByteArrayCompressionTest, OutputDecodesWithTheStandardToolsAndRoundTrips)
{
    for (const std::vector<uint8_t>& payload : { sampleText(50000), randomBytes(3000), std::vector<uint8_t> { 'a' } }) {
        for (const ExternalDecoder& decoder : kExternalDecoders) {
            SCOPED_TRACE(decoder.command);
            ByteArrayBuffer b(core());
            putBytes(b, payload);
            // A position inside the data shows that compression takes the whole array and not just
            // the bytes from the position on. Afterwards the position is at the end; after
            // unpacking it is 0.
            b.setPosition(1);
            compressBuffer(b, decoder.algorithm);
            EXPECT_EQ(b.getPosition(), b.getLength());
            bool ok = false;
            EXPECT_EQ(runTool(decoder.command, bytesOf(b), ok), payload);
            EXPECT_TRUE(ok);
            uncompressBuffer(b, decoder.algorithm);
            EXPECT_EQ(bytesOf(b), payload);
            EXPECT_EQ(b.getPosition(), 0u);
        }
    }
}

TEST_P(ByteArrayCompressionTest, IncompressibleInputInAnExactCapacity)
{
    // The coders need more room than the input's exact capacity.
    std::vector<uint8_t> payload = randomBytes(20000);
    for (CompressionAlgorithm algorithm : { CompressionAlgorithm::Lzma, CompressionAlgorithm::Zlib, CompressionAlgorithm::Deflate }) {
        ByteArrayBuffer b(core());
        // On an empty buffer this sets the capacity to exactly the length, leaving no spare room
        // for output that outgrows the input.
        b.setLengthWithGrowth(uint32_t(payload.size()));
        ASSERT_EQ(b.getCapacity(), payload.size());
        std::copy(payload.begin(), payload.end(), b.getWritableData());
        compressBuffer(b, algorithm);
        EXPECT_GT(b.getLength(), payload.size());
        uncompressBuffer(b, algorithm);
        EXPECT_EQ(bytesOf(b), payload);
    }
}

TEST_P(ByteArrayCompressionTest, LzmaHeader)
{
    ByteArrayBuffer b(core());
    putBytes(b, { 'a', 'b', 'c' });
    compressBuffer(b, CompressionAlgorithm::Lzma);
    std::vector<uint8_t> bytes = bytesOf(b);
    ASSERT_GE(bytes.size(), kLzmaHeaderBytes);
    // The properties byte is (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 = 93 = 0x5D. Then
    // come the dictionary size, 0x00100000 or 1 MiB, in bytes 1 to 4 and the unpacked length, 3,
    // in bytes 5 to 12, both low byte first.
    EXPECT_EQ(bytes[0], 0x5D);   // lc 3, lp 0, pb 2
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 13),
        (std::vector<uint8_t> { 0x00, 0x00, 0x10, 0x00, 3, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_P(ByteArrayCompressionTest, EmptyAndShortInputsChangeNothing)
{
    for (CompressionAlgorithm algorithm : { CompressionAlgorithm::Lzma, CompressionAlgorithm::Zlib }) {
        ByteArrayBuffer empty(core());
        compressBuffer(empty, algorithm);
        uncompressBuffer(empty, algorithm);
        EXPECT_EQ(empty.getLength(), 0u);
    }
    ByteArrayBuffer twelve(core());
    // One byte short of the 13-byte header. Such input is left alone without an error, and the
    // position stays at the end.
    putBytes(twelve, std::vector<uint8_t>(12, 0x5D));
    uncompressBuffer(twelve, CompressionAlgorithm::Lzma);
    EXPECT_EQ(bytesOf(twelve), std::vector<uint8_t>(12, 0x5D));
    EXPECT_EQ(twelve.getPosition(), 12u);
}

// Each bad input raises its error and leaves bytes, length, capacity and position as they were.
TEST_P(ByteArrayCompressionTest, BadInputIsRefusedAndChangesNothing)
{
    std::vector<uint8_t> lzma;
    {
        ByteArrayBuffer b(core());
        putBytes(b, sampleText(5000));
        compressBuffer(b, CompressionAlgorithm::Lzma);
        lzma = bytesOf(b);
    }
    // Overlays a few header bytes on a copy of the good stream, so that each case differs from
    // valid input in one field.
    auto withHeader = [&](uint32_t at, std::vector<uint8_t> header) {
        std::vector<uint8_t> bytes = lzma;
        std::copy(header.begin(), header.end(), bytes.begin() + at);
        return bytes;
    };
    bool ok = false;
    std::vector<uint8_t> aloneEncoded = runTool("xz --format=lzma -9 -c %in > %out", sampleText(5000), ok);
    ASSERT_TRUE(ok);
    // Keeps the 13 header bytes and 27 bytes of data, far too few for the 5000 bytes announced.
    std::vector<uint8_t> truncated(lzma.begin(), lzma.begin() + 40);
    std::vector<uint8_t> badLzmaData = lzma;
    // Starts after the header, so the announced length stays valid and only the packed data is
    // wrong.
    for (size_t i = 20; i < 60; ++i)
        badLzmaData[i] ^= 0xA5;

    struct Case {
        const char* what;
        CompressionAlgorithm algorithm;
        std::vector<uint8_t> input;
        BuiltinClassId errorClass;
        int32_t errorId;
    };
    // The length field decides between the errors: one that is too large raises MemoryError, while
    // 0x3FFFF000 passes that check and fails with IOError because the data ends sooner. Bytes
    // 0x89, 0x13 announce 5001, one more than the stream holds. Properties must be below 9 * 5 *
    // 5, so 225 is the first bad value. The tool writes an unknown length as eight 0xFF bytes,
    // hence its MemoryError. Text fails as zlib at once: the low half of 'T' (0x54) is 4, where
    // deflate needs 8.
    const Case cases[] = {
        { "text as zlib", CompressionAlgorithm::Zlib, sampleText(300), BuiltinClassId::IOError, 2058 },
        { "text as deflate", CompressionAlgorithm::Deflate, { 0xFF, 0xFF, 0xFF, 0xFF }, BuiltinClassId::IOError, 2058 },
        { "truncated zlib", CompressionAlgorithm::Zlib, { 0x78, 0xDA, 0x4B, 0x4C }, BuiltinClassId::IOError, 2058 },
        { "lzma byte 9 not zero", CompressionAlgorithm::Lzma, withHeader(9, { 1 }), BuiltinClassId::MemoryError, 1000 },
        { "lzma announcing 4 GiB", CompressionAlgorithm::Lzma, withHeader(5, { 0, 0, 0, 0, 1 }), BuiltinClassId::MemoryError, 1000 },
        { "lzma announcing 0xFFFFFFFF", CompressionAlgorithm::Lzma, withHeader(5, { 0xFF, 0xFF, 0xFF, 0xFF }), BuiltinClassId::MemoryError, 1000 },
        { "lzma announcing just under the limit", CompressionAlgorithm::Lzma, withHeader(5, { 0x00, 0xF0, 0xFF, 0x3F }), BuiltinClassId::IOError, 2058 },
        { "lzma announcing more than the stream holds", CompressionAlgorithm::Lzma, withHeader(5, { 0x89, 0x13 }), BuiltinClassId::IOError, 2058 },
        { "lzma with bad properties", CompressionAlgorithm::Lzma, withHeader(0, { 225 }), BuiltinClassId::IOError, 2058 },
        { "lzma truncated", CompressionAlgorithm::Lzma, truncated, BuiltinClassId::IOError, 2058 },
        { "lzma damaged", CompressionAlgorithm::Lzma, badLzmaData, BuiltinClassId::IOError, 2058 },
        { "the lzma tool's own format", CompressionAlgorithm::Lzma, aloneEncoded, BuiltinClassId::MemoryError, 1000 },
    };
    for (const Case& c : cases) {
        ByteArrayBuffer b(core());
        putBytes(b, c.input);
        // Neither the start nor the end of the data, so a call that reset or advanced the position
        // before failing would be noticed.
        b.setPosition(3);
        uint32_t capacity = b.getCapacity();
        const uint8_t* array = b.getData();
        expectScriptError(core(), [&] { uncompressBuffer(b, c.algorithm); }, c.errorClass, c.errorId) << c.what;
        EXPECT_EQ(bytesOf(b), c.input) << c.what;
        EXPECT_EQ(b.getPosition(), 3u) << c.what;
        EXPECT_EQ(b.getCapacity(), capacity) << c.what;
        EXPECT_EQ(b.getData(), array) << c.what;
    }
}

// The dictionary a header names is cut to the announced length: it cannot
// make the decoder reserve gigabytes.
TEST_P(ByteArrayCompressionTest, AHugeDictionaryInTheHeaderStillDecodes)
{
    std::vector<uint8_t> payload = sampleText(5000);
    ByteArrayBuffer b(core());
    putBytes(b, payload);
    compressBuffer(b, CompressionAlgorithm::Lzma);
    // Bytes 1 to 4 now name a dictionary of 0xFFFFFFFF bytes, almost 4 GiB, for a payload of 5000.
    std::fill(b.getWritableData() + 1, b.getWritableData() + 5, 0xFF);
    uncompressBuffer(b, CompressionAlgorithm::Lzma);
    EXPECT_EQ(bytesOf(b), payload);
}

// The lzma tool's own output ends with an end marker and leaves the length
// unknown; with the length filled in, it decodes.
TEST_P(ByteArrayCompressionTest, AStreamWithAnEndMarkerDecodesWhenItsLengthIsKnown)
{
    std::vector<uint8_t> payload = sampleText(7000);
    bool ok = false;
    std::vector<uint8_t> packed = runTool("xz --format=lzma -6 -c %in > %out", payload, ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(packed.size(), kLzmaHeaderBytes);
    // Stores the length low byte first over the eight-byte field: 7000 is 0x1B58, so byte 5
    // becomes 0x58, byte 6 0x1B and the rest 0.
    for (int i = 0; i < 8; ++i)
        packed[5 + i] = uint8_t(i < 4 ? payload.size() >> (8 * i) : 0);
    ByteArrayBuffer b(core());
    putBytes(b, packed);
    uncompressBuffer(b, CompressionAlgorithm::Lzma);
    EXPECT_EQ(bytesOf(b), payload);
}

TEST_P(ByteArrayCompressionTest, SharedStorageIsRefused)
{
    ByteArrayBuffer b(core());
    putBytes(b, sampleText(100));
    b.setShareable(true);
    // Holds the same record as b, so replacing the bytes through b would change them here too.
    ByteArrayBuffer other(core(), b);
    expectScriptError(core(), [&] { compressBuffer(b, CompressionAlgorithm::Zlib); }, BuiltinClassId::ArgumentError, 3735);
    // These bytes are not zlib data either, so getting 3735 rather than 2058 shows that sharing is
    // checked before decoding.
    expectScriptError(core(), [&] { uncompressBuffer(b, CompressionAlgorithm::Zlib); }, BuiltinClassId::ArgumentError, 3735);
    EXPECT_EQ(bytesOf(b), sampleText(100));
}

// A copy-on-write array compresses from the owner's bytes, which stay as they were.
TEST_P(ByteArrayCompressionTest, CopyOnWriteBytesAreNotFreedOrChanged)
{
    // Declared before b because b points into this vector until the first change; it must outlive
    // b and not be resized meanwhile.
    std::vector<uint8_t> owned = sampleText(2000);
    std::vector<uint8_t> original = owned;
    ByteArrayBuffer b(core());
    b.setCopyOnWriteData(nullptr, owned.data(), uint32_t(owned.size()));
    compressBuffer(b, CompressionAlgorithm::Zlib);
    EXPECT_FALSE(b.isCopyOnWrite());
    EXPECT_EQ(owned, original);
    uncompressBuffer(b, CompressionAlgorithm::Zlib);
    EXPECT_EQ(bytesOf(b), original);
}

// The address space a process already has, in bytes (0 when unknown).
size_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    // Stays 0 if the file cannot be opened. The first number in statm is the total program size,
    // counted in pages.
    size_t pages = 0;
    statm >> pages;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// Compresses with no address space to spare: 0 when MemoryError was raised
// and the array kept its bytes.
int compressWithoutAddressSpace()
{
    // The collector, the core and the payload are set up before the limit, so that the coder's own
    // request is the one that fails.
    KKgc::test::TestCollector collector;
    OxmCore core(collector.get());
    ByteArrayBuffer b(&core);
    putBytes(b, sampleText(3000));
    std::vector<uint8_t> before = bytesOf(b);
    rlimit limit {};
    // Leaves 2 MiB above what is already mapped. The limit is never lifted again, so this function
    // belongs in a process that ends soon after.
    limit.rlim_cur = addressSpaceInUse() + (2u << 20);
    limit.rlim_max = RLIM_INFINITY;
    setrlimit(RLIMIT_AS, &limit);
    bool raised = test::raisesScriptError(&core, [&] { compressBuffer(b, CompressionAlgorithm::Lzma); },
        BuiltinClassId::MemoryError, 1000);
    // Returns 0 for success because the caller uses the result as the exit code. Position 3000 is
    // where putBytes left it.
    return raised && bytesOf(b) == before && b.getPosition() == 3000 ? 0 : 1;
}

// When the coder cannot get its memory, compress raises MemoryError and the
// array keeps its bytes (in a child process, which the limit cannot harm).
TEST(ByteArrayCompressionFailure, ACoderWithoutMemoryRaisesMemoryError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not survive an address-space limit";
#else
    // The threadsafe style starts the test program anew for the child, instead of going on in a
    // fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child without running static destructors or exit handlers, which would
    // otherwise still work under the limit.
    EXPECT_EXIT(std::_Exit(compressWithoutAddressSpace()), ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
} // namespace qorex
