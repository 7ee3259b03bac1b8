// Random value graphs written here decode, through an independent AMF3
// codec under node (amf3_describe.js), to the graphs written; that codec's
// own encodings read back here as what it encoded.
//
// The codec decodes only part of the format correctly, so the graphs here
// keep to that part; these are its known deviations, each seen on the
// format's own vectors:
//   - integers of four U29 bytes (04 BF FF FF FF reads as 134217727, and a
//     negative integer is encoded in one byte);
//   - references to complex values (09 00 throws), hence no sharing or
//     cycles here: the VM's reader checks those (Amf3VmCrossCheckTest);
//   - traited objects: inline traits read, but a traits reference (0A 01
//     after an object of that class) throws, so a stream of the player's
//     records, all traited, reads only to its second record;
//   - byte arrays (0C throws), double vectors (elements as 4-byte floats),
//     object vectors (the type name read after the elements);
//   - its encoder writes dictionary and vector headers as references, and
//     cannot encode arrays.
// Repeated strings (references), dictionaries with the integer 1 and the
// double 1.0, int and uint vectors, XML, XML documents and dates are in.

#include "tests/services/telemetry/Amf3Describe.h"
#include "tests/services/telemetry/Amf3GraphGenerator.h"
#include "tests/services/telemetry/Amf3TestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace services::telemetry::test {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr int kGraphs = 300;

TEST(Amf3NpmCrossCheck, IndependentCodecDecodesOurGraphsAndWeReadItsEncodings)
{
    const fs::path modules = QX_NPM_MODULES;
    if (qx::test::shell("command -v node >/dev/null 2>&1") != 0 || !fs::exists(modules / "@astronautlabs" / "amf"))
        GTEST_SKIP() << "node or the AMF3 codec under " << modules << " is missing (scripts/setup installs it)";
    std::string pattern = qx::test::temporaryPath("qx_tlm_amf3_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;

    GraphKinds kinds;
    kinds.negativeAndWideIntegers = false;
    kinds.objects = false;
    kinds.byteArrays = false;
    kinds.doubleAndObjectVectors = false;
    kinds.sharing = false;
    Amf3GraphGenerator generator(229, kinds);
    std::vector<std::string> wanted;
    int withStringReferences = 0;
    for (int i = 0; i < kGraphs; ++i) {
        const Amf3Value graph = generator.value();
        Amf3OwnedContext context;
        BytesWriter writer(&context);
        writer.writeValue(graph);
        // A string written again went out as a reference.
        if (context.writerTables->stringCount() > 0 && hexOf(writer.bytes).find("06 00") != std::string::npos)
            ++withStringReferences;
        std::ofstream(dir / (std::to_string(i) + ".amf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(writer.bytes.data()), std::streamsize(writer.bytes.size()));
        wanted.push_back(describe(graph));
    }
    EXPECT_GT(withStringReferences, 0);

    const std::string command = "NODE_PATH='" + modules.string() + "' node '" QX_DESCRIBE_JS "' '" + dir.string() + "'";
    const int status = qx::test::shell(command);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        fs::remove_all(dir);
        GTEST_SKIP() << "the AMF3 codec under " << modules << " does not load";
    }
    ASSERT_EQ(status, 0) << command;
    for (int i = 0; i < kGraphs; ++i) {
        const fs::path base = dir / std::to_string(i);
        EXPECT_FALSE(fs::exists(base.string() + ".err")) << i << ": " << fileText(base.string() + ".err");
        EXPECT_EQ(fileText(base.string() + ".got"), wanted[size_t(i)]) << "graph " << i;
    }
    int encodings = 0;
    for (; fs::exists(dir / ("npm-" + std::to_string(encodings) + ".bin")); ++encodings) {
        const std::string name = "npm-" + std::to_string(encodings);
        const std::string bytes = fileText(dir / (name + ".bin"));
        Amf3OwnedContext context;
        BytesSource source(&context, Bytes(bytes.begin(), bytes.end()));
        Amf3Value value;
        ASSERT_TRUE(source->readValue(value)) << name << " error " << source->error();
        EXPECT_EQ(source->available(), 0u) << name;
        EXPECT_EQ(describe(value), fileText(dir / (name + ".want"))) << name;
    }
    EXPECT_GT(encodings, 0);
    fs::remove_all(dir);
}

} // namespace
} // namespace services::telemetry::test
