// declgen --block NAME --out-dir DIR [--include-prefix P] [--use FILE]... [--tvx FILE] [--outputs FILE] FILE...
// Generates the TVX block, the ids header, the block source, the table of
// called names, the class headers and the bindings sources (the tables, and the thunks of each
// declaration file in bindings/) of one block's declaration files into DIR. Files whose content is unchanged are
// not rewritten, so that dependants are not rebuilt. The --outputs list
// names every file written into DIR, one a line relative to it: the build
// declares them as the command's outputs, so that a class header rewritten
// by a run makes its includers stale in that same run.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/declgen/BindingEmitter.h"
#include "tools/declgen/BlockGenerator.h"
#include "tools/declgen/CppEmitter.h"
#include "base/WholeFile.h"
#include "base/commandline/ToolOptions.h"

using namespace qorex::declgen;

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "block", "NAME", "the block's name (required)" },
    { "out-dir", "DIR", "where the ids header, the block source and the class headers go (required)" },
    { "include-prefix", "P", "the prefix of the generated includes (default: none)" },
    { "use", "FILE", "a declaration file of another block this one refers to; repeatable" },
    { "tvx", "FILE", "also write the block's bytes to FILE" },
    { "outputs", "FILE", "also list every file written into the out dir, one a line, in FILE" },
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "declgen",
    .arguments = "FILE...",
    .about = "Generates the TVX block, the ids header and the block source of one block's declaration files.",
    .options = kOptions,
    .minArguments = 1,
};

bool writeIfChanged(const std::string& path, const std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == content)
            return true;
    }
    std::string reason;
    if (!base::writeWholeFile(path, content, reason)) {
        qorex::tools::fail(kSpec.name, path + ": cannot write: " + reason);
        return false;
    }
    return true;
}

} // namespace

static int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> options = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::string block = options->value("block").value_or("");
    const std::string outDir = options->value("out-dir").value_or("");
    const std::string includePrefix = options->value("include-prefix").value_or("");
    const std::string tvxPath = options->value("tvx").value_or("");
    const std::string outputsPath = options->value("outputs").value_or("");
    const std::vector<std::string>& files = options->arguments();
    const std::vector<std::string> used = options->values("use");
    if (block.empty() || outDir.empty())
        return qorex::tools::usageError(kSpec.name, "--block and --out-dir are required");

    auto sources = readSources(files);
    auto usedSources = readSources(used);
    for (auto* s : {&sources, &usedSources})
        if (auto* error = std::get_if<DeclError>(s)) {
            std::fprintf(stderr, "declgen: %s: %s\n", error->where.file.c_str(), error->message.c_str());
            return 1;
        }
    if (std::optional<std::string> clash = checkShardNames(files))
        return qorex::tools::fail(kSpec.name, *clash, 1);
    GenerateResult result = generateBlock(block, std::get<0>(sources), std::get<0>(usedSources));
    if (auto* error = std::get_if<DeclError>(&result)) {
        std::fprintf(stderr, "declgen: %s\n", error->text().c_str());
        return 1;
    }
    const GeneratedBlock& generated = std::get<GeneratedBlock>(result);
    for (auto error : {checkCompiledBodies(generated.model), checkInstalls(generated.model), checkGeneratedBodies(generated.model),
                        checkNativeLayouts(generated.model)})
        if (error) {
            std::fprintf(stderr, "declgen: %s\n", error->text().c_str());
            return 1;
        }
    std::string header = idsHeaderName(block);
    std::string listing;
    auto write = [&](const std::string& name, const std::string& content) {
        listing += name + "\n";
        return writeIfChanged(outDir + "/" + name, content);
    };
    bool ok = write(header, emitIdsHeader(generated))
           && write(blockSourceName(block), emitBlockSource(generated, includePrefix + header))
           && write(calledNamesHeaderName(block), emitCalledNamesHeader(block, generated.called));
    if (ok) {
        std::filesystem::create_directories(outDir + "/ids");
        for (const auto& [name, content] : emitClassIdsHeaders(generated))
            ok = ok && write(name, content);
        std::filesystem::create_directories(outDir + "/classes");
        for (const auto& [name, content] : emitClassHeaders(generated, includePrefix))
            ok = ok && write(name, content);
        std::filesystem::create_directories(outDir + "/bindings");
        for (const auto& [name, content] : emitBindingsSources(generated, files, includePrefix))
            ok = ok && write(name, content);
    }
    if (ok && !tvxPath.empty())
        ok = writeIfChanged(tvxPath, std::string(generated.bytes.begin(), generated.bytes.end()));
    if (ok && !outputsPath.empty())
        ok = writeIfChanged(outputsPath, listing);
    return ok ? 0 : 1;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
