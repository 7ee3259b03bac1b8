// declgen --block NAME --out-dir DIR [--include-prefix P] [--use FILE]... [--tvx FILE] FILE...
// Generates the TVX block, the ids header and the block source of one
// block's declaration files into DIR. Files whose content is unchanged are
// not rewritten, so that dependants are not rebuilt.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/declgen/BindingEmitter.h"
#include "tools/declgen/BlockGenerator.h"
#include "tools/declgen/CppEmitter.h"

using namespace qorex::declgen;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: declgen --block NAME --out-dir DIR [--include-prefix P] [--use FILE]... "
                         "[--tvx FILE] FILE...\n");
    return 2;
}

bool writeIfChanged(const std::string& path, const std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == content)
            return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
        std::fprintf(stderr, "declgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string block, outDir, includePrefix, tvxPath;
    std::vector<std::string> files, used;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--block" && hasValue)
            block = argv[++i];
        else if (arg == "--out-dir" && hasValue)
            outDir = argv[++i];
        else if (arg == "--include-prefix" && hasValue)
            includePrefix = argv[++i];
        else if (arg == "--use" && hasValue)
            used.push_back(argv[++i]);
        else if (arg == "--tvx" && hasValue)
            tvxPath = argv[++i];
        else if (arg.starts_with("--"))
            return usage();
        else
            files.push_back(arg);
    }
    if (block.empty() || outDir.empty() || files.empty())
        return usage();

    auto sources = readSources(files);
    auto usedSources = readSources(used);
    for (auto* s : {&sources, &usedSources})
        if (auto* error = std::get_if<DeclError>(s)) {
            std::fprintf(stderr, "%s: %s\n", error->where.file.c_str(), error->message.c_str());
            return 1;
        }
    GenerateResult result = generateBlock(block, std::get<0>(sources), std::get<0>(usedSources));
    if (auto* error = std::get_if<DeclError>(&result)) {
        std::fprintf(stderr, "%s\n", error->text().c_str());
        return 1;
    }
    const GeneratedBlock& generated = std::get<GeneratedBlock>(result);
    for (auto error : {checkCompiledBodies(generated.model), checkInstalls(generated.model), checkGeneratedBodies(generated.model),
                        checkNativeLayouts(generated.model)})
        if (error) {
            std::fprintf(stderr, "%s\n", error->text().c_str());
            return 1;
        }
    std::string header = idsHeaderName(block);
    bool ok = writeIfChanged(outDir + "/" + header, emitIdsHeader(generated))
           && writeIfChanged(outDir + "/" + blockSourceName(block), emitBlockSource(generated, includePrefix + header));
    if (ok) {
        std::filesystem::create_directories(outDir + "/classes");
        for (const auto& [name, content] : emitClassHeaders(generated, includePrefix))
            ok = ok && writeIfChanged(outDir + "/" + name, content);
        ok = ok && writeIfChanged(outDir + "/" + bindingsSourceName(block), emitBindingsSource(generated, includePrefix));
    }
    if (ok && !tvxPath.empty())
        ok = writeIfChanged(tvxPath, std::string(generated.bytes.begin(), generated.bytes.end()));
    return ok ? 0 : 1;
}
