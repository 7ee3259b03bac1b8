// tvxasm INPUT OUTPUT: assembles a TVX assembler file into block bytes.
// Errors go to standard error as "tvxasm: <input>: line N: message"; exit
// status 1 (2 for a usage error).

#include <cstdio>
#include <fstream>
#include <string>

#include "base/commandline/ToolOptions.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"

namespace {

constexpr qorex::tools::ToolSpec kSpec {
    .name = "tvxasm",
    .arguments = "INPUT.tvxs OUTPUT.tvx",
    .about = "Assembles a TVX assembler file into the bytes of a block.",
    .options = {},
    .minArguments = 2,
    .maxArguments = 2,
};

} // namespace

static int runTool(int argc, char** argv)
{
    namespace tools = qorex::tools;
    int status = 0;
    const std::optional<tools::ToolOptions> options = tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::string& input = options->arguments()[0];
    const std::string& output = options->arguments()[1];
    const std::optional<std::string> text = tools::readInputFile(kSpec.name, input);
    if (!text)
        return tools::kExitFailure;
    qorex::tvx::AssemblyResult result = qorex::tvx::assemble(*text);
    if (!result.ok())
        return tools::fail(kSpec.name, input + ": " + result.error);
    std::vector<uint8_t> bytes = qorex::tvx::writeBlock(result.block);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::remove(output.c_str());
        return tools::fail(kSpec.name, "cannot write " + output);
    }
    return 0;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
