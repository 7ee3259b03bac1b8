// tvxrun [--verbose=WORDS] PROGRAM: runs a TVX program (assembly text
// ending in ".tvxs", or a binary block) and prints what its entry script
// returns, or the uncaught error. Exit status: 0 returned, 1 uncaught
// error, 2 a program that could not be read or assembled, 64 usage.

#include "tools/tvxrun/TvxRunner.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    std::string_view verbose;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--verbose="))
            verbose = a.substr(10);
        else if (!path && !a.starts_with("--"))
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path) {
        std::fputs("usage: tvxrun [--verbose=WORDS] PROGRAM.tvxs|PROGRAM.tvx\n", stderr);
        return 64;
    }
    std::string error;
    std::vector<uint8_t> block = qorex::tvxrun::readProgram(path, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    qorex::tvxrun::Runner runner(verbose);
    qorex::tvxrun::Outcome outcome = runner.run(block);
    std::FILE* out = outcome.kind == qorex::tvxrun::Outcome::Kind::Returned ? stdout : stderr;
    std::fprintf(out, "%s\n", outcome.text.c_str());
    return outcome.exitCode();
}
