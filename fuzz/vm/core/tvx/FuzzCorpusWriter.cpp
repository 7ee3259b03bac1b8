// Writes the seed corpus of the parser fuzzer into the directory given:
// blocks made by the TVX writer that use every section, a 47.12 block, the
// application-shaped block and a reference form.

#include "tests/vm/core/tvx/RichBlock.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/ApplicationShapedBlock.h"
#include "tools/tvx/TvxWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace qorex;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    tvx::Block v47 = test::makeRichBlock().block;
    v47.majorVersion = kTvxMajorVersion47;
    v47.minorVersion = kTvxMinorVersion47;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"rich", tvx::writeBlock(test::makeRichBlock().block)},
        {"rich-47", tvx::writeBlock(v47)},
        {"object", tvx::writeBlock(test::makeObjectLibraryBlock())},
        {"empty", tvx::writeBlock(tvx::Block())},
        {"application", tvx::writeBlock(tvx::makeApplicationShapedBlock())},
        {"reference", tvx::writeReferenceForm(tvx::CompiledBlockId {})},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(dir + "/" + name + ".tvx", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s/%s.tvx\n", dir.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
