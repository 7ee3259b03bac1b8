// qvxwrite IN.qvxs OUT.qvx [--body plain|zlib|lzma] [--version N]: writes a
// movie file from its text form.
#include "tools/qvx/QvxText.h"
#include "base/commandline/ToolOptions.h"
#include "base/WholeFile.h"

#include <string>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "body", "KIND", "plain, zlib or lzma: how the body is stored (default: plain)" },
    { "version", "N", "the file version, 1 to 255 (default: the text's own)" },
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "qvxwrite",
    .arguments = "IN.qvxs OUT.qvx",
    .about = "Writes a movie file from its text form.",
    .options = kOptions,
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
    std::string kind = "plain";
    int64_t version = -1;
    if (!options->choice("body", { "plain", "zlib", "lzma" }, kind, status) ||
        !options->integer("version", 1, 255, version, status))
        return status;
    const std::string& input = options->arguments()[0];
    const std::string& output = options->arguments()[1];
    const std::optional<std::string> text = tools::readInputFile(kSpec.name, input);
    if (!text)
        return tools::kExitFailure;
    try {
        qvx::TextMovie movie = qvx::readMovieText(*text);
        if (version > 0)
            movie.writer.setVersion(uint8_t(version));
        movie.options.body = kind == "zlib" ? qvx::Body::Zlib : kind == "lzma" ? qvx::Body::Lzma : qvx::Body::Plain;
        std::vector<uint8_t> bytes = movie.writer.finish(movie.options);
        std::string reason;
        if (!base::writeWholeFile(output, bytes.data(), bytes.size(), reason))
            return tools::fail(kSpec.name, output + ": cannot write: " + reason);
    } catch (const std::exception& e) {
        return tools::fail(kSpec.name, input + ": " + e.what());
    }
    return 0;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
