// tvxprobe [--debugger] EXPRESSION: evaluates one call, construction or
// read on the builtin library, e.g. 'new Date(0).getTime()', and prints the
// result's string form, or the escaping error as "<ErrorClass> #<id>"
// (followed by its message with --debugger). Exit status: 0 a result, 1 a
// script error, 2 an expression that does not parse, 64 usage.

#include "tools/tvxprobe/Prober.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    bool withMessage = false;
    const char* expression = nullptr;
    bool usable = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--debugger")
            withMessage = true;
        else if (!expression && !a.starts_with("--"))
            expression = argv[i];
        else
            usable = false;
    }
    if (!usable || !expression) {
        std::fputs("usage: tvxprobe [--debugger] EXPRESSION\n", stderr);
        return 64;
    }
    qorex::tvxprobe::Prober prober;
    qorex::tvxrun::Outcome outcome = prober.evaluate(std::string_view(expression), withMessage);
    if (outcome.kind == qorex::tvxrun::Outcome::Kind::BadProgram)
        std::fprintf(stderr, "tvxprobe: %s\n", outcome.text.c_str());
    else
        std::printf("%s\n", outcome.text.c_str());
    return outcome.exitCode();
}
