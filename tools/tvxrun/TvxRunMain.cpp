// tvxrun [--verbose=WORDS] PROGRAM [BLOCK...]: runs a TVX program (assembly
// text ending in ".tvxs", or a binary block) and prints what its entry
// script returns, or the uncaught error. Each further BLOCK (of either
// form) is offered to the program as a ByteArray shared property of its
// worker, named by the file's name (Worker.current.getSharedProperty
// ("echo.tvxs")), for the program to start as a worker. Exit status: 0
// returned, 1 uncaught error, 2 a program that could not be read or
// assembled, 64 usage.

#include "tools/tvxrun/TvxRunner.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::string_view verbose;
    std::vector<const char*> paths;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--verbose="))
            verbose = a.substr(10);
        else if (a.starts_with("--"))
            usage = true;
        else
            paths.push_back(argv[i]);
    }
    if (usage || paths.empty()) {
        std::fputs("usage: tvxrun [--verbose=WORDS] PROGRAM.tvxs|PROGRAM.tvx [BLOCK.tvxs|BLOCK.tvx ...]\n", stderr);
        return 64;
    }
    std::string error;
    std::vector<std::vector<uint8_t>> blocks;
    for (const char* path : paths) {
        blocks.push_back(qorex::tvxrun::readProgram(path, &error));
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    qorex::tvxrun::Runner runner(verbose);
    for (size_t i = 1; i < paths.size(); ++i)
        runner.addBlock(std::filesystem::path(paths[i]).filename().string(), std::move(blocks[i]));
    qorex::tvxrun::Outcome outcome = runner.run(blocks[0]);
    std::FILE* out = outcome.kind == qorex::tvxrun::Outcome::Kind::Returned ? stdout : stderr;
    std::fprintf(out, "%s\n", outcome.text.c_str());
    return outcome.exitCode();
}
