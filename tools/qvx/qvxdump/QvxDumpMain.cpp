// qvxdump MOVIE [--piece N] [--content-type TYPE]: prints a movie file's
// header and tags. Exit status 1 when the movie does not read to its end.
#include "tools/qvx/qvxdump/MovieDump.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "piece", "N", "push the file into the loader N bytes at a time (default: whole)" },
    { "content-type", "TYPE", "the content type the file is offered under (default: the movie type)" },
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "qvxdump",
    .arguments = "MOVIE",
    .about = "Prints the header and every tag of a movie file.",
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 1,
};

} // namespace

static int runTool(int argc, char** argv)
{
    namespace tools = qorex::tools;
    int status = 0;
    const std::optional<tools::ToolOptions> options = tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    qvxdump::DumpOptions dump;
    int64_t piece = 0;
    if (!options->integer("piece", 1, int64_t(1) << 30, piece, status))
        return status;
    dump.pieceSize = size_t(piece);
    if (std::optional<std::string> type = options->value("content-type"))
        dump.contentType = *type;
    const std::optional<std::string> file = tools::readInputFile(kSpec.name, options->arguments()[0]);
    if (!file)
        return tools::kExitFailure;
    // The dump on standard output; where the movie stops reading, the reason
    // on standard error.
    const std::string text = qvxdump::dumpMovie(std::vector<uint8_t>(file->begin(), file->end()), dump);
    bool failed = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("error: ")) {
            failed = true;
            std::fputs((std::string(kSpec.name) + ": " + options->arguments()[0] + ": " + line.substr(7)).c_str(), stderr);
        } else {
            std::fputs(line.c_str(), stdout);
        }
        start = end;
    }
    return failed ? tools::kExitFailure : 0;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
